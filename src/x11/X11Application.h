// SPDX-License-Identifier: MIT
// X11Application.h: the live back end on X11 through XCB: the main form in a window of its
// own, driven by the core's live loop. It only waits on the connection, turns the server's
// events into calls on the form and the loop, and presents what the loop hands it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "LiveLoop.h"
#include "MainForm_unit.h"
#include "RunTime.h"
#include "X11Connection.h"
#include "X11Presenter.h"
#include "X11Window.h"

namespace velmira {

class TX11Application final : public TLiveWindow, private TX11EventSink {
 public:
  TX11Application();
  ~TX11Application() override;
  TX11Application(const TX11Application&) = delete;
  TX11Application& operator=(const TX11Application&) = delete;
  TX11Application(TX11Application&&) = delete;
  TX11Application& operator=(TX11Application&&) = delete;

  // Connects to $DISPLAY; false, with `error`, when it cannot be reached.
  bool Open(std::string& error);
  // Makes the main form and shows it in its window; false, with `error`, when the server
  // refuses. VELMIRA_PRESENT=put-image presents without shared memory even where the server
  // has it.
  bool CreateMainForm(std::string& error);
  // Runs until the window is closed or destroyed, SIGINT or SIGTERM comes, the connection is
  // lost (code 1) or `limit` has passed. Returns the exit code.
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  TMainForm* MainForm() { return form_.get(); }
  const char* PresenterName() const { return presenter_ ? presenter_->Name() : ""; }

  void WaitAndDispatch(std::optional<TClockTime> until) override;
  bool ShowCaption(const std::string& caption) override;
  bool Present(const TForm& form, const TFrameDamage& damage) override;
  std::string FailureText() const override { return {}; }

 private:
  // What XCB holds already, then what the server sent meanwhile.
  void Dispatch(const xcb_generic_event_t& event) override;
  bool Quitting() const override;
  void AnswerPing(const xcb_generic_event_t& event);

  TSystemClock clock_;
  TRunTime run_time_;
  // In the order of making; they go in reverse.
  std::unique_ptr<TX11Connection> connection_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TX11Window> window_;
  std::unique_ptr<TX11Presenter> presenter_;
  std::unique_ptr<TLiveLoop> loop_;
  // Where the last button went down or up, in the window.
  int pointer_x_ = 0;
  int pointer_y_ = 0;
};

}  // namespace velmira
