// SPDX-License-Identifier: MIT
// OffscreenApplication.h: runs a form with no window: its bitmap stays in memory and its
// timers fire on a simulated clock that advances only when told to.
#pragma once

#include <cstdint>
#include <memory>

#include "Components.h"
#include "MainForm_unit.h"
#include "RunTime.h"
#include "TimerSchedule.h"

namespace velmira {

// Simulated time: milliseconds since the application started, and the UTC time of day then.
class TSimulatedClock final : public TClock {
 public:
  explicit TSimulatedClock(std::uint32_t start_time_of_day_ms) : start_(start_time_of_day_ms) {}

  std::uint64_t Now() const { return now_; }
  void Set(std::uint64_t now) { now_ = now; }
  // Sets the clock so that it reads `time_of_day_ms` at the simulated time `at`.
  void SetTimeOfDayAt(std::uint64_t at, std::uint32_t time_of_day_ms) {
    start_ = (time_of_day_ms + kMsPerDay - at % kMsPerDay) % kMsPerDay;
  }
  std::uint32_t TimeOfDayUtcMs() const override {
    return static_cast<std::uint32_t>((start_ + now_) % kMsPerDay);
  }

 private:
  std::uint64_t start_;
  std::uint64_t now_ = 0;
};

class TOffscreenApplication {
 public:
  explicit TOffscreenApplication(std::uint32_t start_time_of_day_ms,
                                 TNumberFormat number_format = TNumberFormat{});

  // Creates the main window; it lives as long as the application.
  TMainForm& CreateMainForm();
  TMainForm& MainForm() { return *form_; }
  TSimulatedClock& Clock() { return clock_; }

  // Advances the clock to `time`, firing every timer tick that falls due on the way in time
  // order; ticks due at the same moment fire in the order the timers were created.
  void RunUntil(std::uint64_t time);
  // Runs until the next tick of `timer` has fired, or until it is disabled.
  void RunUntilNextTick(const TTimer& timer);

  // Mouse events at a point of the window's client area. A press on an image captures the
  // mouse for it, so the matching release reaches it wherever it happens.
  void MouseDown(TMouseButton button, int client_x, int client_y);
  void MouseUp(TMouseButton button, int client_x, int client_y);

 private:
  void Fire(const TTimerSchedule::Due& next);

  TSimulatedClock clock_;
  TRunTime run_time_;
  std::unique_ptr<TMainForm> form_;
  TTimerSchedule schedule_;
};

}  // namespace velmira
