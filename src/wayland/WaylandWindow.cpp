// SPDX-License-Identifier: MIT
// WaylandWindow.cpp: the surface, libdecor's frame around it, and what the compositor asks.
#include "WaylandWindow.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace velmira {

namespace {
// libdecor's decorations ask the session bus for the cursor theme. With no bus named and none at
// $XDG_RUNTIME_DIR/bus, libdbus would start dbus-launch for it where DISPLAY is set, and with
// it a bus that outlives the program: such a look-up is told there is no bus instead.
void KeepTheSessionBusUnstarted() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    struct stat bus {};
    if (stat((std::string{runtime} + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// libdecor keeps the window behind its context, so the context's error reaches it through this.
TWaylandWindow* window_of_context = nullptr;

// libdecor takes its listeners as mutable pointers, and never writes through them.
libdecor_interface decor_listener{};
libdecor_frame_interface frame_listener{};
}  // namespace

TWaylandWindow::~TWaylandWindow() {
  // The frame, then the context that loaded its plugin, then the surface it decorated.
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  if (decor_ != nullptr) libdecor_unref(decor_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (window_of_context == this) window_of_context = nullptr;
}

bool TWaylandWindow::Create(const TWaylandConnection& connection, const TForm& form,
                            std::string& error) {
  width_ = form.ClientWidth;
  height_ = form.ClientHeight;
  surface_ = wl_compositor_create_surface(connection.Compositor());
  if (surface_ == nullptr) {
    error = "cannot make the window's surface";
    return false;
  }
  // Every pixel is drawn: nothing behind the window needs drawing.
  wl_region* opaque = wl_compositor_create_region(connection.Compositor());
  if (opaque == nullptr) {
    error = "cannot make the window's opaque region";
    return false;
  }
  wl_region_add(opaque, 0, 0, width_, height_);
  wl_surface_set_opaque_region(surface_, opaque);
  wl_region_destroy(opaque);

  decor_listener.error = &TWaylandWindow::Error;
  frame_listener.configure = &TWaylandWindow::Configure;
  frame_listener.close = &TWaylandWindow::Close;
  frame_listener.commit = &TWaylandWindow::Commit;
  frame_listener.dismiss_popup = &TWaylandWindow::DismissPopup;
  window_of_context = this;
  KeepTheSessionBusUnstarted();
  decor_ = libdecor_new(connection.Display(), &decor_listener);
  if (decor_ == nullptr) {
    error = "cannot start libdecor";
    return false;
  }
  frame_ = libdecor_decorate(decor_, surface_, &frame_listener, this);
  if (frame_ == nullptr) {
    error = "cannot make the window a toplevel" + (failure_.empty() ? "" : ": " + failure_);
    return false;
  }
  libdecor_frame_set_app_id(frame_, kAppId);
  libdecor_frame_set_title(frame_, form.Caption().c_str());
  // One size only: no resizing, no maximising, no full screen.
  libdecor_frame_unset_capabilities(
      frame_,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_set_min_content_size(frame_, width_, height_);
  libdecor_frame_set_max_content_size(frame_, width_, height_);
  libdecor_frame_map(frame_);
  return true;
}

void TWaylandWindow::SetTitle(const std::string& title) {
  libdecor_frame_set_title(frame_, title.c_str());
}

bool TWaylandWindow::TakeCloseRequest() {
  const bool requested = close_requested_;
  close_requested_ = false;
  return requested;
}

void TWaylandWindow::Error(libdecor* /*context*/, libdecor_error /*error*/, const char* message) {
  if (window_of_context != nullptr && window_of_context->failure_.empty()) {
    window_of_context->failure_ =
        std::string{"the window's decorations failed: "} + (message != nullptr ? message : "?");
  }
}

void TWaylandWindow::Configure(libdecor_frame* frame, libdecor_configuration* configuration,
                               void* data) {
  auto* self = static_cast<TWaylandWindow*>(data);
  // Whatever size the compositor suggests (a maximised or tiled state, say), the window keeps
  // its one size.
  libdecor_state* state = libdecor_state_new(self->width_, self->height_);
  if (state == nullptr) return;
  libdecor_frame_commit(frame, state, configuration);
  libdecor_state_free(state);
  self->configured_ = true;
  // The acknowledgement takes effect with a commit; the picture attached stays.
  wl_surface_commit(self->surface_);
}

void TWaylandWindow::Close(libdecor_frame* /*frame*/, void* data) {
  static_cast<TWaylandWindow*>(data)->close_requested_ = true;
}

void TWaylandWindow::Commit(libdecor_frame* /*frame*/, void* data) {
  // The decorations changed and wait for the window's next commit.
  wl_surface_commit(static_cast<TWaylandWindow*>(data)->surface_);
}

void TWaylandWindow::DismissPopup(libdecor_frame* /*frame*/, const char* /*seat*/, void* /*data*/) {
}

}  // namespace velmira
