// SPDX-License-Identifier: MIT
// WebApplication.cpp: the canvas found, fitted and listened to; a step at each wake, none while
// the field stands.
#include "WebApplication.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <chrono>

namespace velmira {

namespace {
constexpr const char* kNoCanvas = "the page has no canvas to draw on";
}  // namespace

TOutcome TWebApplication::Connect() {
  int width = 0;
  int height = 0;
  if (emscripten_get_canvas_element_size(selector_, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) {
    return TOutcome::Failed(kNoCanvas);
  }
  return TOutcome::Ok();
}

TOutcome TWebApplication::Show(TMainForm& form, TLiveLoop& loop) {
  loop_ = &loop;
  form_ = &form;
  picture_.emplace(form, selector_);
  const auto refitted = [](void* self) {
    static_cast<TWebApplication*>(self)->loop_->Repaint();
    StepLoop(self);
  };
  if (!picture_->Open(refitted, this)) return TOutcome::Failed(kNoCanvas);
  pointer_.emplace(form, *picture_, selector_, StepLoop, this);
  if (!pointer_->Listen()) return TOutcome::Failed("the page does not tell of the pointer");
  // A page without the button plays on.
  if (play_.Listen() && TPlayButton::MotionReduced()) {
    still_after_first_frame_ = true;
    play_.Show(true);
  }
  // The first step comes once the program has started the loop and handed the page back to the
  // browser; each step sets the wake for the next.
  wake_.WakeAt(std::chrono::steady_clock::now());
  return TOutcome::Ok();
}

TOutcome TWebApplication::ShowCaption(const std::string& caption) {
  emscripten_set_window_title(caption.c_str());
  return TOutcome::Ok();
}

TOutcome TWebApplication::Present(const TForm& /*form*/, const TFrameDamage& damage) {
  if (picture_ && picture_->Show(damage)) return TOutcome::Ok();
  return TOutcome::Failed(kNoCanvas);
}

void TWebApplication::StepLoop(void* self) {
  auto* application = static_cast<TWebApplication*>(self);
  if (application->paused_) {
    // The timers stand: what an event or a new fit changed is shown, and nothing ticks.
    application->loop_->Present();
    return;
  }
  application->loop_->Step();
  if (application->still_after_first_frame_ && application->form_->PointCount > 0) {
    application->still_after_first_frame_ = false;
    application->SetPaused(true);
    return;
  }
  application->wake_.WakeAt(application->loop_->WakeAt());
}

void TWebApplication::PlayPressed(void* self) {
  auto* application = static_cast<TWebApplication*>(self);
  // Pressed before the first frame of a field that was to stand, it plays, as its label said.
  const bool paused = !application->still_after_first_frame_ && !application->paused_;
  application->still_after_first_frame_ = false;
  application->SetPaused(paused);
}

void TWebApplication::SetPaused(bool paused) {
  paused_ = paused;
  play_.Show(paused_);
  // Going again, the next step comes at once: each timer that fell due meanwhile ticks once,
  // and the next deadlines are the first on their grids after it.
  wake_.WakeAt(paused_ ? std::nullopt : std::optional{std::chrono::steady_clock::now()});
}

}  // namespace velmira
