// SPDX-License-Identifier: MIT
// WindowPictureLayoutTest.cpp: the window's picture in every layout and at every size, held
// against a picture worked out from first principles: each device pixel from the logical
// pixels that fall on it. A frame's update must leave exactly that picture, inside its boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "WindowPicture.h"

namespace velmira {
namespace {

constexpr TPixelPacking kPacking{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr TColor kMargin = 0x3070B0;

// The window as designed: a 529 × 401 client area with the 512 × 384 field at (8, 8).
class TestForm final : public TForm {
 public:
  TestForm() {
    ClientWidth = 529;
    ClientHeight = 401;
    Field.SetBounds(8, 8, 512, 384);
  }
  TImage Field{*this};
};

struct Case {
  TPictureLayout Layout;
  int Width;
  int Height;
};

std::string NameOf(const Case& c) {
  std::string name = c.Layout.Kind == TPictureLayout::TKind::Field
                         ? std::string{"Field"}
                         : "Window" + std::to_string(c.Layout.Scale.Numerator) + "By" +
                               std::to_string(c.Layout.Scale.Denominator);
  return name + "On" + std::to_string(c.Width) + "x" + std::to_string(c.Height);
}

// How the logical pixels land, as the test works it out on its own: from (Left, Top), each
// logical pixel x spanning device pixels x·n/d to (x + 1)·n/d (rounded down), or, shrunk, the
// logical pixels spread evenly over Device device pixels.
struct Fit {
  int Left = 0;
  int Top = 0;
  bool Shrunk = false;
  TScale Scale;
  int DeviceWidth = 0;
  int DeviceHeight = 0;
};

class Reference {
 public:
  Reference(const TestForm& form, const Case& c) : form_(form), case_(c) {
    field_ = c.Layout.Kind == TPictureLayout::TKind::Field;
    source_width_ = field_ ? 512 : 529;
    source_height_ = field_ ? 384 : 401;
    if (field_) {
      const TScaledField scaled{512, 384, c.Width, c.Height};
      const TRect p = scaled.Placement();
      fit_ = {
          p.Left,           p.Top,           scaled.Scale() == 0, {std::max(scaled.Scale(), 1), 1},
          p.Right - p.Left, p.Bottom - p.Top};
    } else {
      const TScale s = c.Layout.Scale;
      fit_.Scale = s;
      fit_.Shrunk = s.Numerator < s.Denominator;
      fit_.DeviceWidth = std::max(s.Device(529), 1);
      fit_.DeviceHeight = std::max(s.Device(401), 1);
    }
  }

  TColor Source(int x, int y) const {
    const TBitmap* picture = form_.Field.Picture();
    if (field_) return picture == nullptr ? clBlack : picture->Pixel(x, y);
    const bool inside = x >= 8 && x < 520 && y >= 8 && y < 392;
    return inside && picture != nullptr ? picture->Pixel(x - 8, y - 8) : kMargin;
  }

  // The device pixels a logical pixel covers along one axis, [first, last).
  std::pair<int, int> Span(int x, int source, int device, int offset) const {
    if (!fit_.Shrunk) {
      const TScale s = fit_.Scale;
      return {offset + s.Device(x), offset + s.Device(x + 1)};
    }
    // Device pixel i covers [i·source, (i + 1)·source) in units of 1/device logical pixel.
    const long long begin = static_cast<long long>(x) * device;
    const long long end = begin + device;
    return {offset + static_cast<int>(begin / source),
            offset + static_cast<int>((end + source - 1) / source)};
  }

  std::vector<std::uint32_t> Picture() const {
    std::vector<std::uint32_t> out(Size(), kPacking.Pack(field_ ? clBlack : kMargin));
    const auto put = [&](int x, int y, std::uint32_t v) {
      if (x >= 0 && y >= 0 && x < case_.Width && y < case_.Height) out[Index(x, y)] = v;
    };
    if (!fit_.Shrunk) {
      for (int y = 0; y < source_height_; ++y) {
        const auto [top, bottom] = Span(y, source_height_, 0, fit_.Top);
        for (int x = 0; x < source_width_; ++x) {
          const auto [left, right] = Span(x, source_width_, 0, fit_.Left);
          for (int dy = top; dy < bottom; ++dy) {
            for (int dx = left; dx < right; ++dx) put(dx, dy, kPacking.Pack(Source(x, y)));
          }
        }
      }
      return out;
    }
    // Each device pixel the area-weighted mean of the logical pixels under it, rounded.
    const int dw = fit_.DeviceWidth;
    const int dh = fit_.DeviceHeight;
    const auto overlap = [](int i, int x, int source, int device) {
      const long long from =
          std::max(static_cast<long long>(i) * source, static_cast<long long>(x) * device);
      const long long to =
          std::min(static_cast<long long>(i + 1) * source, static_cast<long long>(x + 1) * device);
      return std::max(to - from, 0LL);
    };
    const auto total = static_cast<unsigned long long>(source_width_) *
                       static_cast<unsigned long long>(source_height_);
    for (int j = 0; j < dh; ++j) {
      for (int i = 0; i < dw; ++i) {
        std::array<unsigned long long, 3> sum{};
        const int x0 = static_cast<int>(static_cast<long long>(i) * source_width_ / dw);
        const int y0 = static_cast<int>(static_cast<long long>(j) * source_height_ / dh);
        for (int y = y0; y < source_height_ && overlap(j, y, source_height_, dh) > 0; ++y) {
          for (int x = x0; x < source_width_ && overlap(i, x, source_width_, dw) > 0; ++x) {
            const auto w = static_cast<unsigned long long>(overlap(i, x, source_width_, dw) *
                                                           overlap(j, y, source_height_, dh));
            const TColor c = Source(x, y);
            sum[0] += w * RedOf(c);
            sum[1] += w * GreenOf(c);
            sum[2] += w * BlueOf(c);
          }
        }
        TColor mean = 0;
        for (int k = 0; k < 3; ++k) {
          mean |= static_cast<TColor>((sum[static_cast<std::size_t>(k)] + total / 2) / total)
                  << (8U * static_cast<unsigned>(k));
        }
        put(fit_.Left + i, fit_.Top + j, kPacking.Pack(mean));
      }
    }
    return out;
  }

  // Whether device pixel (dx, dy) shows logical (client) point p.
  bool Shows(int dx, int dy, TPixelPos p) const {
    const int x = field_ ? p.X - 8 : p.X;
    const int y = field_ ? p.Y - 8 : p.Y;
    if (x < 0 || y < 0 || x >= source_width_ || y >= source_height_) return false;
    const auto [left, right] = Span(x, source_width_, fit_.DeviceWidth, fit_.Left);
    const auto [top, bottom] = Span(y, source_height_, fit_.DeviceHeight, fit_.Top);
    return dx >= left && dx < right && dy >= top && dy < bottom;
  }

  std::size_t Size() const {
    return static_cast<std::size_t>(case_.Width) * static_cast<std::size_t>(case_.Height);
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(case_.Width) +
           static_cast<std::size_t>(x);
  }

 private:
  const TestForm& form_;
  Case case_;
  bool field_ = false;
  int source_width_ = 0;
  int source_height_ = 0;
  Fit fit_;
};

class PictureLayoutTest : public ::testing::TestWithParam<Case> {
 protected:
  // A frame as the frame step makes one: the field cleared, then stars of any colour, some
  // pixels drawn twice and some drawn and then cleared again within the frame.
  void DrawFrame() {
    TCanvas& canvas = form_.Field.Canvas();
    canvas.FillRect({0, 0, 512, 384});
    for (int star = 0; star < 100; ++star) {
      const int x = static_cast<int>(random_() % 530) - 9;  // some fall off the field
      const int y = static_cast<int>(random_() % 400) - 8;
      canvas.SetPixel(x, y, random_() & 0xFFFFFFU);
      if (star % 10 == 0) canvas.SetPixel(x, y, random_() & 0xFFFFFFU);
      if (star % 10 == 1) canvas.SetPixel(x, y, clBlack);
    }
  }

  TestForm form_;
  std::mt19937 random_{20};
};

TEST_P(PictureLayoutTest, UpdatesFromDamageToExactlyTheWholePictureAndBoxesEveryChange) {
  const Case c = GetParam();
  const Reference reference{form_, c};
  TWindowPicture picture{form_, c.Layout, c.Width, c.Height, kPacking, kMargin};
  // Rows wider than the picture, to show a stride is kept to.
  const std::ptrdiff_t stride = c.Width + 3;
  std::vector<std::uint32_t> pixels(
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.Height), 0xDEADBEEF);
  const auto visible = [&] {
    std::vector<std::uint32_t> out;
    out.reserve(reference.Size());
    for (int y = 0; y < c.Height; ++y) {
      const auto row = pixels.begin() + y * stride;
      out.insert(out.end(), row, row + c.Width);
    }
    return out;
  };
  picture.PaintAll(pixels.data(), stride);
  ASSERT_EQ(visible(), reference.Picture()) << "before the first frame";

  TFrameDamage damage;
  for (int frame = 1; frame <= 4; ++frame) {
    DrawFrame();
    if (frame == 3) form_.Field.Canvas().FillRect({0, 0, 3, 3});  // loses track: everything
    damage.Take(form_, false);
    ASSERT_EQ(damage.Everything(), frame == 1 || frame == 3);
    const auto before = visible();
    const auto boxes = picture.Update(damage, pixels.data(), stride);
    const auto after = visible();
    ASSERT_EQ(after, reference.Picture()) << "frame " << frame;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        if (before[reference.Index(x, y)] == after[reference.Index(x, y)]) continue;
        ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                [&](const TRect& b) {
                                  return x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
                                }))
            << "frame " << frame << ": changed pixel " << x << "," << y << " in no box";
      }
    }
    for (const TRect& b : boxes) {
      EXPECT_TRUE(b.Left >= 0 && b.Top >= 0 && b.Right <= c.Width && b.Bottom <= c.Height);
    }
  }
  for (int x = c.Width; x < stride; ++x) ASSERT_EQ(pixels[static_cast<std::size_t>(x)], 0xDEADBEEF);
}

TEST_P(PictureLayoutTest, MapsEveryDevicePixelBackToTheClientPointItShows) {
  const Case c = GetParam();
  const Reference reference{form_, c};
  const TWindowPicture picture{form_, c.Layout, c.Width, c.Height, kPacking, kMargin};
  const TRect placed = picture.Placement();
  for (int dy = 0; dy < std::min(c.Height, 900); ++dy) {
    for (int dx = 0; dx < std::min(c.Width, 1100); ++dx) {
      const auto point = picture.ClientPoint(dx, dy);
      const bool inside =
          dx >= placed.Left && dx < placed.Right && dy >= placed.Top && dy < placed.Bottom;
      ASSERT_EQ(point.has_value(), inside) << dx << "," << dy;
      if (inside) {
        ASSERT_TRUE(reference.Shows(dx, dy, *point))
            << dx << "," << dy << " gives " << point->X << "," << point->Y;
      }
    }
  }
}

std::vector<Case> Cases() {
  const std::vector<TPictureLayout> layouts{
      TPictureLayout::Window({1, 1}),     TPictureLayout::Window({2, 1}),
      TPictureLayout::Window({3, 2}),     TPictureLayout::Window({1, 2}),
      TPictureLayout::Window({180, 120}), TPictureLayout::Field(0)};
  const std::vector<std::pair<int, int>> sizes{{1, 1},     {1, 384},   {512, 1},    {152, 112},
                                               {529, 401}, {793, 601}, {1058, 802}, {1920, 1080}};
  std::vector<Case> cases;
  for (const TPictureLayout& layout : layouts) {
    for (const auto& [width, height] : sizes) cases.push_back({layout, width, height});
  }
  // The field alone shrunk to the same shape, and shrunk with room on either side.
  cases.push_back({TPictureLayout::Field(0), 320, 240});
  cases.push_back({TPictureLayout::Field(0), 600, 300});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, PictureLayoutTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& c) { return NameOf(c.param); });

}  // namespace
}  // namespace velmira
