// SPDX-License-Identifier: MIT
// X11Window.h: the form's own top-level window: made at the form's place and size, each
// enlarged by the screen's scale, with everything a window manager reads (fixed size, no
// maximise, class, icons, pid and machine, the protocols we answer), and its title. It ends
// with the connection, which takes the server's windows of ours with it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Components.h"
#include "WindowPicture.h"
#include "X11Connection.h"

namespace velmira {

class TX11Window {
 public:
  // Creates the window, unmapped, at (x, y), its client area the form's at `scale`, with
  // `background` (a pixel of the screen's visual) where no picture is: whatever size it is
  // given, that shows outside the picture; why not, when the server refuses. Waits for the
  // server's answer.
  static TResult<std::unique_ptr<TX11Window>> Create(TX11Connection& connection, const TForm& form,
                                                     TScale scale, int x, int y,
                                                     std::uint32_t background);
  ~TX11Window() = default;
  TX11Window(const TX11Window&) = delete;
  TX11Window& operator=(const TX11Window&) = delete;
  TX11Window(TX11Window&&) = delete;
  TX11Window& operator=(TX11Window&&) = delete;

  xcb_window_t Id() const { return id_; }
  void Map();
  // WM_NAME and _NET_WM_NAME.
  void SetTitle(const std::string& title);

 private:
  TX11Window(TX11Connection& connection, xcb_window_t id) : connection_(connection), id_(id) {}
  void SetProperties(const TForm& form, TScale scale, int x, int y);

  TX11Connection& connection_;
  xcb_window_t id_;
};

}  // namespace velmira
