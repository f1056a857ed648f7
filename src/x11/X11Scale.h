// SPDX-License-Identifier: MIT
// X11Scale.h: how many device pixels a pixel of the window is on each side. A desktop of high
// density says so in Xft.dpi, the resource that GTK, Qt and browsers read from the root
// window's RESOURCE_MANAGER, and it is read as Windows reads its dpi: 96 dots per inch is 1,
// 144 is 3/2, 192 is 2, each pixel of the window mapped to whole device pixels. Whatever the
// factor (this one, or the one VELMIRA_SCALE fixes, which the back end is handed), a window
// never takes one that makes it larger than the work area of its screen.
#pragma once

#include <xcb/xcb.h>

#include <string_view>

#include "WindowPicture.h"

namespace velmira {

// The factor Xft.dpi gives in the resource database `resources` (xrdb's format: one
// "name:\tvalue" a line; the last one stands): dpi / 96 in lowest terms, the dpi rounded to a
// whole number, at most kLargestWindowScale; 1 without one, below 96, or with one that is not a
// finite positive number (nan, inf, 0, -96, words).
TScale ScaleOfResources(std::string_view resources);
// The root window's RESOURCE_MANAGER, as ScaleOfResources reads it. Waits for the server.
TScale ScaleOfScreen(xcb_connection_t* connection, xcb_window_t root);

// Where windows may go on a screen: the window manager's work area of the current desktop
// (_NET_WORKAREA), else the whole screen.
struct TX11WorkArea {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};
// Waits for the server.
TX11WorkArea WorkAreaOf(xcb_connection_t* connection, const xcb_screen_t& screen);

// The factor a window of `width` × `height` pixels takes at `asked` in `area`: `asked` where
// the window fits at it, else the largest whole factor that fits, and never below 1.
TScale FittingScale(TScale asked, int width, int height, const TX11WorkArea& area);

}  // namespace velmira
