// SPDX-License-Identifier: MIT
// WebApplication.cpp: the form, its canvas and listeners, and a step at each wake.
#include "WebApplication.h"

#include "UserLocale.h"

namespace velmira {

TWebApplication::TWebApplication(const char* canvas_selector)
    : selector_(canvas_selector), run_time_{clock_, TRandom{}, UserNumberFormat()} {}

bool TWebApplication::Start() {
  form_ = std::make_unique<TMainForm>(run_time_);
  window_ = std::make_unique<TWebWindow>(*form_, selector_);
  if (!window_->Open()) {
    error_ = window_->FailureText();
    return false;
  }
  loop_ = std::make_unique<TLiveLoop>(*form_, *window_);
  mouse_ = std::make_unique<TWebMouse>(*form_, selector_, StepLoop, this);
  if (!mouse_->Listen()) {
    error_ = "the page does not tell of the mouse";
    return false;
  }
  loop_->Start();
  wake_.WakeAt(loop_->WakeAt());
  return true;
}

void TWebApplication::StepLoop(void* self) {
  auto* application = static_cast<TWebApplication*>(self);
  application->loop_->Step();
  application->wake_.WakeAt(application->loop_->WakeAt());
}

}  // namespace velmira
