// SPDX-License-Identifier: MIT
// LiveClock.h: where a live program's time comes from: a steady clock for its timers'
// deadlines, and the UTC time of day that seeds the field's generator. The system's by
// default; a simulated one for the program that draws offscreen, and for tests.
#pragma once

#include "RunTime.h"
#include "TimerSchedule.h"

namespace velmira {

class TLiveClock : public TClock {
 public:
  // The steady time the timers' deadlines are on.
  virtual TClockTime Now() const = 0;
  // Time passes only when the loop's wait moves it on, never while a handler runs.
  virtual bool Simulated() const { return false; }
};

// steady_clock, and the system's time of day.
class TSystemLiveClock final : public TLiveClock {
 public:
  TClockTime Now() const override { return std::chrono::steady_clock::now(); }
  std::uint32_t TimeOfDayUtcMs() const override { return time_of_day_.TimeOfDayUtcMs(); }

 private:
  TSystemClock time_of_day_;
};

}  // namespace velmira
