// SPDX-License-Identifier: MIT
// WebApplication.h: the program in a page. It makes the main form and its canvas, and then
// returns to the browser, whose loop calls back: at each deadline of the form's timers (one
// timeout, set again after every step) and at each mouse event, the live loop takes a step.
#pragma once

#include <memory>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "RunTime.h"
#include "WakeTimer.h"
#include "WebMouse.h"
#include "WebWindow.h"

namespace velmira {

class TWebApplication {
 public:
  // The page's canvas, which `selector` names (a CSS selector).
  explicit TWebApplication(const char* canvas_selector = "#velmira");

  // Creates the main form on the canvas and starts it; false, with Error(), when the page has
  // no canvas or refuses to tell of the mouse. It runs as long as the page.
  bool Start();
  const std::string& Error() const { return error_; }

 private:
  static void StepLoop(void* self);

  const char* selector_;
  TSystemClock clock_;
  TRunTime run_time_;
  std::string error_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TWebWindow> window_;
  std::unique_ptr<TLiveLoop> loop_;
  std::unique_ptr<TWebMouse> mouse_;
  TWakeTimer wake_{StepLoop, this};
};

}  // namespace velmira
