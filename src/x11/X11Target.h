// SPDX-License-Identifier: MIT
// X11Target.h: a drawable the presenters show a picture in, and how its pixels hold colours.
// It may be a window of our own or one another program made: the presenters only need its
// size, its depth and its visual, as the server reports them.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

#include "PixelPacking.h"

namespace velmira {

struct TX11Target {
  xcb_drawable_t Drawable = XCB_NONE;
  int Width = 0;  // of the picture, from the drawable's top-left corner
  int Height = 0;
  std::uint8_t Depth = 0;
  TPixelPacking Packing{0xFF0000, 0xFF00, 0xFF};
};

// The packing of `visual` at `depth`: a TrueColor visual of 24 or 32 bits with eight bits per
// colour, in 32-bit pixels of the client's byte order. Nothing, with `error`, otherwise.
std::optional<TPixelPacking> PackingOf(const xcb_setup_t* setup, xcb_visualid_t visual,
                                       std::uint8_t depth, std::string& error);

}  // namespace velmira
