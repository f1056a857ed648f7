// SPDX-License-Identifier: MIT
// XWindowState.h: what a window manager would know of a window, asked of the X server: the
// stacking order, the window's state and owner, and the cursor the server shows.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace velmira::test {

class XWindowState {
 public:
  explicit XWindowState(const std::string& display);
  ~XWindowState();
  XWindowState(const XWindowState&) = delete;
  XWindowState& operator=(const XWindowState&) = delete;
  XWindowState(XWindowState&&) = delete;
  XWindowState& operator=(XWindowState&&) = delete;

  bool Connected() const { return display_ != nullptr; }
  int ScreenWidth() const;
  int ScreenHeight() const;
  // The mapped top-level window above all others, or 0.
  Window Topmost() const;
  bool OverrideRedirect(Window w) const;
  // Mapped, with every ancestor mapped: what a program that hides or ends its window is not.
  bool Viewable(Window w) const;
  // The names in the window's _NET_WM_STATE.
  std::vector<std::string> States(Window w) const;
  // WM_TRANSIENT_FOR: the window it belongs to, or 0.
  Window TransientFor(Window w) const;
  // The cursor the server shows now has no pixel that can be seen (XFixes).
  bool CursorInvisible() const;

 private:
  ::Display* display_;
};

}  // namespace velmira::test
