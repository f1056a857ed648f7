// SPDX-License-Identifier: MIT
// WaitableTimer.cpp: CreateWaitableTimerExW, high-resolution first, and relative due times.
#include "WaitableTimer.h"

namespace velmira {

namespace {
// Not in every SDK's headers yet.
constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
}  // namespace

TWaitableTimer::TWaitableTimer() {
  handle_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  // Older Windows refuses the flag: an ordinary timer then.
  if (handle_ == nullptr) handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

TWaitableTimer::~TWaitableTimer() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool TWaitableTimer::SetIn(std::chrono::nanoseconds delay) {
  // A negative due time is relative, in 100 ns units: the steady clock decides the deadline,
  // so changes of the wall clock do not move it.
  const auto units = std::chrono::ceil<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(
      std::max(delay, std::chrono::nanoseconds{100}));
  LARGE_INTEGER due{};
  due.QuadPart = -units.count();
  return SetWaitableTimerEx(handle_, &due, 0, nullptr, nullptr, nullptr, 0) != FALSE;
}

}  // namespace velmira
