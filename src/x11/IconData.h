// SPDX-License-Identifier: MIT
// IconData.h: the window icon at several sizes, built into the program from the icons drawn
// from assets/velmira.svg, laid out as _NET_WM_ICON holds them: for each size its width, its
// height and its pixels as 0xAARRGGBB, row by row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmira {
extern const std::uint32_t kWindowIcons[];
extern const std::size_t kWindowIconsLength;  // in 32-bit items
}  // namespace velmira
