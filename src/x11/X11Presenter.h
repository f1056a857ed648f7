// SPDX-License-Identifier: MIT
// X11Presenter.h: how the X11 back end sends a picture to a drawable. The picture lives on our
// side (the core's TWindowPicture keeps it up to date); a presenter holds its pixels and sends
// the server the boxes it is told of. Requests are only queued: whoever calls sends them.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "Components.h"
#include "X11Target.h"

namespace velmira {

class TX11Presenter {
 public:
  TX11Presenter() = default;
  // Gives back our side's memory only: the server frees what it holds for us when the
  // connection closes, or after FreeOnServer.
  virtual ~TX11Presenter() = default;
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;
  TX11Presenter(TX11Presenter&&) = delete;
  TX11Presenter& operator=(TX11Presenter&&) = delete;

  // The picture: the target's Height rows of Width pixels, each row Width pixels after the one
  // before.
  virtual std::uint32_t* Pixels() = 0;
  // Sends these boxes of the picture (the parts outside it are left alone), in one request
  // where the way allows.
  virtual void Show(std::span<const TRect> boxes) = 0;
  // Frees what the server holds for this presenter, for one that goes while the connection
  // stays.
  virtual void FreeOnServer() = 0;
  // Which way this is, for tests and reports.
  virtual const char* Name() const = 0;
};

// Shared memory where the server has it and VELMIRA_PRESENT is not put-image, else PutImage.
// Waits for the server's replies. Throws std::bad_alloc when the picture cannot be had.
std::unique_ptr<TX11Presenter> MakePresenter(xcb_connection_t* connection,
                                             const TX11Target& target);

}  // namespace velmira
