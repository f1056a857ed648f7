// SPDX-License-Identifier: MIT
// CanvasFit.cpp: the canvas's device width from the room it has on the page across and down,
// the scale from that width, and its CSS size back from its device pixels.
#include "CanvasFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmira {

namespace {
// Device pixels in `css` CSS pixels, whole. A hair's room for a product that doubles leave just
// below a whole number.
int DevicePixels(double css, double pixel_ratio) {
  return static_cast<int>(std::min(std::floor(css * pixel_ratio + 1e-6), 1e9));
}

bool Known(double room) {
  return room > 0 && std::isfinite(room);
}
}  // namespace

TCanvasFit FitCanvas(int client_width, int client_height, double available_width,
                     double available_height, double pixel_ratio) {
  client_width = std::max(client_width, 1);
  client_height = std::max(client_height, 1);
  if (!Known(pixel_ratio)) pixel_ratio = 1;
  // Never wider than its own size in CSS pixels, nor than the room across.
  int device = DevicePixels(client_width, pixel_ratio);
  if (Known(available_width)) device = std::min(device, DevicePixels(available_width, pixel_ratio));
  if (Known(available_height)) {
    // The widest whose height, Scale.Device(client_height) rounded down, fits the room down.
    const long long down = DevicePixels(available_height, pixel_ratio);
    device = static_cast<int>(std::min<long long>(device, down * client_width / client_height));
  }
  device = std::clamp(device, 1, kMostDevicePixelsPerPixel * client_width);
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
