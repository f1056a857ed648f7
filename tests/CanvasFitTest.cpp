// SPDX-License-Identifier: MIT
// CanvasFitTest.cpp: the canvas's device pixels, scale and CSS size on pages of every width,
// height and pixel ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CanvasFit.h"

namespace velmira {
namespace {

struct TFitCase {
  double Across;
  double Down;
  double Ratio;
  TScale Scale;
  int Width;
  int Height;
};

TEST(CanvasFit, TakesTheDevicePixelsItCoversAcrossAndDownAndTheScaleThatFillsThemExactly) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const TFitCase cases[] = {
      {800, 600, 1, {1, 1}, 529, 401},        // room enough: its own size
      {529, 401, 1, {1, 1}, 529, 401},        //
      {800, 900, 2, {2, 1}, 1058, 802},       // whole blocks
      {800, 900, 1.5, {793, 529}, 793, 601},  // 793.5 device pixels: the half one left out
      {359, 600, 1, {359, 529}, 359, 272},    // a phone's page: averaged below 1
      {359, 600, 2, {718, 529}, 718, 544},    // at 2 and 3: above 1 again
      {359, 600, 3, {1077, 529}, 1077, 816},  //
      {359.5, 600, 1, {359, 529}, 359, 272},  // never wider than the page
      // Turned: the height decides, and the picture's height is never taller than the room.
      {651, 300, 1, {395, 529}, 395, 299},     // 300 rows: 395.7 columns, 299.5 rows at 395
      {828, 340, 3, {1345, 529}, 1345, 1019},  // 844 × 390 at 3
      {800, 400.5, 1, {527, 529}, 527, 399},   // a row short of its own size: 527 columns
      {800, 401, 1, {1, 1}, 529, 401},         // just room: its own size
      {0.2, 600, 1, {1, 529}, 1, 1},           // at least a pixel
      {800, 0.2, 1, {1, 529}, 1, 1},           //
      {kNaN, kNaN, 1, {1, 1}, 529, 401},       // no room known: its own size
      {0, 0, 1, {1, 1}, 529, 401},             //
      {kInf, 300, 1, {395, 529}, 395, 299},    // no width known: the height alone
      {359, kNaN, 1, {359, 529}, 359, 272},    // no height known: the width alone
      {800, 600, 0, {1, 1}, 529, 401},         // no ratio known: 1
      {800, 600, kNaN, {1, 1}, 529, 401},      //
      {800, 600, -2, {1, 1}, 529, 401},        //
      {1e9, 1e9, 1e6, {16, 1}, 8464, 6416},    // a ratio beyond any screen's: at most 16
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "room " << c.Across << " x " << c.Down << ", ratio " << c.Ratio);
    const TCanvasFit fit = FitCanvas(529, 401, c.Across, c.Down, c.Ratio);
    EXPECT_EQ(fit.Scale, c.Scale);
    EXPECT_EQ(fit.Width, c.Width);
    EXPECT_EQ(fit.Height, c.Height);
    const double ratio = c.Ratio > 0 ? c.Ratio : 1;
    EXPECT_DOUBLE_EQ(fit.CssWidth, c.Width / ratio);
    EXPECT_DOUBLE_EQ(fit.CssHeight, c.Height / ratio);
  }
}

}  // namespace
}  // namespace velmira
