// SPDX-License-Identifier: MIT
// TimerSchedule.h: when each of a form's timers falls due. Deadlines are absolute (start + k ×
// interval), so the rate does not drift with the time handlers take, and a tick that comes
// late is delivered once: the ticks it overran are dropped, never made up in a burst.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Components.h"

namespace velmira {

class TTimerSchedule {
 public:
  struct Due {
    TTimer* Timer;
    std::uint64_t At;  // microseconds on the back end's steady clock
  };

  // Each timer first falls due one interval after `now`.
  void Start(std::span<TTimer* const> timers, std::uint64_t now);
  // The enabled timer due first; of timers due at the same moment, the one created first.
  std::optional<Due> Next() const;
  // `timer`'s tick was delivered at `now`: it next falls due at its first deadline after now.
  void Delivered(const TTimer* timer, std::uint64_t now);

 private:
  struct Entry {
    TTimer* timer;
    std::uint64_t origin;
    std::uint64_t due;
  };
  std::vector<Entry> entries_;
};

}  // namespace velmira
