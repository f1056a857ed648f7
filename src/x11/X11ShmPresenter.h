// SPDX-License-Identifier: MIT
// X11ShmPresenter.h: the picture in a shared-memory segment that is also a pixmap tiling a
// graphics context, so that a frame is one PolyFillRectangle of the changed boxes whatever
// their colours. In a format other than our 32-bit pixels the picture is kept in our memory,
// and each box is written into the segment in the server's format before it is filled.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "X11Presenter.h"
#include "X11Target.h"

namespace velmira {

class TX11ShmPresenter final : public TX11Presenter {
 public:
  // Why not, when the server has no MIT-SHM with pixmaps it can share with us (a display on
  // another machine, say). Asks the server, so it waits for replies.
  static TResult<std::unique_ptr<TX11ShmPresenter>> Create(xcb_connection_t* connection,
                                                           const TX11Target& target);
  ~TX11ShmPresenter() override;
  TX11ShmPresenter(const TX11ShmPresenter&) = delete;
  TX11ShmPresenter& operator=(const TX11ShmPresenter&) = delete;
  TX11ShmPresenter(TX11ShmPresenter&&) = delete;
  TX11ShmPresenter& operator=(TX11ShmPresenter&&) = delete;

  std::uint32_t* Pixels() override { return pixels_; }
  void Show(std::span<const TRect> boxes) override;
  void FreeOnServer() override;
  const char* Name() const override { return "shared-memory"; }

 private:
  TX11ShmPresenter(xcb_connection_t* connection, const TX11Target& target, std::uint8_t* shared,
                   std::vector<std::uint32_t> own, std::uint32_t segment, std::uint32_t pixmap,
                   std::uint32_t gc);
  // The boxes of our picture into the segment, in the server's format.
  void Convert(std::span<const xcb_rectangle_t> boxes);

  xcb_connection_t* connection_;
  TX11Target target_;
  std::uint8_t* shared_;            // the segment: Height rows of the server's pixels
  std::vector<std::uint32_t> own_;  // our picture, when the segment is not in our pixels
  std::uint32_t* pixels_;           // where the picture is drawn: the segment, or own_
  std::uint32_t segment_;
  std::uint32_t pixmap_;
  std::uint32_t gc_;
  std::vector<xcb_rectangle_t> rects_;
};

}  // namespace velmira
