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
  // One that came while blocked outside any wait is let in by ppoll only if it sleeps. A wait to
  // write takes it at once: the descriptor may never make it sleep (a file, a pipe with room),
  // and writing more is what the signal asks to stop. A wait to read lets what is there be read
  // first (the answer to a round trip the program is in the middle of), and sees it then.
  const int signal =
      ready == TFdReady::Writable ? TQuitSignals::TakePending() : TQuitSignals::Received();
  if (signal != 0) return TFdWake::Signal;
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
  if (count < 0) {
    return errno == EINTR && TQuitSignals::Received() != 0 ? TFdWake::Signal : TFdWake::Deadline;
  }
  return TFdWake::Ready;
}

}  // namespace velmira
