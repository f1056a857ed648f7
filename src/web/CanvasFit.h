// SPDX-License-Identifier: MIT
// CanvasFit.h: how big the window's canvas is on a page: at its own size where the page has room
// enough, else shown whole at the largest size that fits both the page's width and its height
// (by the smaller of the two ratios, in any orientation); its backing store holds the device
// pixels it covers, so the browser never resamples it, and the picture's scale maps the window
// onto them (whole blocks at a multiple, whole device pixels at a fraction, averaged below 1).
#pragma once

#include "WindowPicture.h"

namespace velmira {

struct TCanvasFit {
  TScale Scale;
  int Width = 1;  // device pixels
  int Height = 1;
  double CssWidth = 1;  // CSS pixels
  double CssHeight = 1;
  friend bool operator==(const TCanvasFit&, const TCanvasFit&) = default;
};

// The most device pixels a window pixel may take across: a pixel ratio beyond it (no screen has
// one) is shown at it, so the canvas's memory stays bounded.
inline constexpr int kMostDevicePixelsPerPixel = 16;

// A window of `client_width` × `client_height` pixels on a page with `available_width` ×
// `available_height` CSS pixels of room, each CSS pixel `pixel_ratio` device pixels
// (window.devicePixelRatio). A ratio that is not a positive number counts as 1; a width or a
// height that is not, as room enough that way.
TCanvasFit FitCanvas(int client_width, int client_height, double available_width,
                     double available_height, double pixel_ratio);

}  // namespace velmira
