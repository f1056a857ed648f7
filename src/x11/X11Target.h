// SPDX-License-Identifier: MIT
// X11Target.h: a drawable the presenters show a picture in, and how its pixels hold colours.
// It may be a window of our own or one another program made: the presenters only need its
// size, its depth and its pixel format, as the server reports them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "X11PixelFormat.h"

namespace velmira {

struct TX11Target {
  xcb_drawable_t Drawable = XCB_NONE;
  int Width = 0;  // of the picture, from the drawable's top-left corner
  int Height = 0;
  std::uint8_t Depth = 0;
  std::shared_ptr<const TX11PixelFormat> Format;
};

// The pixel format of `visual` at `depth` on the server, from its setup: the visual's class and
// masks, the depth's bits per pixel and scanline pad, the image byte order. On a visual of
// colour cells it allocates in `colormap` a cell for each grey the form draws (the nearest
// the map still gives, where it is full). Waits for the server's replies.
TResult<TX11PixelFormat> FormatOf(xcb_connection_t* connection, xcb_visualid_t visual,
                                  std::uint8_t depth, xcb_colormap_t colormap);

}  // namespace velmira
