// SPDX-License-Identifier: MIT
// DibPicture.h: a window's picture as a 32-bit top-down DIB section (0x00RRGGBB) in a memory
// DC. A presenter stores changed pixels into it and invalidates the boxes that hold them in one
// region; WM_PAINT copies the invalid part of the window from it, so the first paint, a restore
// or an uncovering shows all of it, as it always holds the whole client area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Components.h"
#include "Outcome.h"
#include "PixelPacking.h"

namespace velmira {

class TDibPicture {
 public:
  // A DIB section of 32 bits with BI_RGB holds blue in the low byte.
  static constexpr TPixelPacking kPacking{0x00FF0000, 0x0000FF00, 0x000000FF};

  // All black at first; a failure when GDI cannot make it.
  static TResult<std::unique_ptr<TDibPicture>> Create(HWND window, int width, int height);
  ~TDibPicture();
  TDibPicture(const TDibPicture&) = delete;
  TDibPicture& operator=(const TDibPicture&) = delete;
  TDibPicture(TDibPicture&&) = delete;
  TDibPicture& operator=(TDibPicture&&) = delete;

  // Before the pixels change: GDI may still be reading them for a paint it has queued.
  static void Flush() { GdiFlush(); }
  std::uint32_t* Pixels() { return pixels_; }
  const std::uint32_t* Pixels() const { return pixels_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Room for `boxes` more boxes in one Invalidate, made before the frames come.
  void Reserve(std::size_t boxes);
  // The boxes moved by `dx`, `dy`, to be painted; a failure if Windows refused.
  TOutcome Invalidate(std::span<const TRect> boxes, int dx = 0, int dy = 0);
  // WM_PAINT: the invalid part of the window from the picture.
  void Paint();

 private:
  TDibPicture(HWND window, int width, int height, HDC dc, HBITMAP bitmap, HGDIOBJ old,
              std::uint32_t* pixels);

  HWND window_;
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  std::uint32_t* pixels_;
  // An RGNDATA: its header, then the rectangles.
  std::vector<RECT> region_;
};

}  // namespace velmira
