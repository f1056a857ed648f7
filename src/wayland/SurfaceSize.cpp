// SPDX-License-Identifier: MIT
// SurfaceSize.cpp: the surface's size and its device pixels.
#include "SurfaceSize.h"

#include <algorithm>
#include <string_view>

namespace velmira {

namespace {
// The largest scale a buffer is made for: beyond it a buffer would take more memory than any
// output needs.
constexpr int kLargestScale = 8;
}  // namespace

TSurfaceSize SurfaceSizeFor(const TSizeRequest& request) {
  TSurfaceSize size;
  size.Width = request.ClientWidth;
  size.Height = request.ClientHeight;
  if (!request.Floating) {
    size.Width = std::max(size.Width, request.ConfiguredWidth);
    size.Height = std::max(size.Height, request.ConfiguredHeight);
  }
  if (request.OneDevicePixel) {
    size.DeviceWidth = size.Width;
    size.DeviceHeight = size.Height;
    return size;
  }
  if (request.PreferredScale120 > 0) {
    const int scale = std::min(request.PreferredScale120, 120 * kLargestScale);
    // Rounded to the nearest device pixel, as the protocol says a buffer's size is.
    const auto device = [scale](int length) {
      return static_cast<int>((static_cast<long long>(length) * scale + 60) / 120);
    };
    size.Scale = scale % 120 == 0 ? TScale{scale / 120, 1} : TScale{scale, 120};
    size.Viewport = true;
    size.DeviceWidth = device(size.Width);
    size.DeviceHeight = device(size.Height);
    return size;
  }
  const int scale = std::clamp(request.OutputScale, 1, kLargestScale);
  size.Scale = {scale, 1};
  size.BufferScale = scale;
  size.DeviceWidth = size.Width * scale;
  size.DeviceHeight = size.Height * scale;
  return size;
}

}  // namespace velmira
