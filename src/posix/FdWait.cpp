// SPDX-License-Identifier: MIT
// FdWait.cpp: ppoll with the mask from before the quit signals were blocked.
#include "FdWait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "QuitSignals.h"

namespace velmira {

TFdWake WaitForFd(int fd, std::optional<TClockTime> until, TFdReady ready) {
  if (TQuitSignals::Received() != 0) return TFdWake::Signal;
  timespec limit{};
  if (until) {
    const auto left = *until - std::chrono::steady_clock::now();
    if (left <= TClockTime::duration::zero()) return TFdWake::Deadline;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    limit.tv_sec = static_cast<std::time_t>(seconds.count());
    limit.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
  }
  pollfd watched{fd, static_cast<short>(ready == TFdReady::Readable ? POLLIN : POLLOUT), 0};
  const int count = ::ppoll(&watched, 1, until ? &limit : nullptr, TQuitSignals::Unblocked());
  if (count == 0) return TFdWake::Deadline;
  if (count < 0 && errno != EINTR) return TFdWake::Ready;  // using the descriptor tells why
  // A signal may have come while the descriptor was ready too: it waits, blocked, and is seen.
  if (TQuitSignals::Received() != 0) return TFdWake::Signal;
  return count > 0 ? TFdWake::Ready : TFdWake::Deadline;
}

}  // namespace velmira
