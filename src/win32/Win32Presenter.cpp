// SPDX-License-Identifier: MIT
// Win32Presenter.cpp: the margin in the user's button face, the images over it, or the damage.
#include "Win32Presenter.h"

#include <utility>

#include "WindowPicture.h"

namespace velmira {

namespace {
// The form's colour as this system shows it: the button face is the user's, not a constant.
TColor MarginOf(const TForm& form) {
  // COLORREF is 0x00BBGGRR, as TColor is.
  return form.Color == clBtnFace ? static_cast<TColor>(GetSysColor(COLOR_BTNFACE)) : form.Color;
}
}  // namespace

std::unique_ptr<TWin32Presenter> TWin32Presenter::Create(HWND window, const TForm& form) {
  TDamageTiles tiles{form.ClientWidth, form.ClientHeight};
  auto picture = TDibPicture::Create(window, form.ClientWidth, form.ClientHeight, tiles.Capacity());
  if (!picture) return nullptr;
  return std::unique_ptr<TWin32Presenter>{
      new TWin32Presenter{std::move(picture), std::move(tiles)}};
}

TWin32Presenter::TWin32Presenter(std::unique_ptr<TDibPicture> picture, TDamageTiles tiles)
    : picture_(std::move(picture)), tiles_(std::move(tiles)) {
  boxes_.reserve(tiles_.Capacity());
}

bool TWin32Presenter::Present(const TForm& form, const TFrameDamage& damage) {
  TDibPicture& picture = *picture_;
  TDibPicture::Flush();
  if (damage.Everything()) {
    PaintWindow(form, MarginOf(form), TDibPicture::kPacking, picture.Pixels(), picture.Width(),
                picture.Height(), picture.Width());
    return picture.InvalidateAll();
  }
  boxes_.clear();
  CopyDamage(form, damage, TDibPicture::kPacking, picture.Pixels(), picture.Width(), tiles_,
             boxes_);
  return picture.Invalidate(boxes_);
}

}  // namespace velmira
