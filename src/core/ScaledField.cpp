// SPDX-License-Identifier: MIT
// ScaledField.cpp: whole-scale blocks, or area averages with exact integer weights.
#include "ScaledField.h"

#include <algorithm>

namespace velmira {

TScaledField::TScaledField(int field_width, int field_height, int screen_width, int screen_height)
    : screen_width_(std::max(screen_width, 0)), screen_height_(std::max(screen_height, 0)) {
  field_width = std::max(field_width, 1);
  field_height = std::max(field_height, 1);
  scale_ = std::min(screen_width_ / field_width, screen_height_ / field_height);
  int width = field_width * scale_;
  int height = field_height * scale_;
  if (scale_ == 0) {
    // Shrunk along the side that limits it; the other keeps the field's shape.
    if (static_cast<long long>(screen_width_) * field_height <=
        static_cast<long long>(screen_height_) * field_width) {
      width = screen_width_;
      height = static_cast<int>(static_cast<long long>(field_height) * screen_width_ / field_width);
    } else {
      height = screen_height_;
      width = static_cast<int>(static_cast<long long>(field_width) * screen_height_ / field_height);
    }
    width = std::min(std::max(width, 1), std::max(screen_width_, 0));
    height = std::min(std::max(height, 1), std::max(screen_height_, 0));
    columns_ = MakeAxis(field_width, width);
    rows_ = MakeAxis(field_height, height);
  }
  const int left = (screen_width_ - width) / 2;
  const int top = (screen_height_ - height) / 2;
  placement_ = {left, top, left + width, top + height};
}

TScaledField::TAxis TScaledField::MakeAxis(int field, int screen) {
  // In units where a field pixel is `screen` long and a screen pixel `field` long, both axes
  // are field * screen long, and each overlap is a whole number of units.
  TAxis axis;
  axis.Total = field;
  if (screen <= 0) return axis;
  axis.First.resize(static_cast<std::size_t>(screen));
  axis.Start.reserve(static_cast<std::size_t>(screen) + 1);
  for (int i = 0; i < screen; ++i) {
    const long long begin = static_cast<long long>(i) * field;
    const long long end = begin + field;
    const int first = static_cast<int>(begin / screen);
    const int last = static_cast<int>((end - 1) / screen);
    axis.First[static_cast<std::size_t>(i)] = first;
    axis.Start.push_back(static_cast<int>(axis.Weight.size()));
    for (int j = first; j <= last; ++j) {
      const long long from = std::max(begin, static_cast<long long>(j) * screen);
      const long long to = std::min(end, static_cast<long long>(j + 1) * screen);
      axis.Weight.push_back(static_cast<int>(to - from));
    }
  }
  axis.Start.push_back(static_cast<int>(axis.Weight.size()));
  axis.Cover.resize(static_cast<std::size_t>(field));
  for (int j = 0; j < field; ++j) {
    axis.Cover[static_cast<std::size_t>(j)] =
        static_cast<int>(static_cast<long long>(j) * screen / field);
  }
  return axis;
}

TRect TScaledField::CoverOf(int x, int y) const {
  if (scale_ > 0) return {x * scale_, y * scale_, (x + 1) * scale_, (y + 1) * scale_};
  const auto last = [](const TAxis& axis, int j) {
    // The last screen pixel field pixel j reaches: its end, in screen pixels, rounded up.
    const int screens = static_cast<int>(axis.First.size());
    const long long end = static_cast<long long>(j + 1) * screens;
    return static_cast<int>((end - 1) / axis.Total) + 1;
  };
  return {columns_.Cover[static_cast<std::size_t>(x)], rows_.Cover[static_cast<std::size_t>(y)],
          last(columns_, x), last(rows_, y)};
}

TColor TScaledField::Average(const TBitmap& field, int sx, int sy) const {
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
  const auto cx = static_cast<std::size_t>(sx);
  const auto cy = static_cast<std::size_t>(sy);
  for (int r = rows_.Start[cy]; r < rows_.Start[cy + 1]; ++r) {
    const int y = rows_.First[cy] + (r - rows_.Start[cy]);
    const auto wy = static_cast<std::uint64_t>(rows_.Weight[static_cast<std::size_t>(r)]);
    for (int c = columns_.Start[cx]; c < columns_.Start[cx + 1]; ++c) {
      const int x = columns_.First[cx] + (c - columns_.Start[cx]);
      const std::uint64_t w =
          wy * static_cast<std::uint64_t>(columns_.Weight[static_cast<std::size_t>(c)]);
      const TColor colour = field.Pixel(x, y);
      red += w * RedOf(colour);
      green += w * GreenOf(colour);
      blue += w * BlueOf(colour);
    }
  }
  const std::uint64_t total =
      static_cast<std::uint64_t>(columns_.Total) * static_cast<std::uint64_t>(rows_.Total);
  const auto mean = [total](std::uint64_t sum) {
    return static_cast<std::uint32_t>((sum + total / 2) / total);
  };
  return mean(red) | mean(green) << 8U | mean(blue) << 16U;
}

void TScaledField::Refresh(const TBitmap& field, TRect box, TPixelPacking packing,
                           std::uint32_t* pixels, std::ptrdiff_t stride) const {
  std::uint32_t* origin = pixels + placement_.Top * stride + placement_.Left;
  for (int sy = box.Top; sy < box.Bottom; ++sy) {
    std::uint32_t* row = origin + sy * stride;
    if (scale_ > 0) {
      const int y = sy / scale_;
      for (int sx = box.Left; sx < box.Right; ++sx)
        row[sx] = packing.Pack(field.Pixel(sx / scale_, y));
    } else {
      for (int sx = box.Left; sx < box.Right; ++sx) row[sx] = packing.Pack(Average(field, sx, sy));
    }
  }
}

void TScaledField::PaintAll(const TBitmap& field, TPixelPacking packing, std::uint32_t* pixels,
                            std::ptrdiff_t stride) const {
  const std::uint32_t black = packing.Pack(clBlack);
  for (int y = 0; y < screen_height_; ++y) std::fill_n(pixels + y * stride, screen_width_, black);
  const int width = placement_.Right - placement_.Left;
  const int height = placement_.Bottom - placement_.Top;
  if (width <= 0 || height <= 0) return;
  Refresh(field, {0, 0, width, height}, packing, pixels, stride);
}

void TScaledField::CopyDamage(const TBitmap& field, std::span<const TPixelPos> damage,
                              TPixelPacking packing, std::uint32_t* pixels, std::ptrdiff_t stride,
                              TDamageTiles& screen_tiles, std::vector<TRect>& boxes) const {
  const int width = placement_.Right - placement_.Left;
  const int height = placement_.Bottom - placement_.Top;
  if (width <= 0 || height <= 0) return;
  screen_tiles.Clear();
  for (const TPixelPos p : damage) {
    if (p.X < 0 || p.Y < 0 || p.X >= field.Width() || p.Y >= field.Height()) continue;
    TRect cover = CoverOf(p.X, p.Y);
    cover.Right = std::min(cover.Right, width);
    cover.Bottom = std::min(cover.Bottom, height);
    // Enlarged, a block per pixel; shrunk, where many field pixels share one screen pixel,
    // each box is worked out once below, so that a frame costs at most the field once.
    if (scale_ > 0) Refresh(field, cover, packing, pixels, stride);
    screen_tiles.AddRect(TRect{placement_.Left + cover.Left, placement_.Top + cover.Top,
                               placement_.Left + cover.Right, placement_.Top + cover.Bottom});
  }
  for (const TRect r : screen_tiles.Rects()) {
    if (scale_ == 0) {
      Refresh(field,
              {r.Left - placement_.Left, r.Top - placement_.Top, r.Right - placement_.Left,
               r.Bottom - placement_.Top},
              packing, pixels, stride);
    }
    boxes.push_back(r);
  }
}

}  // namespace velmira
