// SPDX-License-Identifier: MIT
// LiveLoop.h: the one loop of every live back end. It owns the schedule of the form's timers
// and tells the back end how long it may sleep; it ticks each timer that fell due, and after
// ticks and events hands the back end the new title and the frame's damage, taken from the
// form's bitmaps. A back end only waits, translates its window system's events into calls on
// the form and the loop, and presents what it is given.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Components.h"
#include "LiveClock.h"
#include "Outcome.h"
#include "ReportOnce.h"
#include "TimerSchedule.h"

namespace velmira {

// What changed in a form's window since it was last shown: everything, or for each image (in
// the form's order) the pixels of its bitmap that changed, in the image's own coordinates.
class TFrameDamage {
 public:
  bool Everything() const { return everything_; }
  // Empty when Everything(), or for an image with no picture.
  std::span<const TPixelPos> Pixels(std::size_t image) const {
    return image < pixels_.size() ? std::span<const TPixelPos>{pixels_[image]}
                                  : std::span<const TPixelPos>{};
  }
  bool Empty() const;

  // Takes the damage of the form's bitmaps (they forget it); everything when `everything`, or
  // when a bitmap lost track of what changed. Allocates only the first time.
  void Take(const TForm& form, bool everything);

 private:
  bool everything_ = true;
  std::vector<std::vector<TPixelPos>> pixels_;
};

// What a live loop shows a form's window through: its title and its picture.
class TLiveView {
 public:
  TLiveView() = default;
  virtual ~TLiveView() = default;
  TLiveView(const TLiveView&) = delete;
  TLiveView& operator=(const TLiveView&) = delete;
  TLiveView(TLiveView&&) = delete;
  TLiveView& operator=(TLiveView&&) = delete;

  // Shows a new title; a failure when the window system refused.
  virtual TOutcome ShowCaption(const std::string& caption) = 0;
  // Shows the form's window: all of it when damage.Everything(), else the listed pixels. A
  // failure when the window system refused; the loop then shows everything the next time, so
  // no dropped pixel stays stale.
  virtual TOutcome Present(const TForm& form, const TFrameDamage& damage) = 0;
  // One line for the user, "velmira: " and a newline included (standard error by default).
  virtual void Report(std::string_view line);
};

// What a live loop sleeps in when it runs itself (Run); a window system that steps the loop
// from its own callbacks (a browser) has none.
class TLiveWait {
 public:
  TLiveWait() = default;
  virtual ~TLiveWait() = default;
  TLiveWait(const TLiveWait&) = delete;
  TLiveWait& operator=(const TLiveWait&) = delete;
  TLiveWait(TLiveWait&&) = delete;
  TLiveWait& operator=(TLiveWait&&) = delete;

  // Sleeps until `until` (none: until something happens), until the window system has events
  // or until a request to quit arrives, whichever comes first; then dispatches every pending
  // event: mouse buttons to the form, exposes as TLiveLoop::Repaint, a close or a signal as
  // TLiveLoop::Quit. When `until` has passed it does not sleep, but still takes in what is
  // pending (events, a request to quit): the loop comes here between every two frames, however
  // late they run.
  virtual void WaitAndDispatch(std::optional<TClockTime> until) = 0;
};

class TLiveLoop {
 public:
  // The form's window is shown through `view`; the timers run on `clock`.
  TLiveLoop(TForm& form, TLiveView& view, const TLiveClock& clock);

  // Starts, then waits in `wait` and steps, until Quit, Fail or until `limit` has passed;
  // returns Quit's code (0 after a limit), or Fail's reason (code 1).
  TResult<int> Run(TLiveWait& wait, std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // What Run does, for a window system that runs the loop from its own callbacks (a browser):
  // Start once, then Step whenever WakeAt has come or an event was dispatched.
  void Start();
  std::optional<TClockTime> WakeAt() const { return schedule_.WakeAt(end_); }
  // When `timer` ticks next, once started; none while it cannot tick.
  std::optional<TClockTime> DueAt(const TTimer& timer) const { return schedule_.DueAt(timer); }
  void Step();

  // From the back end while it dispatches. The code is what Run returns; the first reason to
  // end stands.
  void Quit(int code = 0);
  // The window system failed for good (a lost connection): ends with code 1 and `why`, which
  // Run returns and the program says in one line.
  void Fail(std::string why);
  bool Quitting() const { return quit_; }
  // The window must be shown whole: an expose, a restore, a change of the margin's colour.
  void Repaint() { everything_ = true; }

  // Ticks each timer that is due, at most once each, showing what each tick changed; a tick
  // that falls due meanwhile waits for the next call. A back end whose window system runs a
  // loop of its own for a while (Windows, while a window moves) calls it there. True when any
  // ticked.
  bool FireDueTimers();
  // Shows a changed title and the frame's damage, if there is any.
  void Present();

  // A failure that may recur every frame, said once for each `what`.
  void ReportOnce(std::string_view what, std::string_view reason);

 private:
  TForm& form_;
  TLiveView& view_;
  const TLiveClock& clock_;
  TTimerSchedule schedule_;
  TFrameDamage damage_;
  std::optional<TClockTime> end_;
  bool started_ = false;
  bool quit_ = false;
  int exit_code_ = 0;
  bool failed_ = false;
  std::string failure_;  // Fail's reason, until Run returns it
  bool everything_ = true;
  std::uint64_t shown_caption_ = 0;
  bool caption_shown_ = false;
  TReportOnce reported_;
};

}  // namespace velmira
