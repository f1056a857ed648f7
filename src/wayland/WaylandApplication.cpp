// SPDX-License-Identifier: MIT
// WaylandApplication.cpp: what the live loop asks of a window, on Wayland.
#include "WaylandApplication.h"

#include "QuitSignals.h"
#include "UserLocale.h"

namespace velmira {

TWaylandApplication::TWaylandApplication() : run_time_{clock_, TRandom{}, UserNumberFormat()} {}

// The members go in reverse: the pointer, the buffers, the window, the form, the connection.
TWaylandApplication::~TWaylandApplication() = default;

bool TWaylandApplication::Open(std::string& error) {
  return connection_.Open(error);
}

bool TWaylandApplication::CreateMainForm(std::string& error) {
  if ((TQuitSignals::Received() != 0)) return true;  // Run ends at once
  form_ = std::make_unique<TMainForm>(run_time_);
  if (!window_.Create(connection_, *form_, error) ||
      !buffers_.Create(connection_.Shm(), *form_, error)) {
    return false;
  }
  pointer_.emplace(*form_);
  FollowSeat();
  // libdecor finds its plugin and the compositor's shell in this round.
  connection_.Roundtrip();
  error = Fatal();
  return error.empty();
}

int TWaylandApplication::Run(std::optional<std::chrono::milliseconds> limit) {
  if (form_ == nullptr) return 0;  // SIGINT or SIGTERM came while it started
  TLiveLoop loop{*form_, *this};
  loop_ = &loop;
  const int code = loop.Run(limit);
  loop_ = nullptr;
  return code;
}

void TWaylandApplication::FollowSeat() {
  // A seat may come at any time, and none may be there at all.
  if (connection_.Seat() != nullptr && !pointer_->Attached()) {
    pointer_->Attach(connection_.Seat(), connection_.Compositor(), connection_.Shm(),
                     window_.Surface());
  }
}

std::string TWaylandApplication::Fatal() const {
  std::string fatal = connection_.Failure();
  if (fatal.empty()) fatal = window_.Failure();
  return fatal;
}

void TWaylandApplication::WaitAndDispatch(std::optional<TClockTime> until) {
  const auto wake = connection_.WaitAndDispatch(until);
  if (const std::string fatal = Fatal(); !fatal.empty()) {
    Report("velmira: " + fatal + "\n");
    loop_->Quit(1);
    return;
  }
  if (wake == TWaylandConnection::TWake::Signal || window_.TakeCloseRequest()) {
    loop_->Quit(0);
    return;
  }
  if (connection_.SeatRemoved()) {
    pointer_->Detach();
    connection_.DropSeat();
  }
  FollowSeat();
  // What waited for the first configure, or for a buffer the compositor held.
  if (window_.Configured()) buffers_.Show(*form_, window_.Surface());
}

bool TWaylandApplication::ShowCaption(const std::string& caption) {
  window_.SetTitle(caption);
  return true;
}

bool TWaylandApplication::Present(const TForm& form, const TFrameDamage& damage) {
  buffers_.Note(form, damage);
  // Before the first configure, or while the compositor holds every buffer, it waits: the
  // next wake shows it. A lost connection is the wait's to report.
  if (window_.Configured()) buffers_.Show(form, window_.Surface());
  return true;
}

std::string TWaylandApplication::FailureText() const {
  return Fatal();
}

}  // namespace velmira
