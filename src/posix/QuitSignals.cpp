// SPDX-License-Identifier: MIT
// QuitSignals.cpp: a flag raised from the signal handler, or, inside a section that may block,
// the end of the process from the handler itself.
#include "QuitSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <ctime>

namespace velmira {

namespace {
volatile std::sig_atomic_t quit_requested = 0;  // the signal's number
volatile std::sig_atomic_t letting_in = 0;      // inside a TLetSignalsIn section
volatile std::sig_atomic_t end_by_raising = 0;  // TSignalEnding::Raise
sigset_t unblocked;
sigset_t before;
struct sigaction before_int {};
struct sigaction before_term {};
bool installed = false;

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

extern "C" void RequestQuit(int signal) {
  quit_requested = signal;
  if (letting_in == 0) return;
  // Only async-signal-safe calls from here on.
  if (end_by_raising != 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
  }
  _exit(0);
}
}  // namespace

void TQuitSignals::InstallBlocked(TSignalEnding ending) {
  end_by_raising = ending == TSignalEnding::Raise ? 1 : 0;
  if (installed) return;  // the mask from before the first call is the one to wait with
  struct sigaction action {};
  action.sa_handler = RequestQuit;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = 0;  // no SA_RESTART: a wait ends when a signal comes
  sigaction(SIGINT, &action, &before_int);
  sigaction(SIGTERM, &action, &before_term);
  const sigset_t quit = QuitSet();
  pthread_sigmask(SIG_BLOCK, &quit, &before);
  installed = true;
  unblocked = before;
  sigdelset(&unblocked, SIGINT);
  sigdelset(&unblocked, SIGTERM);
}

void TQuitSignals::Restore() {
  if (!installed) return;
  installed = false;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGINT, &before_int, nullptr);
  sigaction(SIGTERM, &before_term, nullptr);
}

const sigset_t* TQuitSignals::Unblocked() {
  return &unblocked;
}

int TQuitSignals::Received() {
  return quit_requested;
}

int TQuitSignals::TakePending() {
  if (quit_requested == 0 && installed) {
    sigset_t pending;
    if (sigpending(&pending) == 0 &&
        (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1)) {
      const sigset_t quit = QuitSet();
      const timespec now{};
      const int signal = sigtimedwait(&quit, nullptr, &now);
      if (signal > 0) quit_requested = signal;
    }
  }
  return quit_requested;
}

void TQuitSignals::RaiseReceived() {
  const int signal = quit_requested;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  std::raise(signal);
}

TLetSignalsIn::TLetSignalsIn() {
  letting_in = 1;
  const sigset_t quit = QuitSet();
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
}

TLetSignalsIn::~TLetSignalsIn() {
  const sigset_t quit = QuitSet();
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);
  letting_in = 0;
}

}  // namespace velmira
