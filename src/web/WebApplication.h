// SPDX-License-Identifier: MIT
// WebApplication.h: the live back end in a page, run by TLiveApplication::Start(). The window is
// the page: its title the document's, its client area the canvas. A page never waits: once the
// program has started the loop it returns to the browser, whose loop calls back, and the live
// loop takes a step at each deadline of the form's timers (one timeout, set again after every
// step), after each pointer event and after the canvas was fitted to the page again.
#pragma once

#include <optional>
#include <string>

#include "CanvasPicture.h"
#include "LiveApplication.h"
#include "WakeTimer.h"
#include "WebPointer.h"

namespace velmira {

class TWebApplication final : public TLiveBackEnd {
 public:
  // The page's canvas, which `selector` names (a CSS selector).
  explicit TWebApplication(const char* canvas_selector = "#velmira") : selector_(canvas_selector) {}

  // TLiveBackEnd: the page has the canvas; the form on it, heard and stepped from then on.
  TOutcome Connect() override;
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;

  // TLiveView. There is no wait: the browser dispatches, and steps the loop.
  TOutcome ShowCaption(const std::string& caption) override;
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;

 private:
  static void StepLoop(void* self);

  const char* selector_;
  TLiveLoop* loop_ = nullptr;
  std::optional<TCanvasPicture> picture_;
  std::optional<TWebPointer> pointer_;
  TWakeTimer wake_{StepLoop, this};
};

}  // namespace velmira
