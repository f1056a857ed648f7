// SPDX-License-Identifier: MIT
// WaylandApplication.h: the live back end on Wayland: the form in a toplevel of its client
// area's size, shown from shared-memory buffers, its mouse from the seat's pointer, its timers
// and events on one thread that sleeps in one ppoll on the display between them. The shared
// live loop drives it; the caller blocks SIGINT and SIGTERM first (TQuitSignals), and either
// then ends it with code 0.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "RunTime.h"
#include "ShmBuffers.h"
#include "WaylandConnection.h"
#include "WaylandPointer.h"
#include "WaylandWindow.h"

namespace velmira {

class TWaylandApplication final : private TLiveWindow {
 public:
  TWaylandApplication();
  ~TWaylandApplication() override;
  TWaylandApplication(const TWaylandApplication&) = delete;
  TWaylandApplication& operator=(const TWaylandApplication&) = delete;
  TWaylandApplication(TWaylandApplication&&) = delete;
  TWaylandApplication& operator=(TWaylandApplication&&) = delete;

  // Connects to the compositor; false, with `error`, when none is reachable.
  bool Open(std::string& error);
  // Creates the main form and its window; false, with `error`, if the compositor refuses.
  bool CreateMainForm(std::string& error);
  // Runs until the window is closed, SIGINT or SIGTERM comes (code 0), the compositor is lost
  // (code 1, said in one line) or `limit` has passed (code 0).
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

 private:
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  bool ShowCaption(const std::string& caption) override;
  bool Present(const TForm& form, const TFrameDamage& damage) override;
  std::string FailureText() const override;
  // Why the program cannot go on, or empty.
  std::string Fatal() const;
  void FollowSeat();

  TSystemClock clock_;
  TRunTime run_time_;
  TWaylandConnection connection_;
  std::unique_ptr<TMainForm> form_;
  TWaylandWindow window_;
  TShmBuffers buffers_;
  std::optional<TWaylandPointer> pointer_;
  TLiveLoop* loop_ = nullptr;
};

}  // namespace velmira
