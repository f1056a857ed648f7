// SPDX-License-Identifier: MIT
// TimerSchedule.cpp: absolute deadlines, dropping overrun ticks.
#include "TimerSchedule.h"

namespace velmira {

namespace {
constexpr std::uint64_t kMicrosecondsPerMs = 1000;
}

void TTimerSchedule::Start(std::span<TTimer* const> timers, std::uint64_t now) {
  entries_.clear();
  for (TTimer* timer : timers) {
    entries_.push_back({timer, now, now + timer->Interval * kMicrosecondsPerMs});
  }
}

std::optional<TTimerSchedule::Due> TTimerSchedule::Next() const {
  const Entry* next = nullptr;
  for (const Entry& e : entries_) {
    if (!e.timer->Enabled || e.timer->Interval == 0) continue;
    if (next == nullptr || e.due < next->due) next = &e;
  }
  if (next == nullptr) return std::nullopt;
  return Due{next->timer, next->due};
}

void TTimerSchedule::Delivered(const TTimer* timer, std::uint64_t now) {
  for (Entry& e : entries_) {
    if (e.timer != timer || e.timer->Interval == 0) continue;
    const std::uint64_t period = e.timer->Interval * kMicrosecondsPerMs;
    const std::uint64_t elapsed = now > e.origin ? now - e.origin : 0;
    e.due = e.origin + (elapsed / period + 1) * period;
  }
}

}  // namespace velmira
