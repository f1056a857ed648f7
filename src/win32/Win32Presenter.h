// SPDX-License-Identifier: MIT
// Win32Presenter.h: shows a form's window through its picture, a DIB section: a frame stores
// the pixels its damage lists and invalidates a box per tile that holds any; a damage of
// everything paints the margin and every image again.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "DibPicture.h"
#include "LiveLoop.h"

namespace velmira {

class TWin32Presenter {
 public:
  // Null, with GetLastError(), when GDI cannot make the picture.
  static std::unique_ptr<TWin32Presenter> Create(HWND window, const TForm& form);

  // Brings the picture up to date with the form as `damage` says and invalidates what changed;
  // the window paints it on WM_PAINT. False, with GetLastError(), when Windows refused.
  bool Present(const TForm& form, const TFrameDamage& damage);
  // WM_PAINT.
  void Paint() { picture_->Paint(); }

  // The picture's pixels, 0x00RRGGBB, rows of Width() pixels.
  const std::uint32_t* Pixels() const { return picture_->Pixels(); }
  int Width() const { return picture_->Width(); }
  int Height() const { return picture_->Height(); }

 private:
  TWin32Presenter(std::unique_ptr<TDibPicture> picture, TDamageTiles tiles);

  std::unique_ptr<TDibPicture> picture_;
  TDamageTiles tiles_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
