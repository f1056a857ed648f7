// SPDX-License-Identifier: MIT
// SaverInput.cpp: the seat's keyboard, pointer and touch, each only to see the user is back.
#include "SaverInput.h"

#include <unistd.h>

#include <cmath>

namespace velmira {

namespace {
// Events that say nothing about the user's return, or come before it.
void NoPointerFrame(void* /*data*/, wl_pointer* /*pointer*/) {}
void NoAxisSource(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*source*/) {}
void NoAxisStop(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                std::uint32_t /*axis*/) {}
void NoAxisDiscrete(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/,
                    std::int32_t /*discrete*/) {}
void NoAxisValue120(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/,
                    std::int32_t /*value120*/) {}
void NoTouchUp(void* /*data*/, wl_touch* /*touch*/, std::uint32_t /*serial*/,
               std::uint32_t /*time*/, std::int32_t /*id*/) {}
void NoTouchMotion(void* /*data*/, wl_touch* /*touch*/, std::uint32_t /*time*/, std::int32_t /*id*/,
                   wl_fixed_t /*x*/, wl_fixed_t /*y*/) {}
void NoTouchFrame(void* /*data*/, wl_touch* /*touch*/) {}
void NoTouchCancel(void* /*data*/, wl_touch* /*touch*/) {}
void NoTouchShape(void* /*data*/, wl_touch* /*touch*/, std::int32_t /*id*/, wl_fixed_t /*major*/,
                  wl_fixed_t /*minor*/) {}
void NoTouchOrientation(void* /*data*/, wl_touch* /*touch*/, std::int32_t /*id*/,
                        wl_fixed_t /*orientation*/) {}
}  // namespace

TSaverInput::~TSaverInput() {
  Release();
}

void TSaverInput::Release() {
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (touch_ != nullptr) wl_touch_destroy(touch_);
  pointer_ = nullptr;
  keyboard_ = nullptr;
  touch_ = nullptr;
}

bool TSaverInput::Attach(wl_seat* seat) {
  static constexpr wl_seat_listener kSeatListener{&TSaverInput::Capabilities,
                                                  &TSaverInput::SeatName};
  if (wl_seat_add_listener(seat, &kSeatListener, this) != 0) return false;
  seat_ = seat;
  return true;
}

void TSaverInput::Detach() {
  Release();
  seat_ = nullptr;
}

void TSaverInput::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<TSaverInput*>(data);
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
  if (pointer && self->pointer_ == nullptr) {
    static constexpr wl_pointer_listener kPointerListener{&TSaverInput::PointerEnter,
                                                          &TSaverInput::PointerLeave,
                                                          &TSaverInput::PointerMotion,
                                                          &TSaverInput::PointerButton,
                                                          &TSaverInput::PointerAxis,
                                                          &NoPointerFrame,
                                                          &NoAxisSource,
                                                          &NoAxisStop,
                                                          &NoAxisDiscrete,
                                                          &NoAxisValue120};
    self->pointer_ = wl_seat_get_pointer(seat);
    if (self->pointer_ != nullptr) wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
  } else if (!pointer && self->pointer_ != nullptr) {
    wl_pointer_destroy(self->pointer_);
    self->pointer_ = nullptr;
  }
  if (keyboard && self->keyboard_ == nullptr) {
    static constexpr wl_keyboard_listener kKeyboardListener{
        &TSaverInput::Keymap, &TSaverInput::KeyboardEnter, &TSaverInput::KeyboardLeave,
        &TSaverInput::Key,    &TSaverInput::Modifiers,     &TSaverInput::RepeatInfo};
    self->keyboard_ = wl_seat_get_keyboard(seat);
    if (self->keyboard_ != nullptr) {
      wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
    }
  } else if (!keyboard && self->keyboard_ != nullptr) {
    wl_keyboard_destroy(self->keyboard_);
    self->keyboard_ = nullptr;
  }
  if (touch && self->touch_ == nullptr) {
    static constexpr wl_touch_listener kTouchListener{
        &TSaverInput::TouchDown, &NoTouchUp,    &NoTouchMotion,     &NoTouchFrame,
        &NoTouchCancel,          &NoTouchShape, &NoTouchOrientation};
    self->touch_ = wl_seat_get_touch(seat);
    if (self->touch_ != nullptr) wl_touch_add_listener(self->touch_, &kTouchListener, self);
  } else if (!touch && self->touch_ != nullptr) {
    wl_touch_destroy(self->touch_);
    self->touch_ = nullptr;
  }
}

void TSaverInput::SeatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

void TSaverInput::PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                               wl_surface* /*surface*/, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<TSaverInput*>(data);
  // No cursor over the saver.
  wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
  self->start_x_ = wl_fixed_to_double(x);
  self->start_y_ = wl_fixed_to_double(y);
}

void TSaverInput::PointerLeave(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                               wl_surface* /*surface*/) {}

void TSaverInput::PointerMotion(void* data, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                                wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<TSaverInput*>(data);
  if (std::abs(wl_fixed_to_double(x) - self->start_x_) > kMoveTolerance ||
      std::abs(wl_fixed_to_double(y) - self->start_y_) > kMoveTolerance) {
    self->ended_ = true;
  }
}

void TSaverInput::PointerButton(void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                                std::uint32_t /*time*/, std::uint32_t /*button*/,
                                std::uint32_t state) {
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<TSaverInput*>(data)->ended_ = true;
}

void TSaverInput::PointerAxis(void* data, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                              std::uint32_t /*axis*/, wl_fixed_t /*value*/) {
  // A turn of the wheel is the user's hand too.
  static_cast<TSaverInput*>(data)->ended_ = true;
}

void TSaverInput::Keymap(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*format*/,
                         std::int32_t fd, std::uint32_t /*size*/) {
  // Which key it was does not matter.
  close(fd);
}

void TSaverInput::KeyboardEnter(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                                wl_surface* /*surface*/, wl_array* /*keys*/) {}

void TSaverInput::KeyboardLeave(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                                wl_surface* /*surface*/) {}

void TSaverInput::Key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                      std::uint32_t /*time*/, std::uint32_t /*key*/, std::uint32_t state) {
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) static_cast<TSaverInput*>(data)->ended_ = true;
}

void TSaverInput::Modifiers(void* /*data*/, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                            std::uint32_t /*depressed*/, std::uint32_t /*latched*/,
                            std::uint32_t /*locked*/, std::uint32_t /*group*/) {}

void TSaverInput::RepeatInfo(void* /*data*/, wl_keyboard* /*keyboard*/, std::int32_t /*rate*/,
                             std::int32_t /*delay*/) {}

void TSaverInput::TouchDown(void* data, wl_touch* /*touch*/, std::uint32_t /*serial*/,
                            std::uint32_t /*time*/, wl_surface* /*surface*/, std::int32_t /*id*/,
                            wl_fixed_t /*x*/, wl_fixed_t /*y*/) {
  static_cast<TSaverInput*>(data)->ended_ = true;
}

}  // namespace velmira
