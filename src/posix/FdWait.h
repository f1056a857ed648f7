// SPDX-License-Identifier: MIT
// FdWait.h: the one sleep of the POSIX programs: a ppoll on one descriptor (a window system's
// connection to read, a file to write) until a deadline, with SIGINT and SIGTERM let in only
// for its duration.
#pragma once

#include <optional>

#include "TimerSchedule.h"

namespace velmira {

enum class TFdWake {
  Deadline,  // `until` came (or had passed already)
  Ready,     // the descriptor is ready, hung up or failed: using it tells which
  Signal,    // SIGINT or SIGTERM arrived (or had already; to write, even blocked outside a wait)
};

enum class TFdReady { Readable, Writable };

// `until` empty: no deadline. The signals must be blocked (TQuitSignals::InstallBlocked).
TFdWake WaitForFd(int fd, std::optional<TClockTime> until, TFdReady ready = TFdReady::Readable);

}  // namespace velmira
