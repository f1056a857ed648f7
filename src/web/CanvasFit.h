// SPDX-License-Identifier: MIT
// CanvasFit.h: how big the window's canvas is on a page: at its own size where the page is wide
// enough, else shown whole at the page's width; its backing store holds the device pixels it
// covers, so the browser never resamples it, and the picture's scale maps the window onto them
// (whole blocks at a multiple, whole device pixels at a fraction, averaged below 1).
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

// A window of `client_width` × `client_height` pixels on a page `available` CSS pixels wide,
// each CSS pixel `pixel_ratio` device pixels (window.devicePixelRatio). A ratio that is not a
// positive number counts as 1; a width that is not, as room enough.
TCanvasFit FitCanvas(int client_width, int client_height, double available, double pixel_ratio);

}  // namespace velmira
