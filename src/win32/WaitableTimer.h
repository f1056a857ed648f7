// SPDX-License-Identifier: MIT
// WaitableTimer.h: a kernel timer that the message loop waits on with its messages, set to the
// next deadline of the form's timers. High-resolution where Windows has such timers (Windows 10
// 1803 and later), so a deadline is met to well under a millisecond, not in 15.6 ms steps.
#pragma once

#include <windows.h>

#include <chrono>

namespace velmira {

class TWaitableTimer {
 public:
  TWaitableTimer();
  ~TWaitableTimer();
  TWaitableTimer(const TWaitableTimer&) = delete;
  TWaitableTimer& operator=(const TWaitableTimer&) = delete;
  TWaitableTimer(TWaitableTimer&&) = delete;
  TWaitableTimer& operator=(TWaitableTimer&&) = delete;

  // False when no timer could be made.
  bool Valid() const { return handle_ != nullptr; }
  HANDLE Handle() const { return handle_; }
  // Signals once, `delay` from now; false if Windows refused.
  bool SetIn(std::chrono::nanoseconds delay);

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace velmira
