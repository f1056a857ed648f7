// SPDX-License-Identifier: MIT
// Dpi.h: how large a window is drawn on a monitor of a given density. The window is designed at
// 96 pixels per inch; at d it is drawn d / 96 times larger (a whole factor at 192, 288, ...;
// each pixel mapped to whole device pixels in between), unless VELMIRA_SCALE fixes a whole
// factor (1 keeps one device pixel per pixel whatever the monitor).
#pragma once

#include <optional>

#include "ScaleSetting.h"
#include "WindowPicture.h"

namespace velmira {

// The pixels per inch the window is designed at.
constexpr int kDesignDpi = 96;

// Device pixels per pixel at `dpi`, in lowest terms; 1 for a density Windows never gives.
TScale ScaleAtDpi(unsigned dpi);

// VELMIRA_SCALE from the environment, read as on every platform.
TScaleSetting ScaleFromEnvironment();

}  // namespace velmira
