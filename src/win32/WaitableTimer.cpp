// SPDX-License-Identifier: MIT
// WaitableTimer.cpp: CreateWaitableTimerExW, high-resolution first, and relative due times.
#include "WaitableTimer.h"

#include <utility>

#include "Console.h"

namespace velmira {

namespace {
// Not in every SDK's headers yet.
constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
}  // namespace

TResult<TWaitableTimer> TWaitableTimer::Create() {
  HANDLE handle = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  // Older Windows refuses the flag: an ordinary timer then.
  if (handle == nullptr) handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (handle == nullptr) return SystemFailure("cannot make a timer");
  return TWaitableTimer{handle};
}

TWaitableTimer::~TWaitableTimer() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

TWaitableTimer::TWaitableTimer(TWaitableTimer&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

TWaitableTimer& TWaitableTimer::operator=(TWaitableTimer&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

TOutcome TWaitableTimer::SetIn(std::chrono::nanoseconds delay) {
  // A negative due time is relative, in 100 ns units: the steady clock decides the deadline,
  // so changes of the wall clock do not move it.
  const auto units = std::chrono::ceil<std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>>(
      std::max(delay, std::chrono::nanoseconds{100}));
  LARGE_INTEGER due{};
  due.QuadPart = -units.count();
  if (SetWaitableTimerEx(handle_, &due, 0, nullptr, nullptr, nullptr, 0) != FALSE) {
    return TOutcome::Ok();
  }
  return SystemFailure();
}

}  // namespace velmira
