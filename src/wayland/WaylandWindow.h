// SPDX-License-Identifier: MIT
// WaylandWindow.h: the form's window on Wayland: a surface made a toplevel by libdecor, which
// draws the title bar and borders where the compositor leaves them to the client and asks for
// the compositor's own elsewhere. Floating, its size is the form's client area, both its least
// and its greatest; tiled, maximised or full screen, it takes a larger size the compositor
// gives. It follows the outputs it is on, and the compositor's preferred fractional scale where
// one is offered. The title and the application's id are the toplevel's.
#pragma once

#include <libdecor.h>
#include <wayland-client.h>

#include <optional>
#include <string>

#include "Components.h"
#include "SurfaceSize.h"
#include "WaylandConnection.h"

struct wp_viewport;
struct wp_fractional_scale_v1;

namespace velmira {

class TWaylandWindow {
 public:
  // The desktop entry's name, by which a compositor finds the window's icon and name.
  static constexpr const char* kAppId = "org.velmira.velmira";

  TWaylandWindow() = default;
  ~TWaylandWindow();
  TWaylandWindow(const TWaylandWindow&) = delete;
  TWaylandWindow& operator=(const TWaylandWindow&) = delete;
  TWaylandWindow(TWaylandWindow&&) = delete;
  TWaylandWindow& operator=(TWaylandWindow&&) = delete;

  // Makes the surface and its toplevel and maps it; false, with `error`, if that fails.
  bool Create(TWaylandConnection& connection, const TForm& form, std::optional<int> scale,
              std::string& error);

  wl_surface* Surface() const { return surface_; }
  // Whether the compositor has configured the toplevel, so that a buffer may be attached.
  bool Configured() const { return configured_; }
  // What the surface and its buffers measure now, from the last configure and the outputs.
  TSurfaceSize Size() const;
  // Before the first buffer of a new size is attached: its scale, viewport and opaque region.
  void Resize(const TSurfaceSize& size);
  // True once after the compositor, or the title bar's close button, asked to close it.
  bool TakeCloseRequest();
  void SetTitle(const std::string& title);
  // Empty while libdecor is content; else what it could not do.
  const std::string& Failure() const { return failure_; }

 private:
  static void Error(libdecor* context, libdecor_error error, const char* message);
  static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void Close(libdecor_frame* frame, void* data);
  static void Commit(libdecor_frame* frame, void* data);
  static void DismissPopup(libdecor_frame* frame, const char* seat, void* data);
  static void Enter(void* data, wl_surface* surface, wl_output* output);
  static void Leave(void* data, wl_surface* surface, wl_output* output);
  static void PreferredScale(void* data, wp_fractional_scale_v1* scale, std::uint32_t scale_120);

  TWaylandConnection* connection_ = nullptr;
  TSizeRequest request_;
  TSurfaceSize shown_;  // what the buffers attached last were made for
  wl_surface* surface_ = nullptr;
  wp_viewport* viewport_ = nullptr;
  wp_fractional_scale_v1* fractional_ = nullptr;
  libdecor* decor_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  bool configured_ = false;
  bool close_requested_ = false;
  std::string failure_;
};

}  // namespace velmira
