// SPDX-License-Identifier: MIT
// ScaledPresenter.cpp: one scaled field per screen over a black DIB section, boxes per tile.
#include "ScaledPresenter.h"

#include <algorithm>
#include <utility>

namespace velmira {

// Clips the screens first because the picture is made with room for the damage boxes of all of
// them together. With a 640 by 480 client area, a screen of -100, 0, 700, 600 becomes 0, 0, 640,
// 480.
std::unique_ptr<TScaledPresenter> TScaledPresenter::Create(HWND window, int width, int height,
                                                           int field_width, int field_height,
                                                           std::span<const TRect> screens) {
  std::vector<TScreen> made;
  std::size_t boxes = 0;
  for (const TRect s : screens) {
    const TRect area{std::max(s.Left, 0), std::max(s.Top, 0), std::min(s.Right, width),
                     std::min(s.Bottom, height)};
    // A screen wholly outside comes out empty or inverted (Left 700 against Right 640) and is
    // dropped, so fields and tiles get sides of at least 1.
    if (area.Right <= area.Left || area.Bottom <= area.Top) continue;
    const int w = area.Right - area.Left;
    const int h = area.Bottom - area.Top;
    made.push_back({area, TScaledField{field_width, field_height, w, h}, TDamageTiles{w, h}});
    boxes += made.back().Tiles.Capacity();
  }
  auto picture = TDibPicture::Create(window, width, height, boxes);
  if (!picture) return nullptr;
  return std::unique_ptr<TScaledPresenter>{
      new TScaledPresenter{std::move(picture), std::move(made)}};
}

TScaledPresenter::TScaledPresenter(std::unique_ptr<TDibPicture> picture,
                                   std::vector<TScreen> screens)
    : picture_(std::move(picture)), screens_(std::move(screens)) {
  std::size_t capacity = 0;
  for (const TScreen& s : screens_) capacity += s.Tiles.Capacity();
  // Present clears this list but keeps its storage, so the room is reused from frame to frame.
  boxes_.reserve(capacity);
}

bool TScaledPresenter::Present(const TBitmap* field, std::span<const TPixelPos> damage,
                               bool everything) {
  TDibPicture& picture = *picture_;
  std::uint32_t* pixels = picture.Pixels();
  const std::ptrdiff_t stride = picture.Width();
  // Must come before the first write below: GDI may still hold batched drawing that uses the
  // section's memory.
  TDibPicture::Flush();
  if (everything) {
    const std::uint32_t black = TDibPicture::kPacking.Pack(clBlack);
    // Covers the margins and gaps that no screen's field paints.
    std::fill_n(pixels, stride * picture.Height(), black);
    if (field != nullptr) {
      for (const TScreen& s : screens_) {
        s.Field.PaintAll(*field, TDibPicture::kPacking, pixels + s.Area.Top * stride + s.Area.Left,
                         stride);
      }
    }
    return picture.InvalidateAll();
  }
  if (field == nullptr) return true;
  boxes_.clear();
  for (TScreen& s : screens_) {
    const std::size_t first = boxes_.size();
    s.Field.CopyDamage(*field, damage, TDibPicture::kPacking,
                       pixels + s.Area.Top * stride + s.Area.Left, stride, s.Tiles, boxes_);
    // The new boxes are relative to their screen; those before `first` are already shifted. With
    // Area.Left 1920, a box from 10 to 20 becomes 1930 to 1940.
    for (std::size_t i = first; i < boxes_.size(); ++i) {
      TRect& r = boxes_[i];
      r = {r.Left + s.Area.Left, r.Top + s.Area.Top, r.Right + s.Area.Left, r.Bottom + s.Area.Top};
    }
  }
  return picture.Invalidate(boxes_);
}

}  // namespace velmira
