// SPDX-License-Identifier: MIT
// QuitSignals.cpp: a flag raised from the signal handler.
#include "QuitSignals.h"

#include <pthread.h>

namespace velmira {

namespace {
volatile std::sig_atomic_t quit_requested = 0;  // the signal's number
sigset_t unblocked;
sigset_t before;
struct sigaction before_int {};
struct sigaction before_term {};
bool installed = false;

extern "C" void RequestQuit(int signal) {
  quit_requested = signal;
}

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void TQuitSignals::InstallBlocked() {
  if (installed) return;  // the mask from before the first call is the one to wait with
  struct sigaction action {};
  action.sa_handler = RequestQuit;
  sigemptyset(&action.sa_mask);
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

void TQuitSignals::Unblock() {
  const sigset_t quit = QuitSet();
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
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

bool TQuitSignals::Requested() {
  return quit_requested != 0;
}

int TQuitSignals::Received() {
  return quit_requested;
}

}  // namespace velmira
