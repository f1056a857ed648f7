// SPDX-License-Identifier: MIT
// X11ShmPresenter.h: shows the window through SDL's own X connection with no round trip. A
// shared-memory segment the size of the window holds its picture and is also a pixmap that
// tiles a graphics context, so a frame is one PolyFillRectangle of the changed pixels (1 × 1
// each) whatever their colours, then a flush.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "PixelPacking.h"
#include "Presenter.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace velmira {

class TX11ShmPresenter final : public TPresenter {
 public:
  // Null when the server has no MIT-SHM it can share with us (a remote display, say) or the
  // window's visual is not 32-bit RGB; the caller then presents another way.
  static std::unique_ptr<TX11ShmPresenter> Create(_XDisplay* display, unsigned long window,
                                                  const TForm& form);
  ~TX11ShmPresenter() override;
  TX11ShmPresenter(const TX11ShmPresenter&) = delete;
  TX11ShmPresenter& operator=(const TX11ShmPresenter&) = delete;
  TX11ShmPresenter(TX11ShmPresenter&&) = delete;
  TX11ShmPresenter& operator=(TX11ShmPresenter&&) = delete;

  bool Present(const TForm& form, bool everything) override;
  const char* Name() const override { return "x11-shm"; }

 private:
  TX11ShmPresenter(_XDisplay* display, xcb_connection_t* connection, xcb_window_t window, int width,
                   int height, TPixelPacking packing, std::uint32_t* pixels, std::uint32_t segment,
                   std::uint32_t pixmap, std::uint32_t gc);
  std::uint32_t& At(int x, int y) {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }

  _XDisplay* display_;
  xcb_connection_t* connection_;
  xcb_window_t window_;
  int width_;
  int height_;
  TPixelPacking packing_;
  std::uint32_t* pixels_;  // the shared segment
  std::uint32_t segment_;
  std::uint32_t pixmap_;
  std::uint32_t gc_;
  std::vector<xcb_rectangle_t> rects_;
};

}  // namespace velmira
