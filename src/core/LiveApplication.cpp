// SPDX-License-Identifier: MIT
// LiveApplication.cpp: connect, make the form, show it, run the loop; every failure a value.
#include "LiveApplication.h"

namespace velmira {

TLiveApplication::TLiveApplication(TLiveBackEnd& back_end, TNumberFormat number_format,
                                   TLiveLoop::TNow now)
    : back_end_(back_end), now_(now), run_time_{clock_, TRandom{}, number_format} {}

TLiveApplication::~TLiveApplication() = default;

TEnding TLiveApplication::Open() {
  if (open_) return {};
  if (TOutcome connected = back_end_.Connect(); !connected.IsOk()) {
    return {.Unreachable = true, .Code = 1, .Failure = connected.Why()};
  }
  form_ = std::make_unique<TMainForm>(run_time_);
  loop_ = std::make_unique<TLiveLoop>(*form_, back_end_, now_);
  if (TOutcome shown = back_end_.Show(*form_, *loop_); !shown.IsOk()) {
    return {.Code = 1, .Failure = shown.Why()};
  }
  run_time_.Random.SeedMix = SeedMixOf(back_end_.SeedSalt());
  open_ = true;
  return {};
}

TEnding TLiveApplication::Run(std::optional<std::chrono::milliseconds> limit) {
  if (TEnding opened = Open(); !open_) return opened;
  const int code = loop_->Run(limit);
  return {.Code = code, .Failure = loop_->Failure()};
}

TEnding TLiveApplication::Start() {
  if (TEnding opened = Open(); !open_) return opened;
  loop_->Start();
  return {};
}

}  // namespace velmira
