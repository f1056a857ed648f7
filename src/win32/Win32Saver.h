// SPDX-License-Identifier: MIT
// Win32Saver.h: the star field as a Windows screen saver, on the same form, timers and live
// loop as the windowed program. Run: one topmost popup over the whole virtual screen, the
// cursor hidden, that ends on a mouse move of more than a few pixels, any key or button, or a
// loss of activation. Preview: a child filling a window that Windows gives (the Control Panel's
// little screen), that ends when its parent goes. Neither has a margin or a title.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "MessageWait.h"
#include "RunTime.h"
#include "ScaledPresenter.h"
#include "WindowProcedure.h"

namespace velmira {

enum class TSaverMode { Run, Preview };

class TWin32Saver final : public TLiveWindow {
 public:
  // A pointer that moves more than this many pixels along either axis ends the saver.
  static constexpr int kMoveTolerance = 8;

  // `parent` is the preview's window; unused when running.
  TWin32Saver(HINSTANCE instance, TSaverMode mode, HWND parent);
  ~TWin32Saver() override;
  TWin32Saver(const TWin32Saver&) = delete;
  TWin32Saver& operator=(const TWin32Saver&) = delete;
  TWin32Saver(TWin32Saver&&) = delete;
  TWin32Saver& operator=(TWin32Saver&&) = delete;

  // Makes the timer and registers the window class; false, with Error(), if Windows refuses.
  bool Initialize();
  // Creates and shows the saver's window; false, with Error(), if Windows refuses (a preview's
  // parent that is no window, say).
  bool Create();
  // Runs until the saver ends or `limit` has passed. Returns the exit code.
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  const std::string& Error() const { return error_; }
  TMainForm* MainForm() { return form_.get(); }
  HWND Window() const { return window_; }
  const TScaledPresenter* Presenter() const { return presenter_.get(); }
  // True once something ended the saver.
  bool Ending() const { return ending_ || (loop_ && loop_->Quitting()); }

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
  // Running: what the user does that ends the saver. True when `message` was one such.
  bool EndsTheSaver(UINT message, WPARAM wparam, LPARAM lparam);
  void End();
  bool Failed(const char* what);

  HINSTANCE instance_;
  TSaverMode mode_;
  HWND parent_;
  std::string error_;
  TSystemClock clock_;
  TRunTime run_time_;
  TMessageWait wait_;
  ATOM class_ = 0;
  std::unique_ptr<TMainForm> form_;
  std::size_t field_index_ = 0;
  std::unique_ptr<TLiveLoop> loop_;
  HWND window_ = nullptr;
  std::unique_ptr<TScaledPresenter> presenter_;
  bool cursor_hidden_ = false;
  // Where the pointer was when the saver started, in screen coordinates.
  POINT start_{0, 0};
  bool start_known_ = false;
  bool ending_ = false;
  DWORD failure_ = 0;
};

}  // namespace velmira
