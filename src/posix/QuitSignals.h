// SPDX-License-Identifier: MIT
// QuitSignals.h: SIGINT and SIGTERM as a request to end. They are blocked from main's first
// line on and let in only where the program waits (a ppoll with Unblocked()), where the wait
// sees the flag; or inside a TLetSignalsIn section around a call that may block for good
// elsewhere (a server that stopped, a pipe nobody reads), where one ends the process at once,
// as the program chose with InstallBlocked. So a signal ends the program within a frame,
// wherever it blocks.
#pragma once

#include <csignal>

namespace velmira {

// How a signal that comes inside a TLetSignalsIn section ends the process.
enum class TSignalEnding {
  ExitZero,  // the windowed program: code 0, as when the loop sees the signal
  Raise,     // a screen saver's hack: by the signal itself, so the daemon sees it stopped
};

class TQuitSignals {
 public:
  // Installs the handlers and blocks both signals. Called again, it only changes `ending`.
  static void InstallBlocked(TSignalEnding ending = TSignalEnding::ExitZero);
  // Puts back the handlers and the mask from before InstallBlocked, so that nothing the
  // process starts later inherits them.
  static void Restore();
  // The signal mask to wait with: the one before InstallBlocked.
  static const sigset_t* Unblocked();
  // The signal that came (the last, if both did); 0 before either. Read by the waits.
  static int Received();
  // Received(), counting one that came while blocked outside a wait and waits to be let in
  // (which a wait whose descriptor was ready at once would leave there): for the waits, and for
  // a program that must know before a step it cannot take back.
  static int TakePending();
  // After Restore: ends the process by the signal that came, if one did, as it would have
  // ended without our handler (a screen saver's end, so the daemon sees a hack it stopped).
  static void RaiseReceived();
};

// While it lives, SIGINT and SIGTERM are let in, and one that comes ends the process at once
// as InstallBlocked was told (nothing is left to clean up that the system does not).
class TLetSignalsIn {
 public:
  TLetSignalsIn();
  ~TLetSignalsIn();
  TLetSignalsIn(const TLetSignalsIn&) = delete;
  TLetSignalsIn& operator=(const TLetSignalsIn&) = delete;
  TLetSignalsIn(TLetSignalsIn&&) = delete;
  TLetSignalsIn& operator=(TLetSignalsIn&&) = delete;
};

}  // namespace velmira
