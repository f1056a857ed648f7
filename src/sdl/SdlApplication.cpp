// SPDX-License-Identifier: MIT
// SdlApplication.cpp: window, timers, mouse and presentation on SDL2.
#include "SdlApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "IconData.h"
#include "QuitSignals.h"
#include "SdlEvents.h"
#include "SurfacePresenter.h"
#include "UserLocale.h"
#include "VideoDriver.h"
#include "X11ShmPresenter.h"

namespace velmira {

TSdlApplication::TSdlApplication() : run_time_{clock_, TRandom{}, UserNumberFormat()} {}

TSdlApplication::~TSdlApplication() {
  // In reverse order of making: what shows the window, the form, the window, SDL.
  presenter_.reset();
  form_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
  TQuitSignals::Restore();
}

bool TSdlApplication::Initialize() {
  // A star field is no reason to keep the screen saver away; SDL reads this as video starts.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // SIGINT and SIGTERM end the loop through a flag of ours, in place of SDL's handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  TQuitSignals::InstallBlocked();
  TX11Connection::InstallErrorHandlers();
  if (!StartVideo(error_)) return false;
  sdl_started_ = true;
  // X11 and the headless drivers copy a window surface to the screen themselves. Through an
  // accelerated texture SDL would start OpenGL (llvmpipe where there is no GPU) to show a few
  // hundred pixels a frame. Elsewhere, as on Wayland, the texture path is the only one.
  const std::string_view driver{SDL_GetCurrentVideoDriver()};
  if (driver == "x11" || driver == "offscreen" || driver == "dummy") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return true;
}

bool TSdlApplication::CreateMainForm() {
  form_ = std::make_unique<TMainForm>(run_time_);
  const TForm& form = *form_;
  // Not resizable: SDL gives the window equal minimum and maximum sizes, so no maximise.
  window_ = SDL_CreateWindow(form.Caption().c_str(), form.Left, form.Top, form.ClientWidth,
                             form.ClientHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    error_ = std::string{"cannot create the window: "} + SDL_GetError();
    return false;
  }
  shown_caption_ = form.CaptionVersion();
  SetIcon();
  // On X11 the loop waits on SDL's connection itself (see Run); elsewhere in SDL's wait, which
  // a signal interrupts only when it may arrive at any time.
  x11_ = TX11Connection::Of(window_);
  if (!x11_) TQuitSignals::Unblock();
  // On X11, through SDL's connection with no round trip, unless told to use SDL's own way.
  const char* present = SDL_getenv("VELMIRA_PRESENT");
  if (x11_ && (present == nullptr || std::string_view{present} != "surface")) {
    presenter_ = TX11ShmPresenter::Create(x11_->Display(), x11_->Window(), form);
  }
  if (!presenter_) presenter_ = TSurfacePresenter::Create(window_, form);
  if (!presenter_) {
    error_ = std::string{"cannot draw in the window: "} + SDL_GetError();
    return false;
  }
  SDL_ShowWindow(window_);
  schedule_.Start(form.Timers(), Now());
  return true;
}

void TSdlApplication::SetIcon() {
  // SDL only reads the pixels here: it keeps a copy of its own.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kIconRgba), kIconWidth,
                                         kIconHeight, 32, kIconWidth * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) {
    Report("cannot make the window icon");
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

TClockTime TSdlApplication::Now() {
  return std::chrono::steady_clock::now();
}

int TSdlApplication::Run(std::optional<std::chrono::milliseconds> limit) {
  const std::optional<TClockTime> end =
      limit ? std::optional{Now() + *limit} : std::optional<TClockTime>{};
  Present();
  while (!Quitting()) {
    // Sleep until the next deadline or the next event, whichever comes first.
    const std::optional<TClockTime> wake = schedule_.WakeAt(end);
    std::optional<std::chrono::nanoseconds> wait;
    if (wake) wait = std::max(std::chrono::nanoseconds::zero(), *wake - Now());
    if (x11_) {
      // SDL's own wait arms a wake-up that any event pushed meanwhile sends to the window
      // through a second connection, which the server may take after the window is destroyed
      // (BadWindow on the way out). Waiting here, SDL is only ever asked for what it holds.
      if (x11_->Wait(wait, TQuitSignals::Unblocked()) != TX11Connection::TWake::Deadline) {
        DispatchPending();
      }
    } else {
      const int timeout_ms =
          wait ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count()) : -1;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout_ms) != 0) {
        Dispatch(event);
        DispatchPending();
      }
    }
    if (Quitting()) break;
    FireDueTimers();
    if (end && Now() >= *end) break;
  }
  return 0;
}

bool TSdlApplication::Quitting() const {
  return quit_ || TQuitSignals::Requested();
}

void TSdlApplication::DispatchPending() {
  SDL_Event event;
  while (!quit_ && SDL_PollEvent(&event) != 0) Dispatch(event);
  Present();
}

void TSdlApplication::FireDueTimers() {
  // Each due timer ticks once; a tick that fell due meanwhile is delivered right after.
  while (TTimer* due = schedule_.TakeDue(Now())) {
    due->Tick();
    Present();
  }
}

void TSdlApplication::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (RequestOf(event.window)) {
        case TWindowRequest::Close:
          quit_ = true;
          break;
        case TWindowRequest::ShowEverything:
          show_everything_ = true;
          break;
        case TWindowRequest::None:
          break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      MouseButton(event.button, true);
      break;
    case SDL_MOUSEBUTTONUP:
      MouseButton(event.button, false);
      break;
    default:
      break;
  }
}

void TSdlApplication::MouseButton(const SDL_MouseButtonEvent& event, bool down) {
  const auto button = ButtonOf(event.button);
  if (!button) return;
  // SDL keeps delivering a held button's release from outside the window.
  if (down) {
    form_->MouseDown(*button, event.x, event.y);
  } else {
    form_->MouseUp(*button, event.x, event.y);
  }
}

void TSdlApplication::Present() {
  if (form_->CaptionVersion() != shown_caption_) {
    shown_caption_ = form_->CaptionVersion();
    SDL_SetWindowTitle(window_, form_->Caption().c_str());
  }
  if (presenter_->Present(*form_, show_everything_)) {
    show_everything_ = false;
  } else {
    Report("cannot show the window");
  }
}

void TSdlApplication::Report(const char* what) {
  if (reported_) return;  // once: the loop would repeat it every frame
  reported_ = true;
  const char* reason = SDL_GetError();
  if (reason != nullptr && *reason != '\0') {
    std::fprintf(stderr, "velmira: %s: %s\n", what, reason);
  } else {
    std::fprintf(stderr, "velmira: %s\n", what);
  }
}

}  // namespace velmira
