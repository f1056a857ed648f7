// SPDX-License-Identifier: MIT
// SdlApplication.h: the live back end: a window on SDL2 that shows a form and its image,
// delivers the form's timers and the mouse on one thread, and sleeps in SDL's wait between
// events. Each pass of the loop only waits, dispatches and presents.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Components.h"
#include "MainForm_unit.h"
#include "Presenter.h"
#include "RunTime.h"
#include "TimerSchedule.h"
#include "X11Connection.h"

namespace velmira {

class TSdlApplication {
 public:
  TSdlApplication();
  ~TSdlApplication();
  TSdlApplication(const TSdlApplication&) = delete;
  TSdlApplication& operator=(const TSdlApplication&) = delete;
  TSdlApplication(TSdlApplication&&) = delete;
  TSdlApplication& operator=(TSdlApplication&&) = delete;

  // Starts SDL's video; false, with Error(), when no display can be opened.
  bool Initialize();
  // Creates the main window for the form; false, with Error(), if SDL cannot.
  bool CreateMainForm();
  // Runs until the window is closed, SIGINT or SIGTERM comes, SDL_QUIT arrives or `limit` has
  // passed. Returns the exit code.
  int Run(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  const std::string& Error() const { return error_; }
  TMainForm* MainForm() { return form_.get(); }
  SDL_Window* Window() { return window_; }
  const TPresenter* Presenter() const { return presenter_.get(); }

 private:
  static TClockTime Now();
  bool Quitting() const;
  void DispatchPending();
  void Dispatch(const SDL_Event& event);
  void MouseButton(const SDL_MouseButtonEvent& event, bool down);
  void FireDueTimers();
  void Present();
  void SetIcon();
  void Report(const char* what);

  std::string error_;
  bool sdl_started_ = false;
  TSystemClock clock_;
  TRunTime run_time_;
  std::unique_ptr<TMainForm> form_;
  SDL_Window* window_ = nullptr;
  std::optional<TX11Connection> x11_;
  TTimerSchedule schedule_;

  bool quit_ = false;
  bool show_everything_ = true;
  std::uint64_t shown_caption_ = 0;
  std::unique_ptr<TPresenter> presenter_;
  bool reported_ = false;
};

}  // namespace velmira
