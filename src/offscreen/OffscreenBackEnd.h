// SPDX-License-Identifier: MIT
// OffscreenBackEnd.h: the back end with no window system: the form's bitmaps stay in memory,
// and its wait, instead of sleeping, moves a simulated clock on to the deadline. What a window
// would show can be handed to a view of the caller's (a recorder's, a test's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LiveApplication.h"
#include "SimulatedClock.h"

namespace velmira {

class TOffscreenBackEnd final : public TLiveBackEnd, public TLiveWait {
 public:
  // The clock reads `start_time_of_day_ms` at simulated time 0.
  explicit TOffscreenBackEnd(std::uint32_t start_time_of_day_ms);

  // From now on titles, frames and reports go to `screen` (null: nowhere), which outlives the
  // back end or the next call.
  void SetScreen(TLiveView* screen) { screen_ = screen; }

  TOutcome Connect() override { return TOutcome::Ok(); }
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  const TLiveClock& Clock() const override { return clock_; }
  TSimulatedClock& SimulatedClock() { return clock_; }

  // Moves the clock on to `until`, at once. With no deadline nothing simulated can ever wake
  // the loop, and it ends.
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  TOutcome ShowCaption(const std::string& caption) override;
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;
  void Report(std::string_view line) override;

 private:
  TSimulatedClock clock_;
  TLiveView* screen_ = nullptr;
  TLiveLoop* loop_ = nullptr;
};

}  // namespace velmira
