// SPDX-License-Identifier: MIT
// DibPicture.cpp: CreateDIBSection in a memory DC, one region of boxes, BitBlt on paint.
#include "DibPicture.h"

#include <algorithm>

#include "Console.h"

namespace velmira {

namespace {
// The region's header takes the room of whole rectangles, so one vector of RECT holds it all.
static_assert(sizeof(RGNDATAHEADER) % sizeof(RECT) == 0);
// The header is 32 bytes and a RECT 16, so the boxes start at index 2 of the vector.
constexpr std::size_t kHeaderRects = sizeof(RGNDATAHEADER) / sizeof(RECT);
}  // namespace

TResult<std::unique_ptr<TDibPicture>> TDibPicture::Create(HWND window, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  // GDI makes no bitmap of zero width or height, so an empty client area still gets one pixel each
  // way; Width() and Height() go on giving the size asked for.
  info.bmiHeader.biWidth = std::max(width, 1);
  info.bmiHeader.biHeight = -std::max(height, 1);  // top-down: row 0 first, as the bitmap's
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return SystemFailure("cannot make the window's picture");
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    // The failure is built before DeleteObject, which could replace the last error it reports.
    TOutcome failed = SystemFailure("cannot make the window's picture");
    DeleteObject(bitmap);
    return failed;
  }
  // The bitmap the DC came with is kept, for the destructor to put back.
  HGDIOBJ old = SelectObject(dc, bitmap);
  return std::unique_ptr<TDibPicture>{
      new TDibPicture{window, width, height, dc, bitmap, old, static_cast<std::uint32_t*>(bits)}};
}

TDibPicture::TDibPicture(HWND window, int width, int height, HDC dc, HBITMAP bitmap, HGDIOBJ old,
                         std::uint32_t* pixels)
    : window_(window),
      width_(width),
      height_(height),
      dc_(dc),
      bitmap_(bitmap),
      old_(old),
      pixels_(pixels) {
  region_.reserve(kHeaderRects);
}

// Added to the capacity, not the size, so that calls from several users of the picture add up:
// from room for 2, Reserve(10) and Reserve(5) leave room for at least 17.
void TDibPicture::Reserve(std::size_t boxes) {
  region_.reserve(region_.capacity() + boxes);
}

// The order matters: a bitmap cannot be deleted while a DC has it selected, so the old one goes
// back first. `pixels_` points into the section and ends with it.
TDibPicture::~TDibPicture() {
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

TOutcome TDibPicture::Invalidate(std::span<const TRect> boxes, int dx, int dy) {
  if (boxes.empty()) return TOutcome::Ok();
  // One region of every box, invalidated at once: each invalidation is a trip to the window
  // manager's side of the system.
  region_.resize(kHeaderRects + boxes.size());
  auto* header = reinterpret_cast<RGNDATAHEADER*>(region_.data());
  RECT* rects = region_.data() + kHeaderRects;
  // Starts inside out, so that the first box within the picture replaces all four sides. Boxes
  // {10, 20, 30, 40} and {50, 5, 60, 15} end as {10, 5, 60, 40}.
  RECT bounds{width_, height_, 0, 0};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const TRect r{boxes[i].Left + dx, boxes[i].Top + dy, boxes[i].Right + dx, boxes[i].Bottom + dy};
    rects[i] = {r.Left, r.Top, r.Right, r.Bottom};
    bounds = {std::min<LONG>(bounds.left, r.Left), std::min<LONG>(bounds.top, r.Top),
              std::max<LONG>(bounds.right, r.Right), std::max<LONG>(bounds.bottom, r.Bottom)};
  }
  *header = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(boxes.size()),
             static_cast<DWORD>(boxes.size() * sizeof(RECT)), bounds};
  // The size is in bytes and counts the header: three boxes make (2 + 3) × 16 = 80.
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(region_.size() * sizeof(RECT)),
                                reinterpret_cast<const RGNDATA*>(region_.data()));
  if (region == nullptr) return SystemFailure();
  // FALSE leaves the background unerased: Paint copies over the whole invalid part, and erasing
  // first would flicker. The window does not take the region over, so it is deleted here whether
  // or not the call succeeded.
  TOutcome invalidated =
      InvalidateRgn(window_, region, FALSE) != FALSE ? TOutcome::Ok() : SystemFailure();
  DeleteObject(region);
  return invalidated;
}

// BeginPaint also marks the window as valid; without it Windows would go on sending WM_PAINT.
// Source and target share the same coordinates, as the picture matches the client area pixel for
// pixel.
void TDibPicture::Paint() {
  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window_, &paint);
  if (target == nullptr) return;
  const RECT& r = paint.rcPaint;
  BitBlt(target, r.left, r.top, r.right - r.left, r.bottom - r.top, dc_, r.left, r.top, SRCCOPY);
  EndPaint(window_, &paint);
}

}  // namespace velmira
