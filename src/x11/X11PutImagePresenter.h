// SPDX-License-Identifier: MIT
// X11PutImagePresenter.h: for a server that cannot share our memory (ssh -X, some VNC
// servers): the picture stays in our memory and each box of changed pixels travels in a
// PutImage request of its own, one box per tile that holds any.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DamageTiles.h"
#include "X11Presenter.h"
#include "X11Target.h"

namespace velmira {

class TX11PutImagePresenter final : public TX11Presenter {
 public:
  TX11PutImagePresenter(xcb_connection_t* connection, const TX11Target& target);
  ~TX11PutImagePresenter() override;
  TX11PutImagePresenter(const TX11PutImagePresenter&) = delete;
  TX11PutImagePresenter& operator=(const TX11PutImagePresenter&) = delete;
  TX11PutImagePresenter(TX11PutImagePresenter&&) = delete;
  TX11PutImagePresenter& operator=(TX11PutImagePresenter&&) = delete;

  void Present(const TForm& form, const TFrameDamage& damage) override;
  void Repaint(TRect area) override;
  std::uint32_t* Picture() override;
  void Show(std::span<const TRect> areas) override;
  const char* Name() const override { return "put-image"; }

 private:
  // Sends `area` of the picture (inside it) in as few requests as the server's limit allows.
  void Put(TRect area);

  xcb_connection_t* connection_;
  TX11Target target_;
  std::uint32_t gc_;
  std::size_t max_pixels_;             // the most one request may carry
  std::vector<std::uint32_t> pixels_;  // the picture, Width × Height
  std::vector<std::uint32_t> rows_;    // a box's rows, packed for a request
  TDamageTiles tiles_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
