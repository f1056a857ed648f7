// SPDX-License-Identifier: MIT
// X11Presenter.h: how the X11 back end shows a form's window in a drawable: it keeps the whole
// picture on our side, brings it up to date with a frame and sends the server the part that
// changed, or any part the server lost (an expose). Requests are only queued: the loop's wait
// sends them, so nothing here waits for the server.
#pragma once

#include <cstdint>
#include <span>

#include "Components.h"
#include "LiveLoop.h"

namespace velmira {

class TX11Presenter {
 public:
  TX11Presenter() = default;
  virtual ~TX11Presenter() = default;
  TX11Presenter(const TX11Presenter&) = delete;
  TX11Presenter& operator=(const TX11Presenter&) = delete;
  TX11Presenter(TX11Presenter&&) = delete;
  TX11Presenter& operator=(TX11Presenter&&) = delete;

  // The frame: all of the form's window when damage.Everything(), else the listed pixels.
  virtual void Present(const TForm& form, const TFrameDamage& damage) = 0;
  // The drawable's `area` again, from the picture as last presented; the part outside the
  // picture is the drawable's own background.
  virtual void Repaint(TRect area) = 0;
  // For a caller that draws the picture itself (a screen saver's scaled field): the picture on
  // our side, the drawable's Width × Height pixels in rows Width apart, and the parts of it to
  // send, in one request where the way allows.
  virtual std::uint32_t* Picture() = 0;
  virtual void Show(std::span<const TRect> areas) = 0;
  // Which way this is, for tests and reports.
  virtual const char* Name() const = 0;
};

}  // namespace velmira
