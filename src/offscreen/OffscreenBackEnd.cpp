// SPDX-License-Identifier: MIT
// OffscreenBackEnd.cpp: a wait that is a jump of the clock, and a view that is the caller's.
#include "OffscreenBackEnd.h"

namespace velmira {

TOffscreenBackEnd::TOffscreenBackEnd(std::uint32_t start_time_of_day_ms)
    : clock_(start_time_of_day_ms) {}

TOutcome TOffscreenBackEnd::Show(TMainForm& /*form*/, TLiveLoop& loop) {
  loop_ = &loop;
  return TOutcome::Ok();
}

void TOffscreenBackEnd::WaitAndDispatch(std::optional<TClockTime> until) {
  if (!until) {
    if (loop_ != nullptr) loop_->Quit(0);
    return;
  }
  clock_.AdvanceTo(*until);
}

TOutcome TOffscreenBackEnd::ShowCaption(const std::string& caption) {
  return screen_ != nullptr ? screen_->ShowCaption(caption) : TOutcome::Ok();
}

TOutcome TOffscreenBackEnd::Present(const TForm& form, const TFrameDamage& damage) {
  return screen_ != nullptr ? screen_->Present(form, damage) : TOutcome::Ok();
}

void TOffscreenBackEnd::Report(std::string_view line) {
  if (screen_ != nullptr) screen_->Report(line);
}

}  // namespace velmira
