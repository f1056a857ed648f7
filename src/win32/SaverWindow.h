// SPDX-License-Identifier: MIT
// SaverWindow.h: the screen saver running: one topmost popup over the whole virtual screen, the
// cursor hidden, each monitor showing a star field of its own (seeded by the monitor's place)
// on black. It ends on a mouse move of more than a few pixels, any key or button, or a loss of
// activation.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "MonitorField.h"
#include "Win32Application.h"
#include "WindowSource.h"

namespace velmira {

class TSaverWindow final : public TWin32WindowSource {
 public:
  // A pointer that moves more than this many pixels along either axis ends the saver.
  static constexpr int kMoveTolerance = 8;

  // `monitors`: on the virtual screen, relative to its top-left corner; none to take Windows'.
  explicit TSaverWindow(std::vector<TRect> monitors = {});
  ~TSaverWindow() override;
  TSaverWindow(const TSaverWindow&) = delete;
  TSaverWindow& operator=(const TSaverWindow&) = delete;
  TSaverWindow(TSaverWindow&&) = delete;
  TSaverWindow& operator=(TSaverWindow&&) = delete;

  const wchar_t* ClassName() const override { return L"VelmiraSaver"; }
  bool ShowsCursor() const override { return false; }
  TOutcome Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) override;
  void Show(HWND window) override;
  std::optional<LRESULT> Handle(UINT message, WPARAM wparam, LPARAM lparam) override;
  std::optional<TClockTime> WakeAt(std::optional<TClockTime> until) const override;
  void AfterWait(TLiveLoop& loop) override;
  // The first monitor's place: the application's form is shown there.
  std::uint64_t SeedSalt() const override;

  const std::vector<TRect>& Monitors() const { return monitors_; }
  // The fields of the monitors after the first.
  const std::vector<std::unique_ptr<TMonitorField>>& MoreFields() const { return more_; }

 private:
  // True when `message` is something the user did that ends the saver.
  bool EndsTheSaver(UINT message, WPARAM wparam, LPARAM lparam);

  std::vector<TRect> monitors_;
  std::vector<std::unique_ptr<TMonitorField>> more_;
  TLiveLoop* loop_ = nullptr;
  HWND window_ = nullptr;
  bool cursor_hidden_ = false;
  // Where the pointer was when the saver started, in screen coordinates.
  POINT start_{0, 0};
  bool start_known_ = false;
};

}  // namespace velmira
