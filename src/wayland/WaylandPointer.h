// SPDX-License-Identifier: MIT
// WaylandPointer.h: the seat's pointer over the window: its buttons as the form's presses and
// releases, and the default cursor while it is over the window. Most compositors keep sending a
// held button's motion and release to the surface it was pressed on, wherever the pointer goes,
// and the pointer leaves it only after the release; where one lets the pointer leave with
// buttons held (no implicit grab), no release will come, and the leave ends the held state as a
// release does. A pointer that goes away while buttons are held releases them all.
#pragma once

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>

#include "Components.h"
#include "WindowPicture.h"

namespace velmira {

class TWaylandPointer {
 public:
  explicit TWaylandPointer(TForm& form) : form_(form) {}
  ~TWaylandPointer();
  TWaylandPointer(const TWaylandPointer&) = delete;
  TWaylandPointer& operator=(const TWaylandPointer&) = delete;
  TWaylandPointer(TWaylandPointer&&) = delete;
  TWaylandPointer& operator=(TWaylandPointer&&) = delete;

  // Follows `seat`'s pointer whenever it has one; buttons over `surface` reach the form.
  void Attach(wl_seat* seat, wl_compositor* compositor, wl_shm* shm, wl_surface* surface);
  // Lets go of the seat, which is about to go: whatever is held counts as released.
  void Detach();
  bool Attached() const { return seat_ != nullptr; }
  // The scale of the outputs the window is on (wl_output.scale, 1 or more).
  void FollowScale(int scale);
  // How many of the form's pixels each of the surface's shows (1 unless the output is small).
  void FollowSurface(TScale form_per_surface) { form_per_surface_ = form_per_surface; }

 private:
  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void Name(void* data, wl_seat* seat, const char* name);
  static void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y);
  static void Leave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
  static void Motion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x,
                     wl_fixed_t y);
  static void Button(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                     std::uint32_t button, std::uint32_t state);
  void MakeCursor();
  void DropCursor();
  void ShowCursor();
  void DropPointer();
  // A pointer position in the surface's coordinates as the form's pixel.
  int FormPixel(wl_fixed_t at) const;

  TForm& form_;
  wl_seat* seat_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_surface* surface_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  bool over_surface_ = false;
  unsigned held_ = 0;  // buttons pressed over the surface and not released yet
  int x_ = 0;          // where the pointer was last seen, in the surface's coordinates
  int y_ = 0;
  std::uint32_t enter_serial_ = 0;  // of the last enter, which setting the cursor names
  int scale_ = 1;
  TScale form_per_surface_;
  int cursor_scale_ = 1;  // the buffer scale the cursor was drawn at
  wl_cursor_theme* cursor_theme_ = nullptr;
  wl_cursor_image* cursor_image_ = nullptr;
  wl_surface* cursor_surface_ = nullptr;
};

}  // namespace velmira
