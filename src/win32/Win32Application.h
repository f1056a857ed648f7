// SPDX-License-Identifier: MIT
// Win32Application.h: the live back end on Windows: a window on the Win32 API that shows a form
// and its image, driven by the core's live loop on the one user-interface thread. It sleeps in
// MsgWaitForMultipleObjectsEx on a waitable timer set to the loop's next deadline, translates
// messages into calls on the form and the loop, and presents through a DIB section.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "MessageWait.h"
#include "RunTime.h"
#include "Win32Presenter.h"
#include "WindowProcedure.h"

namespace velmira {

class TWin32Application final : public TLiveWindow {
 public:
  explicit TWin32Application(HINSTANCE instance);
  ~TWin32Application() override;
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
  bool HighResolutionTimer() const { return wait_.HighResolution(); }

  // TLiveWindow.
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  bool ShowCaption(const std::string& caption) override;
  bool Present(const TForm& form, const TFrameDamage& damage) override;
  std::string FailureText() const override;
  void Report(std::string_view line) override;

 private:
  template <class TOwner>
  friend LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  bool Failed(const char* what);

  HINSTANCE instance_;
  std::string error_;
  TSystemClock clock_;
  TRunTime run_time_;
  TMessageWait wait_;
  ATOM class_ = 0;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TLiveLoop> loop_;
  HWND window_ = nullptr;
  std::unique_ptr<TWin32Presenter> presenter_;
  // The title as Windows takes it, kept so that a new title allocates nothing.
  std::wstring caption_;
  DWORD failure_ = 0;
};

}  // namespace velmira
