// SPDX-License-Identifier: MIT
// WaitableTimer.h: a kernel timer that the message loop waits on with its messages, set to the
// next deadline of the form's timers. High-resolution where Windows has such timers (Windows 10
// 1803 and later), so a deadline is met to well under a millisecond, not in 15.6 ms steps.
#pragma once

#include <windows.h>

#include <chrono>

#include "Outcome.h"

namespace velmira {

class TWaitableTimer {
 public:
  // A failure when Windows made no timer.
  static TResult<TWaitableTimer> Create();
  ~TWaitableTimer();
  TWaitableTimer(TWaitableTimer&& other) noexcept;
  TWaitableTimer& operator=(TWaitableTimer&& other) noexcept;
  TWaitableTimer(const TWaitableTimer&) = delete;
  TWaitableTimer& operator=(const TWaitableTimer&) = delete;

  HANDLE Handle() const { return handle_; }
  // Signals once, `delay` from now; a failure if Windows refused.
  TOutcome SetIn(std::chrono::nanoseconds delay);

 private:
  explicit TWaitableTimer(HANDLE handle) : handle_(handle) {}

  HANDLE handle_ = nullptr;
};

}  // namespace velmira
