// SPDX-License-Identifier: MIT
// QuitSignals.h: SIGINT and SIGTERM as a request to end, seen by the event loop and nowhere
// else: the handler only raises a flag.
#pragma once

#include <csignal>

namespace velmira {

class TQuitSignals {
 public:
  // Installs the handlers and blocks both signals, so that they arrive only where the loop
  // waits with Unblocked() (a ppoll), never between its check of Requested() and its sleep.
  static void InstallBlocked();
  // For a wait that cannot take a signal mask: the signals may arrive at any time again.
  static void Unblock();
  // Puts back the handlers and the mask from before InstallBlocked, so that nothing the
  // process starts later inherits them.
  static void Restore();
  // The signal mask to wait with: the one before InstallBlocked.
  static const sigset_t* Unblocked();
  static bool Requested();
  // Which of the two came first; 0 before either.
  static int Received();
};

}  // namespace velmira
