// SPDX-License-Identifier: MIT
// TimerSchedule.cpp: absolute deadlines, dropping overrun ticks.
#include "TimerSchedule.h"

#include <algorithm>

namespace velmira {

namespace {
std::chrono::milliseconds PeriodOf(const TTimer& timer) {
  return std::chrono::milliseconds{timer.Interval};
}
}  // namespace

void TTimerSchedule::Start(std::span<TTimer* const> timers, TClockTime now) {
  entries_.clear();
  // `now` is kept as the origin from which Delivered counts later deadlines, and the entries keep
  // the span's order, which settles ties in Next.
  for (TTimer* timer : timers) entries_.push_back({timer, now, now + PeriodOf(*timer)});
}

std::optional<TTimerSchedule::Due> TTimerSchedule::Next() const {
  const Entry* next = nullptr;
  for (const Entry& e : entries_) {
    if (!e.timer->Enabled || e.timer->Interval == 0) continue;
    // The strict comparison leaves a tie with the earlier entry.
    if (next == nullptr || e.due < next->due) next = &e;
  }
  if (next == nullptr) return std::nullopt;
  return Due{next->timer, next->due};
}

void TTimerSchedule::Delivered(const TTimer* timer, TClockTime now) {
  for (Entry& e : entries_) {
    // An interval of 0 is passed over, as the division below cannot take it.
    if (e.timer != timer || e.timer->Interval == 0) continue;
    const auto period = std::chrono::duration_cast<TClockTime::duration>(PeriodOf(*e.timer));
    const auto elapsed = now > e.origin ? now - e.origin : TClockTime::duration::zero();
    // Counted from the origin with the interval as it stands now, so a changed interval takes
    // effect here. With a period of 50 ms, a tick delivered 120 ms after the origin gives 120 / 50
    // + 1 = 3 periods, so 150; one delivered at exactly 100 also gives 150.
    e.due = e.origin + (elapsed / period + 1) * period;
  }
}

std::optional<TClockTime> TTimerSchedule::DueAt(const TTimer& timer) const {
  if (!timer.Enabled || timer.Interval == 0) return std::nullopt;
  for (const Entry& e : entries_) {
    if (e.timer == &timer) return e.due;
  }
  return std::nullopt;
}

TTimer* TTimerSchedule::TakeDue(TClockTime now) {
  const auto next = Next();
  if (!next || next->At > now) return nullptr;
  Delivered(next->Timer, now);
  return next->Timer;
}

std::optional<TClockTime> TTimerSchedule::WakeAt(std::optional<TClockTime> limit) const {
  const auto next = Next();
  if (!next) return limit;
  return limit ? std::min(*limit, next->At) : next->At;
}

}  // namespace velmira
