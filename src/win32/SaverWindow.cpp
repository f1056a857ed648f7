// SPDX-License-Identifier: MIT
// SaverWindow.cpp: the popup over every monitor, a field per monitor, the messages that end it.
#include "SaverWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "Monitors.h"

namespace velmira {

TSaverWindow::TSaverWindow(std::vector<TRect> monitors) : monitors_(std::move(monitors)) {}

TSaverWindow::~TSaverWindow() {
  if (cursor_hidden_) ShowCursor(TRUE);
}

TOutcome TSaverWindow::Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) {
  loop_ = &loop;
  const RECT desktop = VirtualScreen();
  if (monitors_.empty()) monitors_ = MonitorsOn(desktop);
  const TResult<HWND> made = application.MakeWindow(WS_EX_TOPMOST, WS_POPUP, desktop, nullptr, L"");
  if (!made.IsOk()) return made.Outcome();
  window_ = made.Value();
  const TResult<TWin32Presenter*> picture =
      application.MakePicture(desktop.right - desktop.left, desktop.bottom - desktop.top);
  if (!picture.IsOk()) return picture.Outcome();
  picture.Value()->Show(form, TPictureLayout::Field(FieldImageOf(form)), monitors_.front(),
                        clBlack);
  // Each further monitor a field of its own, from the same clock on the same thread.
  more_.reserve(monitors_.size() - 1);
  for (std::size_t i = 1; i < monitors_.size(); ++i) {
    more_.push_back(std::make_unique<TMonitorField>(application, monitors_[i]));
    if (TEnding started = more_.back()->Start(); !started.Failure.empty()) {
      return TOutcome::Failed(started.Failure);
    }
  }
  start_known_ = GetCursorPos(&start_) != FALSE;
  ShowCursor(FALSE);
  cursor_hidden_ = true;
  return TOutcome::Ok();
}

void TSaverWindow::Show(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  UpdateWindow(window);
}

std::uint64_t TSaverWindow::SeedSalt() const {
  return monitors_.empty() ? 0 : PlaceOf(monitors_.front());
}

std::optional<TClockTime> TSaverWindow::WakeAt(std::optional<TClockTime> until) const {
  for (const auto& field : more_) {
    const auto at = field->Loop().WakeAt();
    if (at && (!until || *at < *until)) until = at;
  }
  return until;
}

void TSaverWindow::AfterWait(TLiveLoop& /*loop*/) {
  // A loop with nothing due does nothing.
  for (const auto& field : more_) field->Loop().Step();
}

bool TSaverWindow::EndsTheSaver(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      // Windows also sends this when nothing moved (a window appeared under the pointer, say):
      // only the distance from where the pointer was at the start counts.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ClientToScreen(window_, &at);
      if (!start_known_) {
        start_ = at;
        start_known_ = true;
        return false;
      }
      return std::abs(at.x - start_.x) > kMoveTolerance ||
             std::abs(at.y - start_.y) > kMoveTolerance;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      return true;
    case WM_ACTIVATE:
      return LOWORD(wparam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
      return wparam == FALSE;
    default:
      return false;
  }
}

std::optional<LRESULT> TSaverWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (EndsTheSaver(message, wparam, lparam)) {
    loop_->Quit(0);
    return 0;
  }
  if (message == WM_SETCURSOR) {
    SetCursor(nullptr);
    return TRUE;
  }
  // No other saver starts over this one.
  if (message == WM_SYSCOMMAND && ((wparam & 0xFFF0U) == SC_SCREENSAVE)) return 0;
  return std::nullopt;
}

}  // namespace velmira
