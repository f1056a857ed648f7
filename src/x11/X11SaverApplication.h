// SPDX-License-Identifier: MIT
// X11SaverApplication.h: the star field as a screen saver on X11: the main form drawn alone on
// a window another program made, scaled to it, driven by the same live loop and timers as the
// windowed program. It follows the window's size and ends with it.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "RunTime.h"
#include "X11Connection.h"
#include "X11FieldPresenter.h"
#include "X11Target.h"

namespace velmira {

class TX11SaverApplication final : public TLiveWindow, private TX11EventSink {
 public:
  TX11SaverApplication();
  ~TX11SaverApplication() override;
  TX11SaverApplication(const TX11SaverApplication&) = delete;
  TX11SaverApplication& operator=(const TX11SaverApplication&) = delete;
  TX11SaverApplication(TX11SaverApplication&&) = delete;
  TX11SaverApplication& operator=(TX11SaverApplication&&) = delete;

  // Connects to $DISPLAY; false, with `error`, when it cannot be reached.
  bool Open(std::string& error);
  // The screen's root window, once open.
  xcb_window_t Root() const;
  // Makes the main form and draws it on `window`; false, with `error`, when there is no such
  // window or it cannot be drawn on.
  bool CreateMainForm(xcb_window_t window, std::string& error);
  // Runs until the window is destroyed (code 0), SIGINT or SIGTERM comes (code 0: the caller
  // asks TQuitSignals which), the connection is lost (code 1) or `limit` has passed.
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  TMainForm* MainForm() { return form_.get(); }
  const TX11FieldPresenter* Presenter() const { return presenter_.get(); }

  void WaitAndDispatch(std::optional<TClockTime> until) override;
  // There is no title to show.
  bool ShowCaption(const std::string& caption) override;
  bool Present(const TForm& form, const TFrameDamage& damage) override;
  std::string FailureText() const override { return {}; }

 private:
  void Dispatch(const xcb_generic_event_t& event) override;
  bool Quitting() const override;
  // The window has a new size: a new picture of that size, shown whole.
  void Resize(int width, int height);

  TSystemClock clock_;
  TRunTime run_time_;
  // In the order of making; they go in reverse.
  std::unique_ptr<TX11Connection> connection_;
  std::unique_ptr<TMainForm> form_;
  TX11Target target_;
  std::unique_ptr<TX11FieldPresenter> presenter_;
  std::unique_ptr<TLiveLoop> loop_;
};

}  // namespace velmira
