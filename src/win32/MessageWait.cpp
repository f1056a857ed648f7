// SPDX-License-Identifier: MIT
// MessageWait.cpp: one wait on the timer and the queue, then PeekMessage until it is empty.
#include "MessageWait.h"

#include <chrono>
#include <utility>

namespace velmira {

TOutcome TMessageWait::Start() {
  auto made = TWaitableTimer::Create();
  if (!made.IsOk()) return made.Outcome();
  timer_.emplace(std::move(made).Value());
  return TOutcome::Ok();
}

void TMessageWait::WaitAndDispatch(TLiveLoop& loop, std::optional<TClockTime> until) {
  Wait(loop, until);
  MSG message{};
  while (!loop.Quitting() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (message.message == WM_QUIT) {
      loop.Quit(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void TMessageWait::Wait(TLiveLoop& loop, std::optional<TClockTime> until) {
  DWORD count = 0;
  DWORD timeout = INFINITE;
  HANDLE handle = timer_->Handle();
  if (until) {
    const auto delay = *until - std::chrono::steady_clock::now();
    if (delay <= TClockTime::duration::zero()) return;
    if (const TOutcome set = timer_->SetIn(delay); set.IsOk()) {
      count = 1;
    } else {
      // Never a loop that spins: the message wait's own timeout, to the millisecond, instead.
      loop.ReportOnce("cannot set the timer", set.Why());
      timeout = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
    }
  }
  // Wakes for the timer or for any message, including one that arrived before the call.
  MsgWaitForMultipleObjectsEx(count, &handle, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace velmira
