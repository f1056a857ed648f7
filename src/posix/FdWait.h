// SPDX-License-Identifier: MIT
// FdWait.h: the one sleep of the POSIX back ends: a ppoll on the window system's descriptor
// until a deadline, with SIGINT and SIGTERM let in only for its duration.
#pragma once

#include <optional>

#include "TimerSchedule.h"

namespace velmira {

enum class TFdWake {
  Deadline,  // `until` came (or had passed already)
  Input,     // the descriptor is readable, hung up or failed: reading it tells which
  Signal,    // SIGINT or SIGTERM arrived
};

// `until` empty: no deadline. The signals must be blocked (TQuitSignals::InstallBlocked).
TFdWake WaitForFd(int fd, std::optional<TClockTime> until);

}  // namespace velmira
