// SPDX-License-Identifier: MIT
// ScaledPresenter.h: shows the star field alone on a window of any size, as a screen saver
// does: black, with the field on each of the window's screens (each monitor under a saver that
// spans them, or all of a preview window) at the largest whole scale that fits it, or shrunk to
// fit. A frame works out again, and invalidates, only the screen pixels its damage covers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "DibPicture.h"
#include "ScaledField.h"

namespace velmira {

class TScaledPresenter {
 public:
  struct TScreen {
    TRect Area;  // in the window's client area
    TScaledField Field;
    TDamageTiles Tiles;
  };

  // For a client area of `width` × `height` and a field of `field_width` × `field_height`;
  // `screens` are clipped to the client area. Null, with GetLastError(), when GDI cannot make
  // the picture.
  static std::unique_ptr<TScaledPresenter> Create(HWND window, int width, int height,
                                                  int field_width, int field_height,
                                                  std::span<const TRect> screens);

  // Brings the picture up to date with `field` (null: not drawn yet, all black): all of it when
  // `everything`, else the screen pixels that `damage` covers; invalidates what changed. False,
  // with GetLastError(), when Windows refused.
  bool Present(const TBitmap* field, std::span<const TPixelPos> damage, bool everything);
  // WM_PAINT.
  void Paint() { picture_->Paint(); }

  // The picture's pixels, 0x00RRGGBB, rows of Width() pixels.
  const std::uint32_t* Pixels() const { return picture_->Pixels(); }
  int Width() const { return picture_->Width(); }
  int Height() const { return picture_->Height(); }
  std::span<const TScreen> Screens() const { return screens_; }

 private:
  TScaledPresenter(std::unique_ptr<TDibPicture> picture, std::vector<TScreen> screens);

  std::unique_ptr<TDibPicture> picture_;
  std::vector<TScreen> screens_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
