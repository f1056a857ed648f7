// SPDX-License-Identifier: MIT
// LiveApplication.h: the one shell every live back end runs in. It owns the clock, the run
// time, the main form and the live loop; a back end supplies only what its window system does:
// the connection, the form's window (one of its own, or one it is given), the events, the
// presenter and the wait. Failures leave as values, never as text kept in an object.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "RunTime.h"

namespace velmira {

// How a step went: fine, or failed with a few words for the user (no program name, no
// newline).
class [[nodiscard]] TOutcome {
 public:
  static TOutcome Ok() { return TOutcome{}; }
  static TOutcome Failed(std::string why) { return TOutcome{std::move(why)}; }

  bool IsOk() const { return !failed_; }
  const std::string& Why() const { return why_; }

 private:
  TOutcome() = default;
  explicit TOutcome(std::string why) : failed_(true), why_(std::move(why)) {}

  bool failed_ = false;
  std::string why_;
};

// How a run ended.
struct [[nodiscard]] TEnding {
  // The window system was not there: nothing ran, and the program may try another.
  bool Unreachable = false;
  int Code = 0;
  // Why, when the run failed (Code 1) or nothing could be reached; empty otherwise.
  std::string Failure;
};

// What a back end gives a live application. It is the loop's window (it waits and presents),
// and it makes that window.
class TLiveBackEnd : public TLiveWindow {
 public:
  // Reaches the window system. A failure means it is not there, and another may be tried.
  virtual TOutcome Connect() = 0;
  // Shows `form` in the window its window source gives, its events going to `loop`. A failure
  // ends the program with code 1.
  virtual TOutcome Show(TMainForm& form, TLiveLoop& loop) = 0;
  // What sets this copy apart from others started at the same moment (a screen saver's window
  // or monitor), mixed into the field's seed; 0, the default, leaves the seed the time of day.
  virtual std::uint64_t SeedSalt() const { return 0; }
};

class TLiveApplication {
 public:
  // `number_format` is the user's (UserNumberFormat()); `now` reads the loop's clock,
  // steady_clock's unless a test gives its own. A test hook is read here, once:
  // VELMIRA_TEST_FRAME_DELAY_MS=N makes every RenderTimer tick take N ms longer, busy on the
  // loop's clock, to show how the program behaves when its frames run late.
  TLiveApplication(TLiveBackEnd& back_end, TNumberFormat number_format,
                   TLiveLoop::TNow now = TLiveLoop::SteadyNow);
  ~TLiveApplication();
  TLiveApplication(const TLiveApplication&) = delete;
  TLiveApplication& operator=(const TLiveApplication&) = delete;
  TLiveApplication(TLiveApplication&&) = delete;
  TLiveApplication& operator=(TLiveApplication&&) = delete;

  // Connects, makes the main form and shows it. Unreachable, or a failure, ends it here.
  TEnding Open();
  // Opens (when not yet open) and runs the loop until the form's window is closed, the loop
  // quits or fails, or `limit` has passed.
  TEnding Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // For a back end driven from outside (a browser): opens and starts the loop, which the
  // window system then steps (Loop().Step()) at Loop().WakeAt() and after each event.
  TEnding Start();

  // After a successful Open.
  TMainForm& MainForm() { return *form_; }
  TLiveLoop& Loop() { return *loop_; }
  TRunTime& RunTime() { return run_time_; }

 private:
  TLiveBackEnd& back_end_;
  TLiveLoop::TNow now_;
  std::chrono::milliseconds frame_delay_{0};
  TSystemClock clock_;
  TRunTime run_time_;
  // In the order of making; they go in reverse.
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TLiveLoop> loop_;
  bool open_ = false;
};

}  // namespace velmira
