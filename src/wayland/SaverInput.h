// SPDX-License-Identifier: MIT
// SaverInput.h: what ends the screen saver on Wayland: from the seat, any key, any button, a
// touch, or the pointer moved more than a few pixels from where it came onto a surface; and
// the pointer hidden over the saver's surfaces.
#pragma once

#include <wayland-client.h>

#include <cstdint>

namespace velmira {

class TSaverInput {
 public:
  // A pointer that moves more than this many pixels along either axis ends the saver.
  static constexpr double kMoveTolerance = 8.0;

  TSaverInput() = default;
  ~TSaverInput();
  TSaverInput(const TSaverInput&) = delete;
  TSaverInput& operator=(const TSaverInput&) = delete;
  TSaverInput(TSaverInput&&) = delete;
  TSaverInput& operator=(TSaverInput&&) = delete;

  // Follows `seat`'s devices as they come and go; false if it has a listener already.
  bool Attach(wl_seat* seat);
  bool Attached() const { return seat_ != nullptr; }
  // Lets go of the seat's devices (the seat is going).
  void Detach();
  // Whether the user did something that ends the saver.
  bool Ended() const { return ended_; }

 private:
  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void SeatName(void* data, wl_seat* seat, const char* name);
  static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                           wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
  static void PointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial,
                           wl_surface* surface);
  static void PointerMotion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x,
                            wl_fixed_t y);
  static void PointerButton(void* data, wl_pointer* pointer, std::uint32_t serial,
                            std::uint32_t time, std::uint32_t button, std::uint32_t state);
  static void PointerAxis(void* data, wl_pointer* pointer, std::uint32_t time, std::uint32_t axis,
                          wl_fixed_t value);
  static void Keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size);
  static void KeyboardEnter(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                            wl_surface* surface, wl_array* keys);
  static void KeyboardLeave(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                            wl_surface* surface);
  static void Key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                  std::uint32_t key, std::uint32_t state);
  static void Modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                        std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                        std::uint32_t group);
  static void RepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);
  static void TouchDown(void* data, wl_touch* touch, std::uint32_t serial, std::uint32_t time,
                        wl_surface* surface, std::int32_t id, wl_fixed_t x, wl_fixed_t y);
  void Release();

  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_touch* touch_ = nullptr;
  // Where the pointer came onto the surface it is over, in that surface's coordinates.
  double start_x_ = 0.0;
  double start_y_ = 0.0;
  bool ended_ = false;
};

}  // namespace velmira
