// SPDX-License-Identifier: MIT
// Win32Presenter.cpp: the DIB section in a memory DC, invalidated boxes and BitBlt on paint.
#include "Win32Presenter.h"

#include <algorithm>

#include "WindowPicture.h"

namespace velmira {

namespace {
// A DIB section of 32 bits with BI_RGB holds blue in the low byte: 0x00RRGGBB.
constexpr TPixelPacking kPacking{0x00FF0000, 0x0000FF00, 0x000000FF};

// The form's colour as this system shows it: the button face is the user's, not a constant.
TColor MarginOf(const TForm& form) {
  // COLORREF is 0x00BBGGRR, as TColor is.
  return form.Color == clBtnFace ? static_cast<TColor>(GetSysColor(COLOR_BTNFACE)) : form.Color;
}
}  // namespace

std::unique_ptr<TWin32Presenter> TWin32Presenter::Create(HWND window, const TForm& form) {
  const int width = form.ClientWidth;
  const int height = form.ClientHeight;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down: row 0 first, as the bitmap's
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  return std::unique_ptr<TWin32Presenter>{new TWin32Presenter{
      window, width, height, dc, bitmap, old, static_cast<std::uint32_t*>(bits)}};
}

TWin32Presenter::TWin32Presenter(HWND window, int width, int height, HDC dc, HBITMAP bitmap,
                                 HGDIOBJ old, std::uint32_t* pixels)
    : window_(window),
      width_(width),
      height_(height),
      dc_(dc),
      bitmap_(bitmap),
      old_(old),
      pixels_(pixels),
      tiles_(width, height) {
  boxes_.reserve(tiles_.Capacity());
  region_.reserve(sizeof(RGNDATAHEADER) / sizeof(RECT) + tiles_.Capacity());
}

TWin32Presenter::~TWin32Presenter() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

bool TWin32Presenter::Present(const TForm& form, bool everything) {
  // GDI may still be reading the picture for a paint it has queued.
  GdiFlush();
  boxes_.clear();
  frame_.Take(form, everything);
  if (frame_.Everything()) {
    PaintWindow(form, MarginOf(form), kPacking, pixels_, width_, height_, width_);
    return InvalidateRect(window_, nullptr, FALSE) != FALSE;
  }
  CopyDamage(form, frame_, kPacking, pixels_, width_, tiles_, boxes_);
  if (boxes_.empty()) return true;
  // One region of every box, invalidated at once: each invalidation is a trip to the window
  // manager's side of the system.
  region_.resize(sizeof(RGNDATAHEADER) / sizeof(RECT) + boxes_.size());
  auto* header = reinterpret_cast<RGNDATAHEADER*>(region_.data());
  RECT* rects = region_.data() + sizeof(RGNDATAHEADER) / sizeof(RECT);
  RECT bounds{width_, height_, 0, 0};
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const TRect r = boxes_[i];
    rects[i] = {r.Left, r.Top, r.Right, r.Bottom};
    bounds = {std::min<LONG>(bounds.left, r.Left), std::min<LONG>(bounds.top, r.Top),
              std::max<LONG>(bounds.right, r.Right), std::max<LONG>(bounds.bottom, r.Bottom)};
  }
  *header = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(boxes_.size()),
             static_cast<DWORD>(boxes_.size() * sizeof(RECT)), bounds};
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(region_.size() * sizeof(RECT)),
                                reinterpret_cast<const RGNDATA*>(region_.data()));
  if (region == nullptr) return false;
  const bool invalidated = InvalidateRgn(window_, region, FALSE) != FALSE;
  DeleteObject(region);
  return invalidated;
}

void TWin32Presenter::Paint() {
  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window_, &paint);
  if (target == nullptr) return;
  const RECT& r = paint.rcPaint;
  BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, dc_, r.left, r.top, SRCCOPY);
  EndPaint(window_, &paint);
}

}  // namespace velmira
