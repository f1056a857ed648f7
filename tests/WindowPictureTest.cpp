// SPDX-License-Identifier: MIT
// WindowPictureTest.cpp: a form's client area painted whole and then by its damage alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WindowPicture.h"

namespace velmira {
namespace {

// A 20 × 12 window with a 10 × 6 image at (4, 3); pixels as 0x00RRGGBB, rows 24 apart.
class WindowPictureTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 20;
  static constexpr int kHeight = 12;
  static constexpr int kStride = 24;
  static constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF};

  WindowPictureTest() { image_.SetBounds(4, 3, 10, 6); }
  std::uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(x)];
  }

  TForm form_;
  TImage image_{form_};
  std::vector<std::uint32_t> pixels_ =
      std::vector<std::uint32_t>(static_cast<std::size_t>(kStride * kHeight), 0xDEADBEEF);
};

TEST(PixelPacking, PutsEachByteWhereTheMasksSayAndKeepsAnAlphaByteOpaque) {
  const TColor colour = 0x563412;  // red 0x12, green 0x34, blue 0x56
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF}.Pack(colour)), 0x00123456U);
  EXPECT_EQ((TPixelPacking{0xFF, 0xFF00, 0xFF0000}.Pack(colour)), 0x00563412U);
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF, 0xFF000000}.Pack(colour)), 0xFF123456U);
  EXPECT_EQ((TPixelPacking{0xFF0000, 0xFF00, 0xFF, 0xFF000000}.Pack(clBlack)), 0xFF000000U);
}

TEST_F(WindowPictureTest, PaintsTheMarginInTheGivenColourAndTheBitmapOverIt) {
  PaintWindow(form_, 0x123456, kPacking, pixels_.data(), kWidth, kHeight, kStride);
  EXPECT_EQ(At(0, 0), 0x563412U) << "no picture yet: the margin colour shows through";
  EXPECT_EQ(At(5, 5), 0x563412U);

  image_.Canvas().SetPixel(9, 5, 0x0000FF);  // the image's last pixel
  PaintWindow(form_, 0x123456, kPacking, pixels_.data(), kWidth, kHeight, kStride);
  EXPECT_EQ(At(3, 3), 0x563412U);
  EXPECT_EQ(At(4, 3), 0U);
  EXPECT_EQ(At(13, 8), 0xFF0000U);
  EXPECT_EQ(At(14, 8), 0x563412U);
  EXPECT_EQ(At(kWidth, 0), 0xDEADBEEF) << "past the width, inside the stride: untouched";
}

TEST(PixelPacking, PutsEachColourWhereItsMaskSaysAndSetsTheOpaqueBits) {
  // Red in the low byte and alpha in the high one, as a canvas's image data lies in memory.
  constexpr TPixelPacking rgba{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
  EXPECT_EQ(rgba.Pack(0x123456), 0xFF123456U);
  EXPECT_EQ(rgba.Pack(clBlack), 0xFF000000U);
  EXPECT_EQ(TPixelPacking(0xFF0000, 0xFF00, 0xFF).Pack(0x123456), 0x563412U);
}

TEST_F(WindowPictureTest, CopiesOnlyTheDamageAndBoxesItInClientCoordinates) {
  image_.Canvas().FillRect({0, 0, 10, 6});
  TFrameDamage damage;
  damage.Take(form_, true);
  PaintWindow(form_, clBtnFace, kPacking, pixels_.data(), kWidth, kHeight, kStride);
  image_.Canvas().SetPixel(1, 1, Grey(7));
  image_.Canvas().SetPixel(3, 4, Grey(9));
  pixels_[std::size_t{8} * kStride + 13] = 0xDEADBEEF;  // not damaged: kept

  TDamageTiles tiles{10, 6};
  std::vector<TRect> boxes;
  damage.Take(form_, false);
  ASSERT_FALSE(damage.Everything());
  CopyDamage(form_, damage, kPacking, pixels_.data(), kStride, tiles, boxes);
  EXPECT_EQ(At(5, 4), 0x070707U);
  EXPECT_EQ(At(7, 7), 0x090909U);
  EXPECT_EQ(At(13, 8), 0xDEADBEEF);
  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].Left, 5);
  EXPECT_EQ(boxes[0].Top, 4);
  EXPECT_EQ(boxes[0].Right, 8);
  EXPECT_EQ(boxes[0].Bottom, 8);
  EXPECT_TRUE(image_.Picture()->DamagedPixels().empty()) << "taken";

  // A fill of part of the bitmap loses track of single pixels: only a whole paint shows it.
  image_.Canvas().BrushColor = Grey(1);
  image_.Canvas().FillRect({0, 0, 2, 2});
  boxes.clear();
  damage.Take(form_, false);
  EXPECT_TRUE(damage.Everything());
  CopyDamage(form_, damage, kPacking, pixels_.data(), kStride, tiles, boxes);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(At(4, 3), 0U) << "nothing stored";
}

}  // namespace
}  // namespace velmira
