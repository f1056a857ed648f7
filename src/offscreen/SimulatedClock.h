// SPDX-License-Identifier: MIT
// SimulatedClock.h: time that passes only when told to: milliseconds since the program
// started, and the UTC time of day they correspond to.
#pragma once

#include <chrono>
#include <cstdint>

#include "LiveClock.h"
#include "RunTime.h"

namespace velmira {

class TSimulatedClock final : public TLiveClock {
 public:
  explicit TSimulatedClock(std::uint32_t start_time_of_day_ms) : start_(start_time_of_day_ms) {}

  // The steady time: the clock's epoch plus the simulated milliseconds.
  TClockTime Now() const override { return At(now_); }
  bool Simulated() const override { return true; }
  std::uint32_t TimeOfDayUtcMs() const override {
    return static_cast<std::uint32_t>((start_ + now_) % kMsPerDay);
  }

  // Simulated milliseconds since the start.
  std::uint64_t Ms() const { return now_; }
  // Moves the clock on to `at`; never back.
  void AdvanceTo(TClockTime at) {
    if (at > Now()) now_ = MsOf(at);
  }
  // Sets the clock so that it reads `time_of_day_ms` at the simulated time `at`.
  void SetTimeOfDayAt(std::uint64_t at, std::uint32_t time_of_day_ms) {
    start_ = (time_of_day_ms + kMsPerDay - at % kMsPerDay) % kMsPerDay;
  }

  static TClockTime At(std::uint64_t ms) {
    return TClockTime{} + std::chrono::milliseconds{static_cast<std::int64_t>(ms)};
  }
  static std::uint64_t MsOf(TClockTime at) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
  }

 private:
  std::uint64_t start_;
  std::uint64_t now_ = 0;
};

}  // namespace velmira
