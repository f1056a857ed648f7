// SPDX-License-Identifier: MIT
// X11GivenWindow.h: a window another program made for a screen saver to draw on (the screen
// saver daemon's, a settings dialog's preview, or the root window), and which one that is. We
// only read what the server says of it and ask for its structure and expose events: its owner
// keeps mapping, sizing and input to itself.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string>

#include "X11Connection.h"
#include "X11Target.h"

namespace velmira {

// The screen saver daemon's window: the one $XSCREENSAVER_WINDOW names (`named`, null when
// unset), else the root window; why not, when the variable names no window id.
TResult<xcb_window_t> ScreenSaverWindow(const char* named, xcb_window_t root);

struct TX11GivenWindow {
  TX11Target Target;
  // Its top-left corner on the screen: two monitors' windows differ in it.
  int ScreenX = 0;
  int ScreenY = 0;
};

// The window `id` to draw on: its size, depth and visual as the server has them. Selects
// StructureNotify and Exposure on it, nothing else; why not, when there is no such window or
// its visual is not one we can draw in. Waits for the server's replies.
TResult<TX11GivenWindow> AdoptWindow(TX11Connection& connection, xcb_window_t id);

}  // namespace velmira
