// SPDX-License-Identifier: MIT
// ScaledFieldTest.cpp: the field on screens of every size: where it lands, whole-scale blocks,
// area averages that lose no star, and damage that gives exactly what a whole repaint gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ScaledField.h"

namespace velmira {
namespace {

constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF};

struct Layout {
  const char* Name;
  int Width;
  int Height;
  int Scale;
  TRect Placement;
};

class LayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, CentresTheFieldAtTheLargestScaleThatFits) {
  const Layout& l = GetParam();
  const TScaledField scaled{512, 384, l.Width, l.Height};
  EXPECT_EQ(scaled.Scale(), l.Scale);
  const TRect p = scaled.Placement();
  EXPECT_EQ(p.Left, l.Placement.Left);
  EXPECT_EQ(p.Top, l.Placement.Top);
  EXPECT_EQ(p.Right, l.Placement.Right);
  EXPECT_EQ(p.Bottom, l.Placement.Bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LayoutTest,
    ::testing::Values(Layout{"FullHd", 1920, 1080, 2, {448, 156, 1472, 924}},
                      Layout{"Uhd", 3840, 2160, 5, {640, 120, 3200, 2040}},
                      Layout{"Exact", 512, 384, 1, {0, 0, 512, 384}},
                      Layout{"SameShapeSmaller", 320, 240, 0, {0, 0, 320, 240}},
                      Layout{"PreviewHeightLimits", 152, 112, 0, {1, 0, 150, 112}},
                      Layout{"WideAndLow", 600, 300, 0, {100, 0, 500, 300}},
                      Layout{"TallAndNarrow", 256, 1000, 0, {0, 404, 256, 596}}),
    [](const ::testing::TestParamInfo<Layout>& screen) { return screen.param.Name; });

std::vector<std::uint32_t> Screen(const TScaledField& s) {
  const auto pixels =
      static_cast<std::size_t>(s.ScreenWidth()) * static_cast<std::size_t>(s.ScreenHeight());
  std::vector<std::uint32_t> screen(pixels, 0xDEADBEEF);
  return screen;
}

TEST(ScaledFieldTest, DrawsEveryFieldPixelAsABlockOnBlack) {
  TBitmap field{512, 384};
  field.Fill({0, 0, 512, 384}, clBlack);
  field.SetPixel(10, 20, Grey(200));
  const TScaledField scaled{512, 384, 1920, 1080};
  auto screen = Screen(scaled);
  scaled.PaintAll(field, kPacking, screen.data(), 1920);
  const auto at = [&](int x, int y) {
    return screen[static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)];
  };
  for (const auto& [x, y] : {std::pair{468, 196}, {469, 196}, {468, 197}, {469, 197}}) {
    EXPECT_EQ(at(x, y), 0xC8C8C8U) << x << "," << y;
  }
  EXPECT_EQ(at(470, 196), 0U);
  EXPECT_EQ(at(467, 197), 0U);
  EXPECT_EQ(at(0, 0), 0U) << "outside the field: black";
  EXPECT_EQ(at(1919, 1079), 0U);
}

TEST(ScaledFieldTest, ShrinksByAreaSoThatNoStarIsLostAndFlatGreyStaysExact) {
  TBitmap field{512, 384};
  field.Fill({0, 0, 512, 384}, Grey(90));
  const TScaledField scaled{512, 384, 152, 112};
  auto screen = Screen(scaled);
  scaled.PaintAll(field, kPacking, screen.data(), 152);
  for (int y = 0; y < 112; ++y) {
    for (int x = 1; x < 150; ++x)
      ASSERT_EQ(screen[static_cast<std::size_t>(y * 152 + x)], 0x5A5A5AU);
  }
  EXPECT_EQ(screen[0], 0U);
  EXPECT_EQ(screen[151], 0U);

  // Every single lit pixel, wherever it falls, leaves a mark.
  field.Fill({0, 0, 512, 384}, clBlack);
  for (int x = 0; x < 512; x += 7) {
    field.Fill({0, 0, 512, 384}, clBlack);
    field.SetPixel(x, (x * 3) % 384, Grey(216));
    scaled.PaintAll(field, kPacking, screen.data(), 152);
    std::uint32_t brightest = 0;
    for (const std::uint32_t p : screen) brightest = std::max(brightest, p & 0xFFU);
    EXPECT_GT(brightest, 0U) << "star at x " << x;
  }
}

// The damage path must give exactly what painting everything again gives, on every kind of
// screen, and its boxes must hold every pixel that changed.
class DamageTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(DamageTest, GivesWhatAWholeRepaintGives) {
  const auto [width, height] = GetParam();
  const TScaledField scaled{512, 384, width, height};
  TBitmap field{512, 384};
  field.Fill({0, 0, 512, 384}, clBlack);
  auto screen = Screen(scaled);
  scaled.PaintAll(field, kPacking, screen.data(), width);
  field.ClearDamage();

  std::mt19937 random{7};
  TDamageTiles tiles{width, height};
  std::vector<TRect> boxes;
  for (int frame = 0; frame < 20; ++frame) {
    field.Fill({0, 0, 512, 384}, clBlack);
    for (int star = 0; star < 100; ++star) {
      field.SetPixel(static_cast<int>(random() % 512), static_cast<int>(random() % 384),
                     Grey(random() % 256));
    }
    const auto before = screen;
    std::vector<TPixelPos> damage;
    ASSERT_FALSE(field.TakeDamage(damage));
    boxes.clear();
    scaled.CopyDamage(field, damage, kPacking, screen.data(), width, tiles, boxes);

    auto whole = Screen(scaled);
    scaled.PaintAll(field, kPacking, whole.data(), width);
    ASSERT_EQ(screen, whole) << "frame " << frame;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x);
        if (before[i] == screen[i]) continue;
        const bool boxed = std::any_of(boxes.begin(), boxes.end(), [&](const TRect& b) {
          return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
        });
        ASSERT_TRUE(boxed) << "changed pixel " << x << "," << y << " in no box";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DamageTest,
                         ::testing::Values(std::pair{1920, 1080}, std::pair{512, 384},
                                           std::pair{1100, 900}, std::pair{320, 240},
                                           std::pair{152, 112}, std::pair{600, 300},
                                           std::pair{1, 1}, std::pair{1, 384}, std::pair{512, 1}));

}  // namespace
}  // namespace velmira
