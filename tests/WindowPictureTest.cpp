// SPDX-License-Identifier: MIT
// WindowPictureTest.cpp: a form's client area painted whole and then by its damage alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "WindowPicture.h"

namespace velmira {
namespace {

TEST(PixelPacking, PutsEachByteWhereTheMasksSayAndKeepsAnAlphaByteOpaque) {
  const TColor colour = 0x563412;  // red 0x12, green 0x34, blue 0x56
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF}.Pack(colour)), 0x00123456U);
  EXPECT_EQ((TPixelPacking{0xFF, 0xFF00, 0xFF0000}.Pack(colour)), 0x00563412U);
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF, 0xFF000000}.Pack(colour)), 0xFF123456U);
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF, 0xFF000000}.Pack(clBlack)), 0xFF000000U);
}

TEST(PixelPacking, PutsEachColourWhereItsMaskSaysAndSetsTheOpaqueBits) {
  // Red in the low byte and alpha in the high one, as a canvas's image data lies in memory.
  constexpr TPixelPacking rgba{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  EXPECT_EQ(rgba.Pack(0x123456), 0xFF123456U);
  EXPECT_EQ(rgba.Pack(clBlack), 0xFF000000U);
  EXPECT_EQ(TPixelPacking(0xFF0000, 0xFF00, 0xFF).Pack(0x123456), 0x563412U);
}

TEST(WindowPicture, WritesOnlyTheDevicePixelsOfTheDamageAndBoxesThemWhereTheyLand) {
  // A 20 × 12 window with a 10 × 6 image at (4, 3), its pictures in rows 3 pixels wider.
  constexpr TPixelPacking packing{0xFF0000, 0xFF00, 0xFF};
  struct Case {
    int Scale;
    TRect Box;  // the one box of the two changed pixels
  };
  for (const Case c : {Case{1, {5, 4, 8, 8}}, Case{2, {10, 8, 16, 16}}}) {
    TForm form;
    form.ClientWidth = 20;
    form.ClientHeight = 12;
    TImage image{form};
    image.SetBounds(4, 3, 10, 6);
    image.Canvas().FillRect({0, 0, 10, 6});
    TFrameDamage damage;
    damage.Take(form, true);
    const int width = 20 * c.Scale;
    const int stride = width + 3;
    TWindowPicture picture{
        form, TPictureLayout::Window({c.Scale, 1}), width, 12 * c.Scale, packing, clBtnFace};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride * 12 * c.Scale));
    picture.PaintAll(pixels.data(), stride);
    const auto at = [&](int x, int y) -> std::uint32_t& {
      const int device = (y * stride + x) * c.Scale;  // (x, y)'s top-left device pixel
      return pixels[static_cast<std::size_t>(device)];
    };
    image.Canvas().SetPixel(1, 1, Grey(7));
    image.Canvas().SetPixel(3, 4, Grey(9));
    at(13, 8) = 0xDEADBEEF;  // the image's last pixel, not damaged: left alone
    damage.Take(form, false);
    ASSERT_FALSE(damage.Everything());
    const auto boxes = picture.Update(damage, pixels.data(), stride);
    EXPECT_EQ(at(5, 4), 0x070707U);
    EXPECT_EQ(at(7, 7), 0x090909U);
    EXPECT_EQ(at(13, 8), 0xDEADBEEF);
    ASSERT_EQ(boxes.size(), 1U) << "scale " << c.Scale;
    EXPECT_EQ(boxes[0].Left, c.Box.Left);
    EXPECT_EQ(boxes[0].Top, c.Box.Top);
    EXPECT_EQ(boxes[0].Right, c.Box.Right);
    EXPECT_EQ(boxes[0].Bottom, c.Box.Bottom);
  }
}

TEST(WindowPicture, ShowsTheImageOnTopWhereAChangedPixelLiesUnderAnother) {
  // Two 6 × 6 images, the second over the first's right half; each changes a pixel under the
  // overlap and one beside it.
  constexpr TPixelPacking packing{0xFF0000, 0xFF00, 0xFF};
  for (const int scale : {1, 2}) {
    TForm form;
    form.ClientWidth = 12;
    form.ClientHeight = 8;
    TImage under{form};
    under.SetBounds(0, 0, 6, 6);
    TImage over{form};
    over.SetBounds(3, 0, 6, 6);
    under.Canvas().FillRect({0, 0, 6, 6});
    over.Canvas().FillRect({0, 0, 6, 6});
    TFrameDamage damage;
    damage.Take(form, true);
    const int width = 12 * scale;
    TWindowPicture picture{form,     TPictureLayout::Window({scale, 1}), width, 8 * scale, packing,
                           clBtnFace};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * 8 * scale));
    picture.PaintAll(pixels.data(), width);
    under.Canvas().SetPixel(4, 2, Grey(7));  // under the second image: hidden
    under.Canvas().SetPixel(1, 2, Grey(8));
    over.Canvas().SetPixel(1, 3, Grey(9));  // client (4, 3)
    over.Canvas().SetPixel(5, 3, Grey(6));  // client (8, 3)
    damage.Take(form, false);
    picture.Update(damage, pixels.data(), width);
    const auto at = [&](int x, int y) {
      return pixels[static_cast<std::size_t>(y * width + x) * static_cast<std::size_t>(scale)];
    };
    EXPECT_EQ(at(4, 2), 0U) << "scale " << scale;
    EXPECT_EQ(at(1, 2), 0x080808U);
    EXPECT_EQ(at(4, 3), 0x090909U);
    EXPECT_EQ(at(8, 3), 0x060606U);
  }
}

// The 529 × 401 window with its 512 × 384 field at (8, 8), a picture of it and the picture's
// pixels, rows `stride` apart.
class ScaledWindowTest : public ::testing::Test {
 protected:
  static constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF};
  static constexpr TColor kMargin = 0x3070B0;

  ScaledWindowTest() {
    form_.ClientWidth = 529;
    form_.ClientHeight = 401;
    field_.SetBounds(8, 8, 512, 384);
    field_.Canvas().FillRect({0, 0, 512, 384});
  }
  struct Picture {
    Picture(const TForm& form, TPictureLayout layout, int width, int height)
        : Window{form, layout, width, height, kPacking, kMargin},
          Stride{width},
          Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
      Window.PaintAll(Pixels.data(), Stride);
    }
    std::uint32_t At(int x, int y) const {
      return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Stride) +
                    static_cast<std::size_t>(x)];
    }
    TWindowPicture Window;
    std::ptrdiff_t Stride;
    std::vector<std::uint32_t> Pixels;
  };

  TForm form_;
  TImage field_{form_};
};

TEST_F(ScaledWindowTest, DrawsEachPixelAsWholeDevicePixelsAndTheMarginBeyond) {
  field_.Canvas().SetPixel(0, 0, Grey(200));
  field_.Canvas().SetPixel(1, 1, Grey(100));
  struct Block {
    TScale Scale;
    int Column = 0;  // of the client area
    int Left = 0;    // the device pixels it covers
    int Right = 0;
  };
  // At 3/2 the columns alternate between one and two device pixels wide.
  for (const Block& b :
       {Block{{2, 1}, 8, 16, 18}, Block{{2, 1}, 9, 18, 20}, Block{{3, 2}, 8, 12, 13},
        Block{{3, 2}, 9, 13, 15}, Block{{180, 120}, 9, 13, 15}}) {
    // A tiled window, larger than the client area at its scale.
    const Picture p{form_, TPictureLayout::Window(b.Scale), 1920, 1080};
    const std::uint32_t lit = b.Column == 8 ? 0xC8C8C8 : 0x646464;
    for (int y = b.Left; y < b.Right; ++y) {
      for (int x = b.Left; x < b.Right; ++x) EXPECT_EQ(p.At(x, y), lit) << x << "," << y;
    }
    EXPECT_EQ(p.At(b.Left - 1, b.Left), b.Column == 8 ? kPacking.Pack(kMargin) : 0U);
    EXPECT_EQ(p.At(b.Right, b.Left), 0U);
    EXPECT_EQ(p.At(b.Left, b.Right), 0U);
    const int right = b.Scale.Device(529);
    const int bottom = b.Scale.Device(401);
    EXPECT_EQ(p.At(right - 1, bottom - 1), kPacking.Pack(kMargin));
    EXPECT_EQ(p.At(right, 0), kPacking.Pack(kMargin)) << "the margin beyond the client area";
    EXPECT_EQ(p.At(0, bottom), kPacking.Pack(kMargin));
    EXPECT_EQ(p.At(1919, 1079), kPacking.Pack(kMargin));
    EXPECT_EQ(p.Window.Placement().Right, right);
    EXPECT_FALSE(p.Window.ClientPoint(right, 0).has_value());
  }
}

TEST_F(ScaledWindowTest, ABufferThatMissedFramesIsBroughtUpToDateByTheirBoxes) {
  // Two buffers behind one picture, as a window system that holds one while the other shows.
  for (const TPictureLayout layout :
       {TPictureLayout::Window({2, 1}), TPictureLayout::Window({1, 2}), TPictureLayout::Field(0)}) {
    Picture a{form_, layout, 300, 220};
    std::vector<std::uint32_t> b = a.Pixels;
    TFrameDamage damage;
    damage.Take(form_, false);
    const auto frame = [&](int star) {
      field_.Canvas().FillRect({0, 0, 512, 384});
      for (int i = 0; i < 40; ++i)
        field_.Canvas().SetPixel((star + i * 37) % 512, i * 9, Grey(255));
      damage.Take(form_, false);
    };
    frame(1);  // only a is shown: b misses it
    const auto missed = a.Window.Update(damage, a.Pixels.data(), a.Stride);
    const std::vector<TRect> boxes(missed.begin(), missed.end());
    frame(2);  // b again: what it missed first, then this frame
    for (const TRect box : boxes) a.Window.Refresh(box, b.data(), a.Stride);
    const auto changed = a.Window.Update(damage, b.data(), a.Stride);
    for (const TRect box : changed) a.Window.Refresh(box, a.Pixels.data(), a.Stride);
    std::vector<std::uint32_t> whole(a.Pixels.size());
    a.Window.PaintAll(whole.data(), a.Stride);
    EXPECT_EQ(b, whole);
    EXPECT_EQ(a.Pixels, whole);
  }
}

TEST_F(ScaledWindowTest, AChangeWhereThePictureIsCutOffTouchesNothingBeyondIt) {
  // A 300 × 220 picture shows the field only in part. A star whose place is the first device
  // row below it must be neither read nor written there: that is just past the buffer's end,
  // which the sanitizer build watches.
  struct Case {
    TScale Scale;
    int Row;  // of the field (at (8, 8) of the client area) whose top device row is row 220
  };
  for (const Case c : {Case{{1, 1}, 212}, Case{{2, 1}, 102}}) {
    Picture a{form_, TPictureLayout::Window(c.Scale), 300, 220};
    TFrameDamage damage;
    damage.Take(form_, false);
    field_.Canvas().SetPixel(2, c.Row, Grey(255));
    field_.Canvas().SetPixel(1, 1, Grey(99));  // one the picture shows
    damage.Take(form_, false);
    a.Window.Update(damage, a.Pixels.data(), a.Stride);
    std::vector<std::uint32_t> whole(a.Pixels.size());
    a.Window.PaintAll(whole.data(), a.Stride);
    EXPECT_EQ(a.Pixels, whole);
    field_.Canvas().FillRect({0, 0, 512, 384});
  }
}

TEST_F(ScaledWindowTest, RefreshesAnyBoxToWhatAWholePaintGivesAndLeavesTheRest) {
  // No two neighbours alike, so that a pixel taken from the wrong row or column shows.
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      const auto u = static_cast<TColor>(x);
      const auto v = static_cast<TColor>(y);
      field_.Canvas().SetPixel(x, y,
                               ((u * 37 + v * 11) & 0xFFU) | ((u ^ v) & 0xFFU) << 8U | v << 16U);
    }
  }
  for (const TPictureLayout layout :
       {TPictureLayout::Window({1, 1}), TPictureLayout::Window({2, 1}),
        TPictureLayout::Window({3, 2}), TPictureLayout::Window({1, 2}), TPictureLayout::Field(0)}) {
    const Picture whole{form_, layout, 700, 500};
    // Boxes that start and end inside a pixel's block, one that reaches past the picture, and
    // one pixel and part of a row, one after the other as a buffer ring asks for them.
    for (const TRect box : {TRect{17, 17, 40, 41}, TRect{1, 3, 2, 400}, TRect{650, 450, 900, 900},
                            TRect{301, 203, 302, 204}, TRect{300, 200, 333, 201}}) {
      std::vector<std::uint32_t> pixels(whole.Pixels.size(), 0xDEADBEEF);
      whole.Window.Refresh(box, pixels.data(), whole.Stride);
      for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 700; ++x) {
          const bool inside = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
          const std::size_t i = static_cast<std::size_t>(y) * 700 + static_cast<std::size_t>(x);
          ASSERT_EQ(pixels[i], inside ? whole.At(x, y) : 0xDEADBEEF) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ScaledWindowTest, ShrunkALoneStarAnywhereLeavesAMarkAndAFlatGreyStaysExact) {
  // The field on a preview's 152 × 112: about 3.4 field pixels to a device pixel each way.
  field_.Canvas().BrushColor = Grey(90);
  field_.Canvas().FillRect({0, 0, 512, 384});
  Picture p{form_, TPictureLayout::Field(0), 152, 112};
  for (int y = 0; y < 112; ++y) {
    for (int x = 1; x < 150; ++x) ASSERT_EQ(p.At(x, y), 0x5A5A5AU) << x << "," << y;
  }
  EXPECT_EQ(p.At(0, 0), 0U) << "beside the field: black";
  EXPECT_EQ(p.At(151, 111), 0U);

  field_.Canvas().BrushColor = clBlack;
  field_.Canvas().FillRect({0, 0, 512, 384});
  p.Window.PaintAll(p.Pixels.data(), p.Stride);
  TFrameDamage damage;
  damage.Take(form_, false);
  for (int x = 0; x < 512; x += 7) {
    field_.Canvas().SetPixel(x, (x * 3) % 384, Grey(216));
    damage.Take(form_, false);
    p.Window.Update(damage, p.Pixels.data(), p.Stride);
    EXPECT_GT(*std::max_element(p.Pixels.begin(), p.Pixels.end()), 0U) << "star at x " << x;
    field_.Canvas().SetPixel(x, (x * 3) % 384, clBlack);
    damage.Take(form_, false);
    p.Window.Update(damage, p.Pixels.data(), p.Stride);
  }
}

TEST_F(ScaledWindowTest, TakesLayoutsItCannotShowAsTheNearestItCan) {
  field_.Canvas().SetPixel(0, 0, Grey(200));
  const std::uint32_t margin = kPacking.Pack(kMargin);
  // No scale at all: as designed, one device pixel each.
  const Picture unscaled{form_, TPictureLayout::Window({0, 0}), 40, 40};
  EXPECT_EQ(unscaled.At(8, 8), 0xC8C8C8U);
  EXPECT_EQ(unscaled.At(9, 8), 0U);
  // A scale no screen has: the top-left of the margin, blown up, and nothing out of range.
  const Picture huge{form_, TPictureLayout::Window({1'000'000, 1}), 40, 40};
  EXPECT_EQ(huge.At(39, 39), margin);
  EXPECT_EQ(huge.Window.ClientPoint(39, 39)->X, 0);
  // A field alone whose image the form does not have: black, and damage changes nothing.
  Picture missing{form_, TPictureLayout::Field(5), 40, 30};
  EXPECT_TRUE(std::all_of(missing.Pixels.begin(), missing.Pixels.end(),
                          [](std::uint32_t p) { return p == 0; }));
  TFrameDamage damage;
  damage.Take(form_, false);  // the first fill's
  field_.Canvas().SetPixel(1, 1, Grey(9));
  damage.Take(form_, false);
  ASSERT_FALSE(damage.Everything());
  EXPECT_TRUE(missing.Window.Update(damage, missing.Pixels.data(), missing.Stride).empty());
}

}  // namespace
}  // namespace velmira
