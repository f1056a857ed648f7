// SPDX-License-Identifier: MIT
// WaylandWindow.h: the form's window on Wayland: a surface made a toplevel by libdecor, which
// draws the title bar and borders where the compositor leaves them to the client and asks for
// the compositor's own elsewhere. Its size is the form's client area, both its least and its
// greatest; the title and the application's id are the toplevel's.
#pragma once

#include <libdecor.h>
#include <wayland-client.h>

#include <string>

#include "Components.h"
#include "WaylandConnection.h"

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
  bool Create(const TWaylandConnection& connection, const TForm& form, std::string& error);

  wl_surface* Surface() const { return surface_; }
  // Whether the compositor has configured the toplevel, so that a buffer may be attached.
  bool Configured() const { return configured_; }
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

  int width_ = 0;
  int height_ = 0;
  wl_surface* surface_ = nullptr;
  libdecor* decor_ = nullptr;
  libdecor_frame* frame_ = nullptr;
  bool configured_ = false;
  bool close_requested_ = false;
  std::string failure_;
};

}  // namespace velmira
