// SPDX-License-Identifier: MIT
// Dpi.h: how large a window is drawn on a monitor of a given density. The window is designed at
// 96 pixels per inch; at d it is drawn d / 96 times larger (a whole factor at 192, 288, ...;
// each pixel mapped to whole device pixels in between), unless VELMIRA_SCALE fixes a whole
// factor (1 keeps one device pixel per pixel whatever the monitor). Below 96 it keeps its
// designed size, and it never takes a scale that would make it larger than its monitor's work
// area.
#pragma once

#include <optional>

#include "ScaleSetting.h"
#include "WindowPicture.h"

namespace velmira {

// The pixels per inch the window is designed at.
constexpr int kDesignDpi = 96;

// Device pixels per pixel at `dpi`, in lowest terms: never below 1, so that a density under 96
// loses no pixel of the window; 1 for a density Windows never gives (0, or above
// 96 × kLargestWindowScale).
TScale ScaleAtDpi(unsigned dpi);

// A size in device pixels.
struct TDeviceSize {
  int Width = 0;
  int Height = 0;
};

// The scale a window whose client area is `client` pixels of the form takes on a monitor whose
// work area is `room`, with `frame` (its borders and caption) around the client area: `wanted`
// when the window fits at that scale, else the largest whole scale below it that fits, else 1.
TScale FittingScale(TScale wanted, TDeviceSize client, TDeviceSize frame, TDeviceSize room);

// VELMIRA_SCALE from the environment, read as on every platform.
TScaleSetting ScaleFromEnvironment();

}  // namespace velmira
