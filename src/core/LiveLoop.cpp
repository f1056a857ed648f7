// SPDX-License-Identifier: MIT
// LiveLoop.cpp: wait, tick, present; damage taken once, shown once, shown whole after a failure.
#include "LiveLoop.h"

#include <algorithm>
#include <cstdio>

namespace velmira {

bool TFrameDamage::Empty() const {
  return !everything_ && std::all_of(pixels_.begin(), pixels_.end(),
                                     [](const std::vector<TPixelPos>& p) { return p.empty(); });
}

void TFrameDamage::Take(const TForm& form, bool everything) {
  const auto images = form.Images();
  if (pixels_.size() != images.size()) {
    pixels_.resize(images.size());
    for (auto& p : pixels_) p.reserve(TBitmap::kDamageCapacity);
  }
  everything_ = everything;
  for (std::size_t i = 0; i < images.size(); ++i) {
    TBitmap* picture = images[i]->Picture();
    if (picture == nullptr) {
      pixels_[i].clear();
      continue;
    }
    if (picture->TakeDamage(pixels_[i])) everything_ = true;
  }
  if (everything_) {
    for (auto& p : pixels_) p.clear();
  }
}

void TLiveView::Report(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
}

TLiveLoop::TLiveLoop(TForm& form, TLiveView& view, const TLiveClock& clock)
    : form_(form), view_(view), clock_(clock) {}

void TLiveLoop::Start() {
  if (started_) return;
  started_ = true;
  schedule_.Start(form_.Timers(), clock_.Now());
  Present();
}

TResult<int> TLiveLoop::Run(TLiveWait& wait, std::optional<std::chrono::milliseconds> limit) {
  if (limit) end_ = clock_.Now() + *limit;
  Start();
  while (!quit_) {
    wait.WaitAndDispatch(WakeAt());
    if (quit_) break;
    Step();
    if (end_ && clock_.Now() >= *end_) break;
  }
  if (failed_) return TResult<int>::Failed(failure_);
  return exit_code_;
}

void TLiveLoop::Step() {
  // Without a tick, what events changed (an expose, say) is shown now; nothing costs nothing.
  if (!FireDueTimers()) Present();
}

void TLiveLoop::Quit(int code) {
  if (quit_) return;  // the first reason to end stands
  quit_ = true;
  exit_code_ = code;
}

bool TLiveLoop::FireDueTimers() {
  // Each timer due when the turn began ticks once, and its next deadline is the first after
  // that moment: a tick that falls due while handlers run comes on the next turn, after the
  // wait, and ticks a slow frame overran are dropped. However long the handlers take, the
  // loop goes back to its wait every turn, where a quit request and window events get in.
  const TClockTime turn = clock_.Now();
  bool ticked = false;
  while (!quit_) {
    TTimer* due = schedule_.TakeDue(turn);
    if (due == nullptr) break;
    due->Tick();
    Present();
    ticked = true;
  }
  return ticked;
}

void TLiveLoop::Present() {
  if (!caption_shown_ || form_.CaptionVersion() != shown_caption_) {
    caption_shown_ = true;
    shown_caption_ = form_.CaptionVersion();
    if (const TOutcome shown = view_.ShowCaption(form_.Caption()); !shown.IsOk()) {
      ReportOnce("cannot set the title", shown.Why());
    }
  }
  damage_.Take(form_, everything_);
  everything_ = false;
  if (damage_.Empty()) return;
  if (const TOutcome shown = view_.Present(form_, damage_); !shown.IsOk()) {
    // The pixels this frame changed were taken: only a whole picture can show them now.
    everything_ = true;
    ReportOnce("cannot show the window", shown.Why());
  }
}

void TLiveLoop::Fail(std::string why) {
  if (quit_) return;
  Quit(1);
  failed_ = true;
  failure_ = std::move(why);
}

void TLiveLoop::ReportOnce(std::string_view what, std::string_view reason) {
  if (!reported_.First(what)) return;
  std::string line = "velmira: ";
  line += what;
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  line += '\n';
  view_.Report(line);
}

}  // namespace velmira
