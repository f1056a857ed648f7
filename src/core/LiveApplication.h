// SPDX-License-Identifier: MIT
// LiveApplication.h: the one shell every live back end runs in. It owns the run time, the main
// form and the live loop; a back end supplies only what its window system does: the
// connection, the form's window (one of its own, or one it is given), the events, the
// presenter, the clock and, when it runs the loop itself, the wait. Failures leave as values
// (Outcome.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LiveClock.h"
#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "Outcome.h"
#include "RunTime.h"

namespace velmira {

// How a run ended.
struct [[nodiscard]] TEnding {
  // The window system was not there: nothing ran, and the program may try another.
  bool Unreachable = false;
  int Code = 0;
  // Why, when the run failed (Code 1) or nothing could be reached; empty otherwise.
  std::string Failure;
};

// What a back end gives a live application: the window system reached, the form's window made
// and shown, and the view the loop presents through. A back end that runs the loop itself is a
// TLiveWait as well, and the front end hands it to Run; one that its window system steps (a
// browser) is not, and Start is its way in.
class TLiveBackEnd : public TLiveView {
 public:
  // Reaches the window system. A failure means it is not there, and another may be tried.
  virtual TOutcome Connect() = 0;
  // Shows `form` in the window its window source gives, its events going to `loop`. A failure
  // ends the program with code 1.
  virtual TOutcome Show(TMainForm& form, TLiveLoop& loop) = 0;
  // What sets this copy apart from others started at the same moment (a screen saver's window
  // or monitor), mixed into the field's seed; 0, the default, leaves the seed the time of day.
  virtual std::uint64_t SeedSalt() const { return 0; }
  // The clock the loop and the field's seed run on: the system's, unless the back end
  // simulates time.
  virtual const TLiveClock& Clock() const { return system_clock_; }

 private:
  TSystemLiveClock system_clock_;
};

class TLiveApplication {
 public:
  // `number_format` is the user's (UserNumberFormat()); the time is the back end's Clock(). A
  // test hook is read here, once:
  // VELMIRA_TEST_FRAME_DELAY_MS=N makes every RenderTimer tick take N ms longer, busy on the
  // loop's clock, to show how the program behaves when its frames run late (not on a simulated
  // clock, which no busy handler moves on).
  TLiveApplication(TLiveBackEnd& back_end, TNumberFormat number_format);
  ~TLiveApplication();
  TLiveApplication(const TLiveApplication&) = delete;
  TLiveApplication& operator=(const TLiveApplication&) = delete;
  TLiveApplication(TLiveApplication&&) = delete;
  TLiveApplication& operator=(TLiveApplication&&) = delete;

  // Connects, makes the main form and shows it. Unreachable, or a failure, ends it here.
  TEnding Open();
  // Opens (when not yet open) and runs the loop, waiting in `wait` (the back end's), until the
  // form's window is closed, the loop quits or fails, or `limit` has passed.
  TEnding Run(TLiveWait& wait, std::optional<std::chrono::milliseconds> limit = std::nullopt);
  // For a back end its window system steps (a browser): opens and starts the loop, which the
  // window system then steps (Loop().Step()) at Loop().WakeAt() and after each event.
  TEnding Start();

  // After a successful Open.
  TMainForm& MainForm() { return *form_; }
  TLiveLoop& Loop() { return *loop_; }
  TRunTime& RunTime() { return run_time_; }

 private:
  TLiveBackEnd& back_end_;
  std::chrono::milliseconds frame_delay_{0};
  TRunTime run_time_;
  // In the order of making; they go in reverse.
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TLiveLoop> loop_;
  bool open_ = false;
};

}  // namespace velmira
