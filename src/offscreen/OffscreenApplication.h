// SPDX-License-Identifier: MIT
// OffscreenApplication.h: the form run on the live shell with the offscreen back end: no
// window, and time that passes only when told to. What the recorder and the tests drive.
#pragma once

#include <cstdint>

#include "Components.h"
#include "LiveApplication.h"
#include "MainForm_unit.h"
#include "OffscreenBackEnd.h"
#include "RunTime.h"
#include "SimulatedClock.h"

namespace velmira {

class TOffscreenApplication {
 public:
  explicit TOffscreenApplication(std::uint32_t start_time_of_day_ms,
                                 TNumberFormat number_format = TNumberFormat{});

  // Makes the main form and starts its timers at the clock's time; the form lives as long as
  // the application.
  TMainForm& CreateMainForm();
  TMainForm& MainForm() { return application_.MainForm(); }
  TSimulatedClock& Clock() { return back_end_.SimulatedClock(); }
  // What a window would show, from now on (TOffscreenBackEnd::SetScreen).
  void SetScreen(TLiveView* screen) { back_end_.SetScreen(screen); }

  // Runs the live loop until the simulated time `ms`, each wait a jump to the next deadline:
  // every tick that falls due on the way, in time order (ticks due at the same moment in the
  // order the timers were made), those due at `ms` included.
  void RunUntil(std::uint64_t ms);
  // Runs until the time `timer` ticks next, that tick included; nothing while it cannot tick.
  void RunUntilNextTick(const TTimer& timer);

 private:
  TOffscreenBackEnd back_end_;
  TLiveApplication application_;
};

}  // namespace velmira
