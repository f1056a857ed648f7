// SPDX-License-Identifier: MIT
// WaylandPointer.cpp: wl_seat and wl_pointer events as the form's mouse; wayland-cursor's arrow.
#include "WaylandPointer.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace velmira {

namespace {
void NoAxis(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/, std::uint32_t /*axis*/,
            wl_fixed_t /*value*/) {}
void NoFrame(void* /*data*/, wl_pointer* /*pointer*/) {}
void NoAxisSource(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*source*/) {}
void NoAxisStop(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                std::uint32_t /*axis*/) {}
void NoAxisSteps(void* /*data*/, wl_pointer* /*pointer*/, std::uint32_t /*axis*/,
                 std::int32_t /*steps*/) {}

std::optional<TMouseButton> ButtonOf(std::uint32_t code) {
  switch (code) {
    case BTN_LEFT:
      return TMouseButton::mbLeft;
    case BTN_RIGHT:
      return TMouseButton::mbRight;
    case BTN_MIDDLE:
      return TMouseButton::mbMiddle;
    case BTN_SIDE:
      return TMouseButton::mbExtra1;
    case BTN_EXTRA:
      return TMouseButton::mbExtra2;
    default:
      return std::nullopt;
  }
}

unsigned BitOf(TMouseButton button) {
  return 1U << static_cast<unsigned>(button);
}

// The size the user chose for cursors, as X11 and Wayland toolkits read it.
int CursorSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int chosen = size != nullptr ? std::atoi(size) : 0;
  return chosen > 0 && chosen <= 256 ? chosen : 24;
}
}  // namespace

TWaylandPointer::~TWaylandPointer() {
  DropPointer();
  DropCursor();
}

int TWaylandPointer::FormPixel(wl_fixed_t at) const {
  return static_cast<int>(std::floor(wl_fixed_to_double(at) * form_per_surface_.Numerator /
                                     form_per_surface_.Denominator));
}

void TWaylandPointer::DropCursor() {
  if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
  if (cursor_theme_ != nullptr) wl_cursor_theme_destroy(cursor_theme_);
  cursor_surface_ = nullptr;
  cursor_theme_ = nullptr;
  cursor_image_ = nullptr;
}

void TWaylandPointer::FollowScale(int scale) {
  scale = std::max(scale, 1);
  if (scale == scale_) return;
  scale_ = scale;
  if (pointer_ == nullptr) return;
  DropCursor();
  MakeCursor();
  ShowCursor();
}

void TWaylandPointer::Attach(wl_seat* seat, wl_compositor* compositor, wl_shm* shm,
                             wl_surface* surface) {
  seat_ = seat;
  compositor_ = compositor;
  shm_ = shm;
  surface_ = surface;
  static constexpr wl_seat_listener kSeatListener{&TWaylandPointer::Capabilities,
                                                  &TWaylandPointer::Name};
  wl_seat_add_listener(seat_, &kSeatListener, this);
}

void TWaylandPointer::Detach() {
  DropPointer();
  seat_ = nullptr;
}

void TWaylandPointer::DropPointer() {
  if (pointer_ == nullptr) return;
  if (held_ != 0) form_.MouseCaptureLost(x_, y_);
  held_ = 0;
  over_surface_ = false;
  if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer_);
  } else {
    wl_pointer_destroy(pointer_);
  }
  pointer_ = nullptr;
}

void TWaylandPointer::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<TWaylandPointer*>(data);
  const bool has_pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has_pointer && self->pointer_ == nullptr) {
    static constexpr wl_pointer_listener kPointerListener{&TWaylandPointer::Enter,
                                                          &TWaylandPointer::Leave,
                                                          &TWaylandPointer::Motion,
                                                          &TWaylandPointer::Button,
                                                          &NoAxis,
                                                          &NoFrame,
                                                          &NoAxisSource,
                                                          &NoAxisStop,
                                                          &NoAxisSteps,
                                                          &NoAxisSteps};
    self->pointer_ = wl_seat_get_pointer(seat);
    if (self->pointer_ == nullptr) return;
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
    self->MakeCursor();
  } else if (!has_pointer) {
    self->DropPointer();
  }
}

void TWaylandPointer::Name(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

void TWaylandPointer::MakeCursor() {
  if (cursor_surface_ != nullptr) return;
  // Without any theme installed, wayland-cursor has an arrow of its own.
  cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale_, shm_);
  if (cursor_theme_ == nullptr) return;
  wl_cursor* cursor = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
  if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(cursor_theme_, "default");
  if (cursor == nullptr || cursor->image_count == 0) return;
  cursor_image_ = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(cursor_image_);
  cursor_surface_ = wl_compositor_create_surface(compositor_);
  if (buffer == nullptr || cursor_surface_ == nullptr) return;
  // A buffer's size must be a multiple of its scale: a theme without an image of that size
  // (wayland-cursor's own arrow) is shown at scale 1.
  const auto scale = static_cast<std::uint32_t>(scale_);
  cursor_scale_ =
      cursor_image_->width % scale == 0 && cursor_image_->height % scale == 0 ? scale_ : 1;
  wl_surface_set_buffer_scale(cursor_surface_, cursor_scale_);
  wl_surface_attach(cursor_surface_, buffer, 0, 0);
  wl_surface_damage_buffer(cursor_surface_, 0, 0, static_cast<std::int32_t>(cursor_image_->width),
                           static_cast<std::int32_t>(cursor_image_->height));
  wl_surface_commit(cursor_surface_);
}

void TWaylandPointer::Enter(void* data, wl_pointer* /*pointer*/, std::uint32_t serial,
                            wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<TWaylandPointer*>(data);
  // The decorations' surfaces are libdecor's, and so is the cursor over them.
  if (surface != self->surface_) return;
  self->over_surface_ = true;
  self->enter_serial_ = serial;
  self->x_ = self->FormPixel(x);
  self->y_ = self->FormPixel(y);
  self->ShowCursor();
}

void TWaylandPointer::ShowCursor() {
  if (!over_surface_ || cursor_surface_ == nullptr || cursor_image_ == nullptr) return;
  // The hotspot is in the cursor surface's coordinates, the buffer's divided by its scale.
  wl_pointer_set_cursor(pointer_, enter_serial_, cursor_surface_,
                        static_cast<std::int32_t>(cursor_image_->hotspot_x) / cursor_scale_,
                        static_cast<std::int32_t>(cursor_image_->hotspot_y) / cursor_scale_);
}

void TWaylandPointer::Leave(void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                            wl_surface* surface) {
  auto* self = static_cast<TWaylandPointer*>(data);
  if (surface != self->surface_) return;
  self->over_surface_ = false;
  // A compositor that keeps a held button's pointer for the surface it was pressed on sends no
  // leave until the release; one that sends it now (cage) will send the release elsewhere, so
  // the held buttons count as released where the pointer was last seen.
  if (self->held_ != 0) {
    self->held_ = 0;
    self->form_.MouseCaptureLost(self->x_, self->y_);
  }
}

void TWaylandPointer::Motion(void* data, wl_pointer* /*pointer*/, std::uint32_t /*time*/,
                             wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<TWaylandPointer*>(data);
  // Over the window, or anywhere while a button pressed on it is held.
  if (!self->over_surface_ && self->held_ == 0) return;
  self->x_ = self->FormPixel(x);
  self->y_ = self->FormPixel(y);
}

void TWaylandPointer::Button(void* data, wl_pointer* /*pointer*/, std::uint32_t /*serial*/,
                             std::uint32_t /*time*/, std::uint32_t button, std::uint32_t state) {
  auto* self = static_cast<TWaylandPointer*>(data);
  const auto pressed = ButtonOf(button);
  if (!pressed) return;
  if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
    if (!self->over_surface_) return;  // on the decorations
    self->held_ |= BitOf(*pressed);
    self->form_.MouseDown(*pressed, self->x_, self->y_);
  } else if ((self->held_ & BitOf(*pressed)) != 0) {
    self->held_ &= ~BitOf(*pressed);
    self->form_.MouseUp(*pressed, self->x_, self->y_);
  }
}

}  // namespace velmira
