// SPDX-License-Identifier: MIT
// X11PutImagePresenter.h: for a server that cannot share our memory (ssh -X, some VNC
// servers): the picture stays in our memory and each box travels in PutImage requests of its
// own, cut to the server's largest, in the server's pixel format.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "X11Presenter.h"
#include "X11Target.h"

namespace velmira {

class TX11PutImagePresenter final : public TX11Presenter {
 public:
  TX11PutImagePresenter(xcb_connection_t* connection, const TX11Target& target);

  std::uint32_t* Pixels() override { return pixels_.data(); }
  void Show(std::span<const TRect> boxes) override;
  void FreeOnServer() override;
  const char* Name() const override { return "put-image"; }

 private:
  // Sends `area` of the picture (inside it) in as few requests as the server's limit allows.
  void Put(TRect area);

  xcb_connection_t* connection_;
  TX11Target target_;
  std::uint32_t gc_;
  std::size_t max_bytes_;              // the most pixel data one request may carry
  std::vector<std::uint32_t> pixels_;  // the picture, Width × Height
  std::vector<std::uint8_t> rows_;     // a box's rows, packed for a request
};

}  // namespace velmira
