// SPDX-License-Identifier: MIT
// ComponentsTest.cpp: the bitmap's clipping and change tracking, the caption and hit testing.
#include <gtest/gtest.h>

#include <algorithm>

#include "Components.h"

namespace velmira {
namespace {

// Searches the list of changed pixels one by one; a pixel listed twice counts the same as one
// listed once.
bool Listed(const TBitmap& b, int x, int y) {
  const auto d = b.DamagedPixels();
  return std::any_of(d.begin(), d.end(), [&](TPixelPos p) { return p.X == x && p.Y == y; });
}

TEST(Bitmap, IgnoresPixelsOutsideIt) {
  TBitmap b{512, 384};
  // A new bitmap counts as wholly damaged, so without this the last check could not hold.
  b.ClearDamage();
  for (const auto& [x, y] : {std::pair{-1, 0}, {512, 0}, {0, -1}, {0, 384}, {-5000, 5000}}) {
    b.SetPixel(x, y, Grey(200));
  }
  EXPECT_TRUE(std::all_of(b.Pixels().begin(), b.Pixels().end(), [](TColor c) { return c == 0; }));
  EXPECT_TRUE(b.DamagedPixels().empty());
  EXPECT_FALSE(b.WhollyDamaged());
}

TEST(Bitmap, ClearingAfterAFrameRewritesOnlyWhatWasDrawn) {
  TBitmap b{512, 384};
  EXPECT_TRUE(b.WhollyDamaged());  // nothing has been shown yet
  b.Fill({0, 0, 512, 384}, clBlack);
  b.SetPixel(10, 20, Grey(5));
  b.SetPixel(511, 383, Grey(9));
  b.SetPixel(30, 40, clBlack);  // already black: no change
  b.ClearDamage();

  // The second black fill needs to touch only the two pixels lit since the first. The one set to
  // black where it was black already was no change, so two entries are listed, not three.
  b.Fill({0, 0, 512, 384}, clBlack);
  EXPECT_EQ(b.Pixel(10, 20), clBlack);
  EXPECT_EQ(b.Pixel(511, 383), clBlack);
  EXPECT_FALSE(b.WhollyDamaged());
  EXPECT_EQ(b.DamagedPixels().size(), 2U);
  EXPECT_TRUE(Listed(b, 10, 20) && Listed(b, 511, 383));

  b.SetPixel(10, 20, Grey(7));
  // Pixel (10, 20) is now listed twice: the list holds changes, not distinct pixels.
  EXPECT_EQ(b.DamagedPixels().size(), 3U);
}

TEST(Bitmap, FallsBackToTheWholeSurfaceWhenTrackingRunsOut) {
  TBitmap b{512, 384};
  b.Fill({0, 0, 512, 384}, clBlack);
  b.ClearDamage();
  // Lights 20,000 different pixels, rows 0 to 39, in greys from 1 to 200, so that none is black
  // and each counts as a change.
  for (int i = 0; i < 20'000; ++i)
    b.SetPixel(i % 512, i / 512, Grey(static_cast<std::uint32_t>(1 + i % 200)));
  EXPECT_TRUE(b.WhollyDamaged());
  // The list no longer names every lit pixel, so this fill has to write the whole surface.
  b.Fill({0, 0, 512, 384}, clBlack);
  EXPECT_TRUE(std::all_of(b.Pixels().begin(), b.Pixels().end(), [](TColor c) { return c == 0; }));
}

TEST(Bitmap, FillsOtherColoursAndPartialRectanglesInFull) {
  TBitmap b{16, 8};
  b.Fill({0, 0, 16, 8}, clBtnFace);
  b.ClearDamage();
  b.Fill({-4, 2, 3, 100}, Grey(3));  // clipped to columns 0 to 2, rows 2 to 7
  // Only 18 pixels changed, 3 columns by 6 rows, yet a fill like this marks the whole bitmap.
  EXPECT_TRUE(b.WhollyDamaged());
  EXPECT_EQ(b.Pixel(2, 7), Grey(3));
  EXPECT_EQ(b.Pixel(3, 7), clBtnFace);
  EXPECT_EQ(b.Pixel(2, 1), clBtnFace);
  b.Fill({0, 0, 16, 8}, clBtnFace);  // the partial fill is not tracked: everything is redone
  EXPECT_EQ(b.Pixel(2, 7), clBtnFace);
  b.Fill({0, 0, 16, 8}, clBlack);
  EXPECT_TRUE(std::all_of(b.Pixels().begin(), b.Pixels().end(), [](TColor c) { return c == 0; }));
}

TEST(Form, CaptionVersionCountsRealChangesOnly) {
  TForm form;
  const auto v = form.CaptionVersion();
  form.SetCaption("Velmira (20.0 fps) 3.1415926536");
  form.SetCaption("Velmira (20.0 fps) 3.1415926536");
  // Measured from the starting version, as only the difference matters: the second call sets the
  // same text and adds nothing.
  EXPECT_EQ(form.CaptionVersion(), v + 1);
  EXPECT_EQ(form.Caption(), "Velmira (20.0 fps) 3.1415926536");
}

TEST(Form, FindsTheImageUnderAPoint) {
  TForm form;
  TImage image{form};
  // Covers columns 8 to 519 and rows 8 to 391; the right and bottom edges, 520 and 392, lie
  // outside.
  image.SetBounds(8, 8, 512, 384);
  EXPECT_FALSE(image.HasPicture());
  EXPECT_EQ(form.ImageAt(8, 8), &image);
  EXPECT_EQ(form.ImageAt(519, 391), &image);
  EXPECT_EQ(form.ImageAt(7, 100), nullptr);
  EXPECT_EQ(form.ImageAt(520, 100), nullptr);
  EXPECT_EQ(form.ImageAt(100, 392), nullptr);
  // Asking for the canvas is what creates the picture, at the size of the bounds, so the check
  // that there is none must come before it. Finding the image under a point works without one.
  EXPECT_EQ(image.Canvas().Width(), 512);
  EXPECT_TRUE(image.HasPicture());
}

}  // namespace
}  // namespace velmira
