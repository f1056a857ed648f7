// SPDX-License-Identifier: MIT
// CanvasFit.cpp: the canvas's device width from the width it takes on the page, the scale from
// that width, and its CSS size back from its device pixels.
#include "CanvasFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmira {

TCanvasFit FitCanvas(int client_width, int client_height, double available, double pixel_ratio) {
  client_width = std::max(client_width, 1);
  client_height = std::max(client_height, 1);
  if (!(pixel_ratio > 0) || !std::isfinite(pixel_ratio)) pixel_ratio = 1;
  const double css = available > 0 && available < client_width ? available : client_width;
  // A hair's room for a product that doubles leave just below a whole number.
  const int device =
      std::clamp(static_cast<int>(std::floor(css * pixel_ratio + 1e-6)), 1, 16 * client_width);
  const int common = std::gcd(device, client_width);
  TCanvasFit fit;
  fit.Scale = {device / common, client_width / common};
  fit.Width = fit.Scale.Device(client_width);
  fit.Height = std::max(fit.Scale.Device(client_height), 1);
  fit.CssWidth = fit.Width / pixel_ratio;
  fit.CssHeight = fit.Height / pixel_ratio;
  return fit;
}

}  // namespace velmira
