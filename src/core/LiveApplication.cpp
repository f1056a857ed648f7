// SPDX-License-Identifier: MIT
// LiveApplication.cpp: connect, make the form, show it, run the loop; every failure a value.
#include "LiveApplication.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmira {

namespace {
// The test hook's delay: a whole number of milliseconds, up to a minute; anything else is none.
std::chrono::milliseconds FrameDelayOf(const char* text) {
  if (text == nullptr) return {};
  const char* end = text + std::strlen(text);
  int ms = 0;
  const auto [stop, error] = std::from_chars(text, end, ms);
  if (error != std::errc{} || stop != end || ms <= 0 || ms > 60'000) return {};
  return std::chrono::milliseconds{ms};
}
}  // namespace

TLiveApplication::TLiveApplication(TLiveBackEnd& back_end, TNumberFormat number_format)
    : back_end_(back_end),
      frame_delay_(FrameDelayOf(std::getenv("VELMIRA_TEST_FRAME_DELAY_MS"))),
      run_time_{back_end.Clock(), TRandom{}, number_format} {}

TLiveApplication::~TLiveApplication() = default;

TEnding TLiveApplication::Open() {
  if (open_) return {};
  if (TOutcome connected = back_end_.Connect(); !connected.IsOk()) {
    return {.Unreachable = true, .Code = 1, .Failure = connected.Why()};
  }
  form_ = std::make_unique<TMainForm>(run_time_);
  // The test hook: the frame step, then busy until the delay has passed on the loop's clock;
  // none on a simulated clock, on which no time passes while a frame runs.
  if (frame_delay_.count() > 0 && !back_end_.Clock().Simulated()) {
    form_->RenderTimer.OnTimer = [frame = std::move(form_->RenderTimer.OnTimer),
                                  &clock = back_end_.Clock(), delay = frame_delay_] {
      frame();
      const TClockTime until = clock.Now() + delay;
      while (clock.Now() < until) {
      }
    };
  }
  loop_ = std::make_unique<TLiveLoop>(*form_, back_end_, back_end_.Clock());
  if (TOutcome shown = back_end_.Show(*form_, *loop_); !shown.IsOk()) {
    return {.Code = 1, .Failure = shown.Why()};
  }
  run_time_.Random.SeedMix = SeedMixOf(back_end_.SeedSalt());
  open_ = true;
  return {};
}

TEnding TLiveApplication::Run(TLiveWait& wait, std::optional<std::chrono::milliseconds> limit) {
  if (TEnding opened = Open(); !open_) return opened;
  const TResult<int> ran = loop_->Run(wait, limit);
  if (!ran.IsOk()) return {.Code = 1, .Failure = ran.Why()};
  return {.Code = ran.Value(), .Failure = {}};
}

TEnding TLiveApplication::Start() {
  if (TEnding opened = Open(); !open_) return opened;
  loop_->Start();
  return {};
}

}  // namespace velmira
