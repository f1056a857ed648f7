// SPDX-License-Identifier: MIT
// Win32Application.h: the live back end on Windows: a window on the Win32 API that shows a form
// and its image, delivers the form's timers and the mouse on the one user-interface thread,
// and sleeps between them in MsgWaitForMultipleObjectsEx on a waitable timer set to the next
// deadline. Each pass of the loop only waits, dispatches and presents.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "MainForm_unit.h"
#include "RunTime.h"
#include "TimerSchedule.h"
#include "WaitableTimer.h"
#include "Win32Presenter.h"

namespace velmira {

class TWin32Application {
 public:
  explicit TWin32Application(HINSTANCE instance);
  ~TWin32Application();
  TWin32Application(const TWin32Application&) = delete;
  TWin32Application& operator=(const TWin32Application&) = delete;
  TWin32Application(TWin32Application&&) = delete;
  TWin32Application& operator=(TWin32Application&&) = delete;

  // Makes the timer and registers the window class; false, with Error(), if Windows refuses.
  bool Initialize();
  // Creates and shows the main window for the form; false, with Error(), if Windows refuses.
  bool CreateMainForm();
  // Runs until the window is closed, the session ends or `limit` has passed. Returns the exit
  // code.
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  const std::string& Error() const { return error_; }
  TMainForm* MainForm() { return form_.get(); }
  HWND Window() const { return window_; }
  const TWin32Presenter* Presenter() const { return presenter_.get(); }
  bool HighResolutionTimer() const { return timer_.HighResolution(); }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  static TClockTime Now();
  bool DispatchMessages();
  void Wait(std::optional<TClockTime> until);
  void FireDueTimers();
  void Present();
  bool Failed(const char* what);
  void Report(const char* what);

  HINSTANCE instance_;
  std::string error_;
  TSystemClock clock_;
  TRunTime run_time_;
  TWaitableTimer timer_;
  ATOM class_ = 0;
  std::unique_ptr<TMainForm> form_;
  HWND window_ = nullptr;
  std::unique_ptr<TWin32Presenter> presenter_;
  TTimerSchedule schedule_;

  bool quit_ = false;
  int exit_code_ = 0;
  bool show_everything_ = true;
  std::uint64_t shown_caption_ = 0;
  // The title as Windows takes it, kept so that a new title allocates nothing.
  std::wstring caption_;
  bool reported_ = false;
};

}  // namespace velmira
