// SPDX-License-Identifier: MIT
// WebApplication.h: the live back end in a page, run by TLiveApplication::Start(). The window is
// the page: its title the document's, its client area the canvas. A page never waits: once the
// program has started the loop it returns to the browser, whose loop calls back, and the live
// loop takes a step at each deadline of the form's timers (one timeout, set again after every
// step), after each pointer event and after the canvas was fitted to the page again. The
// page's play button stops the timers (no step ticks them; the picture and the title stay as
// they are) and starts them again, when each timer that fell due meanwhile ticks once, as after
// a hidden tab, with no burst of the ticks missed. Under reduced motion the field stands from
// its first frame.
#pragma once

#include <optional>
#include <string>

#include "CanvasPicture.h"
#include "LiveApplication.h"
#include "PlayButton.h"
#include "WakeTimer.h"
#include "WebPointer.h"

namespace velmira {

class TWebApplication final : public TLiveBackEnd {
 public:
  // The page's canvas, which `selector` names (a CSS selector), and its play button.
  explicit TWebApplication(const char* canvas_selector = "#velmira",
                           const char* button_selector = "#velmira-play")
      : selector_(canvas_selector), play_(button_selector, PlayPressed, this) {}

  // TLiveBackEnd: the page has the canvas; the form on it, heard and stepped from then on.
  TOutcome Connect() override;
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;

  // TLiveView. There is no wait: the browser dispatches, and steps the loop.
  TOutcome ShowCaption(const std::string& caption) override;
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;

 private:
  static void StepLoop(void* self);
  static void PlayPressed(void* self);
  void SetPaused(bool paused);

  const char* selector_;
  TLiveLoop* loop_ = nullptr;
  const TMainForm* form_ = nullptr;
  std::optional<TCanvasPicture> picture_;
  std::optional<TWebPointer> pointer_;
  TWakeTimer wake_{StepLoop, this};
  TPlayButton play_;
  bool paused_ = false;
  bool still_after_first_frame_ = false;
};

}  // namespace velmira
