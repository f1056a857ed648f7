// SPDX-License-Identifier: MIT
// SurfaceSize.cpp: the surface's size and its device pixels.
#include "SurfaceSize.h"

#include <algorithm>

namespace velmira {

namespace {
// The largest scale a buffer is made for: beyond it a buffer would take more memory than any
// output needs.
constexpr int kLargestBufferScale = 8;

// Whether `width` × `height` device pixels fit on the output (any size fits one not known).
bool Fits(const TSizeRequest& request, long long width, long long height) {
  return (request.OutputWidth <= 0 || width <= request.OutputWidth) &&
         (request.OutputHeight <= 0 || height <= request.OutputHeight);
}

// `length` × `scale`/120, rounded to the nearest, as the protocol says a buffer's size is.
int Times120ths(int length, int scale) {
  return static_cast<int>((static_cast<long long>(length) * scale + 60) / 120);
}
}  // namespace

TSurfaceSize SurfaceSizeFor(const TSizeRequest& request) {
  TSurfaceSize size;
  size.Width = request.ClientWidth;
  size.Height = request.ClientHeight;
  // The compositor's larger size, beyond the client area as the surface shows it.
  const auto take_configured = [&request, &size] {
    if (request.Floating) return;
    size.Width = std::max(size.Width, request.ConfiguredWidth);
    size.Height = std::max(size.Height, request.ConfiguredHeight);
  };
  if (request.OneDevicePixel) {
    take_configured();
    size.DeviceWidth = size.Width;
    size.DeviceHeight = size.Height;
    return size;
  }
  if (request.PreferredScale120 > 0) {
    // Never below one device pixel per pixel.
    const int preferred = std::clamp(request.PreferredScale120, 120, 120 * kLargestBufferScale);
    int scale = preferred;
    while (scale > 120 && !Fits(request, Times120ths(request.ClientWidth, scale),
                                Times120ths(request.ClientHeight, scale))) {
      --scale;
    }
    size.Scale = scale % 120 == 0 ? TScale{scale / 120, 1} : TScale{scale, 120};
    size.Viewport = true;
    if (scale < preferred) {
      // A surface that the output's scale makes that many device pixels.
      size.Width = (request.ClientWidth * scale + preferred / 2) / preferred;
      size.Height = (request.ClientHeight * scale + preferred / 2) / preferred;
      size.FormPerSurface = {preferred, scale};
    }
    take_configured();
    size.DeviceWidth = Times120ths(size.Width, preferred);
    size.DeviceHeight = Times120ths(size.Height, preferred);
    return size;
  }
  const int output = std::clamp(request.OutputScale, 1, kLargestBufferScale);
  // The client area at `scale`, in whole pixels of the surface at the output's scale.
  const auto surface = [output](int length, int scale) {
    return (length * scale + output - 1) / output;
  };
  int scale = output;
  while (scale > 1 &&
         !Fits(request, static_cast<long long>(surface(request.ClientWidth, scale)) * output,
               static_cast<long long>(surface(request.ClientHeight, scale)) * output)) {
    --scale;
  }
  if (scale < output) {
    size.Width = surface(request.ClientWidth, scale);
    size.Height = surface(request.ClientHeight, scale);
    size.FormPerSurface = {output, scale};
  }
  take_configured();
  size.Scale = {scale, 1};
  size.BufferScale = output;
  size.DeviceWidth = size.Width * output;
  size.DeviceHeight = size.Height * output;
  return size;
}

}  // namespace velmira
