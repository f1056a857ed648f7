// SPDX-License-Identifier: MIT
// Win32Presenter.h: shows a form's window through a 32-bit top-down DIB section that is the
// window's picture. A frame stores the changed pixels into it and invalidates a region of one
// box per tile that holds any; WM_PAINT copies the invalid region from it, so the first paint, a
// restore or an uncovering shows all of it, as it always holds the whole client area.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"
#include "PixelPacking.h"

namespace velmira {

class TWin32Presenter {
 public:
  // Null, with GetLastError(), when GDI cannot make the picture.
  static std::unique_ptr<TWin32Presenter> Create(HWND window, const TForm& form);
  ~TWin32Presenter();
  TWin32Presenter(const TWin32Presenter&) = delete;
  TWin32Presenter& operator=(const TWin32Presenter&) = delete;
  TWin32Presenter(TWin32Presenter&&) = delete;
  TWin32Presenter& operator=(TWin32Presenter&&) = delete;

  // Brings the picture up to date with the form (all of it when `everything`, or when a bitmap
  // lost track) and invalidates what changed; the window paints it on WM_PAINT. False, with
  // GetLastError(), when Windows refused.
  bool Present(const TForm& form, bool everything);
  // WM_PAINT: the invalid part of the window from the picture.
  void Paint();

  // The picture's pixels, 0x00RRGGBB, rows of Width() pixels.
  const std::uint32_t* Pixels() const { return pixels_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  TWin32Presenter(HWND window, int width, int height, HDC dc, HBITMAP bitmap, HGDIOBJ old,
                  std::uint32_t* pixels);

  HWND window_;
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  std::uint32_t* pixels_;
  TDamageTiles tiles_;
  TFrameDamage frame_;
  std::vector<TRect> boxes_;
  // An RGNDATA: its header, then the rectangles.
  std::vector<RECT> region_;
};

}  // namespace velmira
