// SPDX-License-Identifier: MIT
// OffscreenApplication.cpp: the simulated clock's timer schedule and mouse delivery.
#include "OffscreenApplication.h"

#include <algorithm>

namespace velmira {

TOffscreenApplication::TOffscreenApplication(std::uint32_t start_time_of_day_ms,
                                             TNumberFormat number_format)
    : clock_(start_time_of_day_ms), run_time_{clock_, TRandom{}, number_format} {}

namespace {
// Simulated milliseconds as the schedule's time, and back.
TClockTime At(std::uint64_t ms) {
  return TClockTime{} + std::chrono::milliseconds{static_cast<std::int64_t>(ms)};
}
std::uint64_t Ms(TClockTime at) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}
}  // namespace

TMainForm& TOffscreenApplication::CreateMainForm() {
  form_ = std::make_unique<TMainForm>(run_time_);
  schedule_.Start(form_->Timers(), At(clock_.Now()));
  return *form_;
}

// Handlers take no simulated time, so no tick is ever overrun here.
void TOffscreenApplication::Fire(const TTimerSchedule::Due& next) {
  clock_.Set(std::max(clock_.Now(), Ms(next.At)));
  schedule_.Delivered(next.Timer, next.At);
  next.Timer->Tick();
}

void TOffscreenApplication::RunUntil(std::uint64_t time) {
  for (auto next = schedule_.Next(); next && next->At <= At(time); next = schedule_.Next()) {
    Fire(*next);
  }
  clock_.Set(std::max(clock_.Now(), time));
}

void TOffscreenApplication::RunUntilNextTick(const TTimer& timer) {
  // A handler may disable `timer`, or every timer, on the way.
  while (timer.Enabled && timer.Interval != 0) {
    const auto next = schedule_.Next();
    if (!next) return;
    Fire(*next);
    if (next->Timer == &timer) return;
  }
}

void TOffscreenApplication::MouseDown(TMouseButton button, int client_x, int client_y) {
  form_->MouseDown(button, client_x, client_y);
}

void TOffscreenApplication::MouseUp(TMouseButton button, int client_x, int client_y) {
  form_->MouseUp(button, client_x, client_y);
}

}  // namespace velmira
