// SPDX-License-Identifier: MIT
// WaylandWindow.cpp: the surface, libdecor's frame around it, and what the compositor asks.
#include "WaylandWindow.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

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

constexpr auto kNotFloating = LIBDECOR_WINDOW_STATE_MAXIMIZED | LIBDECOR_WINDOW_STATE_FULLSCREEN |
                              LIBDECOR_WINDOW_STATE_TILED_LEFT | LIBDECOR_WINDOW_STATE_TILED_RIGHT |
                              LIBDECOR_WINDOW_STATE_TILED_TOP | LIBDECOR_WINDOW_STATE_TILED_BOTTOM;
}  // namespace

TWaylandWindow::~TWaylandWindow() {
  // The frame, then the context that loaded its plugin, then the surface it decorated.
  if (frame_ != nullptr) libdecor_frame_unref(frame_);
  if (decor_ != nullptr) libdecor_unref(decor_);
  if (fractional_ != nullptr) wp_fractional_scale_v1_destroy(fractional_);
  if (viewport_ != nullptr) wp_viewport_destroy(viewport_);
  if (surface_ != nullptr) wl_surface_destroy(surface_);
  if (window_of_context == this) window_of_context = nullptr;
}

bool TWaylandWindow::Create(TWaylandConnection& connection, const TForm& form,
                            std::optional<int> scale, std::string& error) {
  connection_ = &connection;
  request_.ClientWidth = form.ClientWidth;
  request_.ClientHeight = form.ClientHeight;
  // The compositor sets the window's size on the screen: of VELMIRA_SCALE only 1 means
  // anything here, one device pixel per pixel whatever the outputs' scale.
  request_.OneDevicePixel = scale == 1;
  surface_ = wl_compositor_create_surface(connection.Compositor());
  if (surface_ == nullptr) {
    error = "cannot make the window's surface";
    return false;
  }
  static constexpr wl_surface_listener kSurfaceListener{&TWaylandWindow::Enter,
                                                        &TWaylandWindow::Leave};
  wl_surface_add_listener(surface_, &kSurfaceListener, this);
  if (connection.Viewporter() != nullptr && connection.FractionalScales() != nullptr &&
      !request_.OneDevicePixel) {
    viewport_ = wp_viewporter_get_viewport(connection.Viewporter(), surface_);
    fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection.FractionalScales(),
                                                                      surface_);
    static constexpr wp_fractional_scale_v1_listener kScaleListener{
        &TWaylandWindow::PreferredScale};
    if (fractional_ != nullptr)
      wp_fractional_scale_v1_add_listener(fractional_, &kScaleListener, this);
  }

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
  // One size of its own: no resizing, no maximising, no full screen.
  libdecor_frame_unset_capabilities(
      frame_,
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN));
  libdecor_frame_set_min_content_size(frame_, request_.ClientWidth, request_.ClientHeight);
  libdecor_frame_set_max_content_size(frame_, request_.ClientWidth, request_.ClientHeight);
  libdecor_frame_map(frame_);
  return true;
}

TSurfaceSize TWaylandWindow::Size() const {
  TSizeRequest request = request_;
  request.OutputScale = connection_->LargestScale();
  return SurfaceSizeFor(request);
}

void TWaylandWindow::Resize(const TSurfaceSize& size) {
  wl_surface_set_buffer_scale(surface_, size.BufferScale);
  if (viewport_ != nullptr) {
    // Without a fractional scale, the buffer's own size and scale say the surface's.
    wp_viewport_set_destination(viewport_, size.Viewport ? size.Width : -1,
                                size.Viewport ? size.Height : -1);
  }
  // Every pixel is drawn: nothing behind the window needs drawing.
  if (wl_region* opaque = wl_compositor_create_region(connection_->Compositor());
      opaque != nullptr) {
    wl_region_add(opaque, 0, 0, size.Width, size.Height);
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
  }
  shown_ = size;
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
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  if (libdecor_configuration_get_window_state(configuration, &state)) {
    self->request_.Floating = (state & kNotFloating) == 0;
  }
  int width = 0;
  int height = 0;
  if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
    width = 0;
    height = 0;
  }
  self->request_.ConfiguredWidth = width;
  self->request_.ConfiguredHeight = height;
  // Floating, the window keeps its one size whatever the compositor suggests; otherwise it
  // takes the compositor's where that is larger.
  const TSurfaceSize size = self->Size();
  libdecor_state* content = libdecor_state_new(size.Width, size.Height);
  if (content == nullptr) return;
  libdecor_frame_commit(frame, content, configuration);
  libdecor_state_free(content);
  const bool same =
      self->configured_ && size.Width == self->shown_.Width && size.Height == self->shown_.Height;
  self->configured_ = true;
  // The acknowledgement takes effect with a commit: at once when the picture attached stays,
  // else with the first picture of the new size.
  if (same) wl_surface_commit(self->surface_);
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

void TWaylandWindow::Enter(void* data, wl_surface* /*surface*/, wl_output* output) {
  static_cast<TWaylandWindow*>(data)->connection_->Entered(output, true);
}

void TWaylandWindow::Leave(void* data, wl_surface* /*surface*/, wl_output* output) {
  static_cast<TWaylandWindow*>(data)->connection_->Entered(output, false);
}

void TWaylandWindow::PreferredScale(void* data, wp_fractional_scale_v1* /*scale*/,
                                    std::uint32_t scale_120) {
  static_cast<TWaylandWindow*>(data)->request_.PreferredScale120 = static_cast<int>(scale_120);
}

}  // namespace velmira
