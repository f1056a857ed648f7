// SPDX-License-Identifier: MIT
// FdWait.cpp: ppoll with the mask from before the quit signals were blocked.
#include "FdWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "QuitSignals.h"

namespace velmira {

TFdWake WaitForFd(int fd, std::optional<TClockTime> until) {
  if (TQuitSignals::Requested()) return TFdWake::Signal;
  timespec limit{};
  if (until) {
    const auto left = *until - std::chrono::steady_clock::now();
    if (left <= TClockTime::duration::zero()) return TFdWake::Deadline;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    limit.tv_sec = static_cast<std::time_t>(seconds.count());
    limit.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
  }
  pollfd connection{fd, POLLIN, 0};
  const int ready = ::ppoll(&connection, 1, until ? &limit : nullptr, TQuitSignals::Unblocked());
  if (ready == 0) return TFdWake::Deadline;
  if (ready < 0)
    return errno == EINTR && TQuitSignals::Requested() ? TFdWake::Signal : TFdWake::Deadline;
  return TFdWake::Input;
}

}  // namespace velmira
