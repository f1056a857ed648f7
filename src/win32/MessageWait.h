// SPDX-License-Identifier: MIT
// MessageWait.h: how a Win32 window of a live loop sleeps: in MsgWaitForMultipleObjectsEx on a
// waitable timer set to the loop's next deadline, so that it wakes for the deadline or for any
// message; then every queued message is dispatched, and WM_QUIT becomes the loop's Quit.
#pragma once

#include <windows.h>

#include <optional>

#include "LiveLoop.h"
#include "Outcome.h"
#include "TimerSchedule.h"
#include "WaitableTimer.h"

namespace velmira {

class TMessageWait {
 public:
  // Makes the timer to wait on; a failure when Windows made none.
  TOutcome Start();

  // TLiveWait::WaitAndDispatch for `loop`, after Start.
  void WaitAndDispatch(TLiveLoop& loop, std::optional<TClockTime> until);

 private:
  void Wait(TLiveLoop& loop, std::optional<TClockTime> until);

  std::optional<TWaitableTimer> timer_;
};

}  // namespace velmira
