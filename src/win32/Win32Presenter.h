// SPDX-License-Identifier: MIT
// Win32Presenter.h: shows forms in a window through one picture, a DIB section. Each form has
// its part of the picture, brought up to date by the core's picture updater: the form's client
// area at the window's scale (the program's window), or its star field alone (each monitor of a
// screen saver, a preview). A frame stores only what its damage covers and invalidates a box per
// tile that changed; the window paints from the picture on WM_PAINT.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Components.h"
#include "DibPicture.h"
#include "LiveLoop.h"
#include "WindowPicture.h"

namespace velmira {

class TWin32Presenter {
 public:
  // A picture of `width` × `height`, all black, for the client area of `window`; a failure when
  // GDI cannot make it.
  static TResult<std::unique_ptr<TWin32Presenter>> Create(HWND window, int width, int height);

  // Shows `form` in `area` of the picture as `layout` says, on `margin`, the form's colour as
  // this system shows it. Again for the same form: its part made anew (a new colour, say).
  void Show(const TForm& form, TPictureLayout layout, TRect area, TColor margin);
  // Brings the part of `form` up to date as `damage` says and invalidates what changed; a
  // failure when Windows refused.
  TOutcome Present(const TForm& form, const TFrameDamage& damage);
  // WM_PAINT.
  void Paint() { picture_->Paint(); }

  // The part that shows `form`, or null.
  const TWindowPicture* PictureOf(const TForm& form) const;
  // The picture's pixels, 0x00RRGGBB, rows of Width() pixels.
  const std::uint32_t* Pixels() const { return picture_->Pixels(); }
  int Width() const { return picture_->Width(); }
  int Height() const { return picture_->Height(); }

 private:
  struct TPart {
    const TForm* Form = nullptr;
    TRect Area;
    std::optional<TWindowPicture> Picture;  // always there; made anew in place
  };

  explicit TWin32Presenter(std::unique_ptr<TDibPicture> picture);
  std::uint32_t* PixelsOf(const TPart& part);

  std::unique_ptr<TDibPicture> picture_;
  std::vector<TPart> parts_;
};

}  // namespace velmira
