// SPDX-License-Identifier: MIT
// CanvasFitTest.cpp: the canvas's device pixels, scale and CSS size on pages of every width and
// pixel ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CanvasFit.h"

namespace velmira {
namespace {

struct TFitCase {
  double Available;
  double Ratio;
  TScale Scale;
  int Width;
  int Height;
};

TEST(CanvasFit, TakesTheDevicePixelsItCoversAndTheScaleThatFillsThemExactly) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const TFitCase cases[] = {
      {800, 1, {1, 1}, 529, 401},        // room enough: its own size
      {529, 1, {1, 1}, 529, 401},        //
      {800, 2, {2, 1}, 1058, 802},       // whole blocks
      {800, 1.5, {793, 529}, 793, 601},  // 793.5 device pixels: the half one left out
      {359, 1, {359, 529}, 359, 272},    // a phone's page: averaged below 1
      {359, 2, {718, 529}, 718, 544},    // at 2 and 3: above 1 again
      {359, 3, {1077, 529}, 1077, 816},  //
      {359.5, 1, {359, 529}, 359, 272},  // never wider than the page
      {0.2, 1, {1, 529}, 1, 1},          // at least a pixel
      {kNaN, 1, {1, 1}, 529, 401},       // no width known: its own size
      {0, 1, {1, 1}, 529, 401},          //
      {800, 0, {1, 1}, 529, 401},        // no ratio known: 1
      {800, kNaN, {1, 1}, 529, 401},     //
      {800, -2, {1, 1}, 529, 401},       //
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "available " << c.Available << ", ratio " << c.Ratio);
    const TCanvasFit fit = FitCanvas(529, 401, c.Available, c.Ratio);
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
