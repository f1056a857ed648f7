// SPDX-License-Identifier: MIT
// TimerSchedule.h: when each of a form's timers falls due. Deadlines are absolute (start + k ×
// interval), so the rate does not drift with the time handlers take, and a tick that comes
// late is delivered once: the ticks it overran are dropped, never made up in a burst.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "Components.h"

namespace velmira {

// The one clock of the back ends: steady time. The live ones read std::chrono::steady_clock;
// the offscreen one counts simulated time from the clock's epoch.
using TClockTime = std::chrono::steady_clock::time_point;

class TTimerSchedule {
 public:
  struct Due {
    TTimer* Timer = nullptr;
    TClockTime At;
  };

  // Each timer first falls due one interval after `now`.
  void Start(std::span<TTimer* const> timers, TClockTime now);
  // The enabled timer due first; of timers due at the same moment, the one created first.
  std::optional<Due> Next() const;
  // `timer`'s tick was delivered at `now`: it next falls due at its first deadline after now.
  void Delivered(const TTimer* timer, TClockTime now);
  // When `timer` falls due next; none while it is disabled, of interval 0, or not scheduled.
  std::optional<TClockTime> DueAt(const TTimer& timer) const;

  // What a live loop asks. The timer due by `now`, marked delivered at `now`, for the caller
  // to tick; null when none is due. A timer that fell due meanwhile comes on the next call.
  TTimer* TakeDue(TClockTime now);
  // When the loop wakes: the first deadline, or `limit` if it comes first; none when there is
  // neither, and only events can wake it.
  std::optional<TClockTime> WakeAt(std::optional<TClockTime> limit) const;

 private:
  struct Entry {
    TTimer* timer = nullptr;
    TClockTime origin;
    TClockTime due;
  };
  std::vector<Entry> entries_;
};

}  // namespace velmira
