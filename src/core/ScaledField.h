// SPDX-License-Identifier: MIT
// ScaledField.h: the star field alone, with no margin, on a screen of any size, as a screen
// saver shows it: centred on black at the largest whole scale that fits, every field pixel a
// square block; or, on a screen smaller than the field, shrunk to fit with its shape kept, each
// screen pixel the average of the field pixels it covers (by area), so no star is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "PixelPacking.h"

namespace velmira {

class TScaledField {
 public:
  TScaledField(int field_width, int field_height, int screen_width, int screen_height);

  int ScreenWidth() const { return screen_width_; }
  int ScreenHeight() const { return screen_height_; }
  // The whole scale, 1 or more; 0 when the field is shrunk.
  int Scale() const { return scale_; }
  // Where the field lands on the screen.
  TRect Placement() const { return placement_; }

  // The whole screen: black, with the field over it. `pixels` holds ScreenHeight() rows of
  // ScreenWidth() pixels, `stride` pixels apart.
  void PaintAll(const TBitmap& field, TPixelPacking packing, std::uint32_t* pixels,
                std::ptrdiff_t stride) const;
  // Only the screen pixels the field's changed pixels cover, worked out again; appends the
  // boxes that hold them to `boxes`, one per tile of `screen_tiles` (which spans the screen)
  // that any touched. Enlarged, the work grows with the damage, not with the screen; shrunk,
  // it is at most one pass over the field, however many pixels changed. (TWindowPicture keeps
  // running sums and does it in time that grows with the damage alone.)
  void CopyDamage(const TBitmap& field, std::span<const TPixelPos> damage, TPixelPacking packing,
                  std::uint32_t* pixels, std::ptrdiff_t stride, TDamageTiles& screen_tiles,
                  std::vector<TRect>& boxes) const;

 private:
  // How a shrunk axis maps: screen pixel i (from the placement's edge) is the sum over its
  // field pixels First[i] ... of Weight; field pixel j lands on screen pixels Cover[j] and,
  // when it straddles two, Cover[j] + 1.
  struct TAxis {
    std::vector<int> First;
    std::vector<int> Start;  // into Weight, one more than there are screen pixels
    std::vector<int> Weight;
    std::vector<int> Cover;
    int Total = 0;  // every screen pixel's weights add up to this
  };
  static TAxis MakeAxis(int field, int screen);
  // The screen pixels (placement-relative) that field pixel (x, y) covers.
  TRect CoverOf(int x, int y) const;
  TColor Average(const TBitmap& field, int sx, int sy) const;
  // Works out the screen pixels of `box` (placement-relative) again.
  void Refresh(const TBitmap& field, TRect box, TPixelPacking packing, std::uint32_t* pixels,
               std::ptrdiff_t stride) const;

  int screen_width_;
  int screen_height_;
  int scale_ = 0;
  TRect placement_;
  TAxis columns_;
  TAxis rows_;
};

}  // namespace velmira
