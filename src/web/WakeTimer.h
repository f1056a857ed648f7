// SPDX-License-Identifier: MIT
// WakeTimer.h: the one timeout that wakes a page's live loop at an absolute moment of the steady
// clock (performance.now() in a browser), through the browser's setTimeout.
#pragma once

#include <optional>

#include "TimerSchedule.h"

namespace velmira {

class TWakeTimer {
 public:
  using TCallback = void (*)(void* context);

  TWakeTimer(TCallback callback, void* context) : callback_(callback), context_(context) {}
  ~TWakeTimer();
  TWakeTimer(const TWakeTimer&) = delete;
  TWakeTimer& operator=(const TWakeTimer&) = delete;
  TWakeTimer(TWakeTimer&&) = delete;
  TWakeTimer& operator=(TWakeTimer&&) = delete;

  // Calls back once at `at` or soon after (none: never); a timeout already set for that very
  // moment stays, any other is cleared.
  void WakeAt(std::optional<TClockTime> at);

 private:
  static void Fire(void* self);
  void Clear();

  TCallback callback_;
  void* context_;
  long id_ = 0;
  std::optional<TClockTime> at_;
};

}  // namespace velmira
