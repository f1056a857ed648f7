// SPDX-License-Identifier: MIT
// ScaledFieldTest.cpp: where the field lands on screens of every size.
#include <gtest/gtest.h>

#include "ScaledField.h"

namespace velmira {
namespace {

struct Layout {
  // Becomes the suffix of the test's name through the generator below, so GoogleTest needs it
  // unique and made of letters, digits or underscores.
  const char* Name;
  int Width;
  int Height;
  // Largest whole factor at which 512 × 384 fits both ways; 0 where even 1 is too big and the
  // field shrinks in proportion instead.
  int Scale;
  // Right and Bottom are exclusive: Right - Left is the width.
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

// FullHd: 1080 / 384 allows 2, so 1024 × 768 leaves margins of 448 and 156. PreviewHeightLimits:
// height 112 gives width 149.33, cut to 149; the spare 3 halves to a left margin of 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, LayoutTest,
    ::testing::Values(Layout{"FullHd", 1920, 1080, 2, {448, 156, 1472, 924}},
                      Layout{"Uhd", 3840, 2160, 5, {640, 120, 3200, 2040}},
                      Layout{"Exact", 512, 384, 1, {0, 0, 512, 384}},
                      Layout{"SameShapeSmaller", 320, 240, 0, {0, 0, 320, 240}},
                      Layout{"PreviewHeightLimits", 152, 112, 0, {1, 0, 150, 112}},
                      Layout{"WideAndLow", 600, 300, 0, {100, 0, 500, 300}},
                      Layout{"TallAndNarrow", 256, 1000, 0, {0, 404, 256, 596}},
                      // Too small for the shape: never less than a pixel, nor more than the screen.
                      Layout{"OnePixel", 1, 1, 0, {0, 0, 1, 1}},
                      Layout{"OneColumn", 1, 384, 0, {0, 191, 1, 192}},
                      Layout{"OneRow", 512, 1, 0, {255, 0, 256, 1}},
                      Layout{"NoScreen", 0, 0, 0, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<Layout>& screen) { return screen.param.Name; });

}  // namespace
}  // namespace velmira
