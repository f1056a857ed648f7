// SPDX-License-Identifier: MIT
// PixelPacking.h: a colour as a window system's 32-bit pixel, from where its red, green and
// blue bytes go. Every live back end converts the bitmap through this one path.
#pragma once

#include <bit>
#include <cstdint>

#include "Components.h"

namespace velmira {

class TPixelPacking {
 public:
  // Masks of eight bits each, as an X visual or a window system's pixel format gives them.
  static constexpr bool Fits(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return std::popcount(red) == 8 && std::popcount(green) == 8 && std::popcount(blue) == 8 &&
           (red >> std::countr_zero(red)) == 0xFFU && (green >> std::countr_zero(green)) == 0xFFU &&
           (blue >> std::countr_zero(blue)) == 0xFFU;
  }
  // `opaque`: bits set in every pixel, as an alpha byte that must say opaque (a canvas's, a
  // 32-bit visual's), or that a format without alpha ignores but a picture taken of it may read.
  constexpr TPixelPacking(std::uint32_t red_mask, std::uint32_t green_mask, std::uint32_t blue_mask,
                          std::uint32_t opaque = 0)
      : red_(std::countr_zero(red_mask)),
        green_(std::countr_zero(green_mask)),
        blue_(std::countr_zero(blue_mask)),
        opaque_(opaque) {}

  constexpr std::uint32_t Pack(TColor c) const {
    return RedOf(c) << red_ | GreenOf(c) << green_ | BlueOf(c) << blue_ | opaque_;
  }

 private:
  int red_;
  int green_;
  int blue_;
  std::uint32_t opaque_;
};

}  // namespace velmira
