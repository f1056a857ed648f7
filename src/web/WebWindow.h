// SPDX-License-Identifier: MIT
// WebWindow.h: the form's window in a page: its title is the document's, its client area the
// canvas. The browser's own loop dispatches the events, so the live loop only shows through it.
#pragma once

#include <string>

#include "CanvasPicture.h"
#include "LiveLoop.h"

namespace velmira {

class TWebWindow final : public TLiveView {
 public:
  TWebWindow(const TForm& form, const char* canvas_selector) : picture_(form, canvas_selector) {}

  // False when the page gives no canvas to draw on.
  bool Open() { return picture_.Open(); }

  bool ShowCaption(const std::string& caption) override;
  bool Present(const TForm& form, const TFrameDamage& damage) override;
  std::string FailureText() const override { return "the page has no canvas to draw on"; }

 private:
  TCanvasPicture picture_;
};

}  // namespace velmira
