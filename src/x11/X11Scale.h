// SPDX-License-Identifier: MIT
// X11Scale.h: how many device pixels a pixel of the window is on each side. A desktop of high
// density says so in Xft.dpi, the resource that GTK, Qt and browsers read from the root
// window's RESOURCE_MANAGER: 96 dots per inch is 1, 192 is 2, and between whole factors the
// lower one is taken, so that every pixel stays a square block. VELMIRA_SCALE, which the front
// end reads, overrides it.
#pragma once

#include <xcb/xcb.h>

#include <optional>
#include <string_view>

#include "ScaleSetting.h"

namespace velmira {

// The factor Xft.dpi gives in the resource database `resources` (xrdb's format: one
// "name:\tvalue" a line); 1 without one, or with one that is not a positive number.
int ScaleOfResources(std::string_view resources);
// The root window's RESOURCE_MANAGER, as ScaleOfResources reads it. Waits for the server.
int ScaleOfScreen(xcb_connection_t* connection, xcb_window_t root);

}  // namespace velmira
