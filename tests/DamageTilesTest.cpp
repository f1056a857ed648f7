// SPDX-License-Identifier: MIT
// DamageTilesTest.cpp: damaged pixels gathered into one bounding box per tile.
#include <gtest/gtest.h>

#include "DamageTiles.h"

namespace velmira {
namespace {

bool Same(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(DamageTiles, BoundsThePixelsOfEachTileItTouched) {
  constexpr int t = TDamageTiles::kTileSize;
  TDamageTiles tiles{512, 384};
  tiles.Add(3, 4);
  tiles.Add(t - 1, 1);
  tiles.Add(3, 4);
  tiles.Add(t, 0);      // the next tile to the right
  tiles.Add(511, 383);  // the last pixel, in the last tile
  const auto rects = tiles.Rects();
  ASSERT_EQ(rects.size(), 3U);
  EXPECT_TRUE(Same(rects[0], {3, 1, t, 5}));
  EXPECT_TRUE(Same(rects[1], {t, 0, t + 1, 1}));
  EXPECT_TRUE(Same(rects[2], {511, 383, 512, 384}));

  tiles.Clear();
  EXPECT_TRUE(tiles.Rects().empty());
  tiles.Add(10, 10);
  ASSERT_EQ(tiles.Rects().size(), 1U);
  EXPECT_TRUE(Same(tiles.Rects()[0], {10, 10, 11, 11}));
  EXPECT_EQ(tiles.Capacity(), static_cast<std::size_t>((512 / t) * (384 / t)));
}

}  // namespace
}  // namespace velmira
