// SPDX-License-Identifier: MIT
// SurfaceSize.h: the size of the window's surface and of its buffers, from what the
// compositor says. The surface is the form's client area, or the compositor's size where it
// gives the window one (tiled, maximised, full screen) and that is larger, with the margin
// beyond the client area. Its buffers hold it in device pixels: at the largest whole scale of
// the outputs the surface is on (wl_surface.set_buffer_scale), or at the compositor's
// preferred fractional scale shown through a viewport of the surface's size; either way every
// pixel of the form covers whole device pixels. A scale that would make the client area larger
// than the output gives way to the largest that fits (at least one device pixel per pixel): the
// surface is then smaller than the client area, and each of its pixels shows more than one of
// the form's.
#pragma once

#include "WindowPicture.h"

namespace velmira {

struct TSizeRequest {
  int ClientWidth = 0;  // the form's
  int ClientHeight = 0;
  // The compositor's size for the window, 0 where it leaves the size to the client.
  int ConfiguredWidth = 0;
  int ConfiguredHeight = 0;
  // Not tiled, maximised or full screen: the compositor's size is only a suggestion.
  bool Floating = true;
  int OutputScale = 1;          // the largest of the outputs' (wl_output.scale)
  int PreferredScale120 = 0;    // wp_fractional_scale_v1's, in 120ths; 0 without a viewport
  bool OneDevicePixel = false;  // VELMIRA_SCALE=1: one device pixel per pixel
  // That output's size in device pixels (its current mode), 0 where it is not known.
  int OutputWidth = 0;
  int OutputHeight = 0;
};

struct TSurfaceSize {
  int Width = 0;  // in the surface's coordinates
  int Height = 0;
  TScale Scale;         // device pixels per pixel of the form
  int BufferScale = 1;  // for wl_surface.set_buffer_scale
  bool Viewport = false;
  int DeviceWidth = 0;  // the buffers'
  int DeviceHeight = 0;
  // Pixels of the form per pixel of the surface, for the pointer: 1 but where the output is too
  // small for the client area at the output's scale.
  TScale FormPerSurface;
  friend bool operator==(const TSurfaceSize&, const TSurfaceSize&) = default;
};

TSurfaceSize SurfaceSizeFor(const TSizeRequest& request);

}  // namespace velmira
