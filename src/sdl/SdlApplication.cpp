// SdlApplication.cpp: window, timers, mouse and presentation on SDL2.
#include "SdlApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "IconData.h"
#include "QuitSignals.h"
#include "VideoDriver.h"

namespace velmira {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
constexpr std::uint64_t kMicrosecondsPerMs = 1000;

// The bitmap's packing, red in the low byte, is SDL's XBGR8888.
constexpr Uint32 kBitmapFormat = SDL_PIXELFORMAT_XBGR8888;

std::optional<TMouseButton> ButtonOf(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return TMouseButton::mbLeft;
    case SDL_BUTTON_RIGHT:
      return TMouseButton::mbRight;
    case SDL_BUTTON_MIDDLE:
      return TMouseButton::mbMiddle;
    case SDL_BUTTON_X1:
      return TMouseButton::mbExtra1;
    case SDL_BUTTON_X2:
      return TMouseButton::mbExtra2;
    default:
      return std::nullopt;
  }
}

Uint32 Mapped(const SDL_PixelFormat* format, TColor c) {
  return SDL_MapRGB(format, static_cast<Uint8>(RedOf(c)), static_cast<Uint8>(GreenOf(c)),
                    static_cast<Uint8>(BlueOf(c)));
}

void Store(SDL_Surface* surface, int x, int y, Uint32 value) {
  auto* p = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch +
            static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
  switch (surface->format->BytesPerPixel) {
    case 4:
      std::memcpy(p, &value, 4);
      break;
    case 2: {
      const auto v = static_cast<Uint16>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default:
      std::memcpy(p, &value, surface->format->BytesPerPixel);
      break;  // little-endian
  }
}

}  // namespace

TSdlApplication::TSdlApplication()
    : run_time_{clock_, TRandom{}, TNumberFormat::FromUserLocale()} {}

TSdlApplication::~TSdlApplication() {
  form_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_Quit();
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
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  performance_frequency_ = frequency > 0 ? frequency : 1;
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
  const TImage& image = form_->RenderAreaImage;
  damage_ = TDamageTiles{image.Width, image.Height};
  rects_.reserve(form.Images().size() * damage_.Capacity());
  SetIcon();
  if (SDL_GetWindowSurface(window_) == nullptr) {
    error_ = std::string{"cannot draw in the window: "} + SDL_GetError();
    return false;
  }
  // On X11 the loop waits on SDL's connection itself (see Run); elsewhere in SDL's wait, which
  // a signal interrupts only when it may arrive at any time.
  x11_ = TX11Connection::Of(window_);
  if (!x11_) TQuitSignals::Unblock();
  SDL_ShowWindow(window_);
  schedule_.Start(form.Timers(), NowUs());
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

std::uint64_t TSdlApplication::NowUs() const {
  const Uint64 counter = SDL_GetPerformanceCounter();
  return counter / performance_frequency_ * kMicrosecondsPerSecond +
         counter % performance_frequency_ * kMicrosecondsPerSecond / performance_frequency_;
}

int TSdlApplication::Run(std::optional<std::chrono::milliseconds> limit) {
  const std::uint64_t start = NowUs();
  const std::optional<std::uint64_t> end =
      limit ? std::optional{start + static_cast<std::uint64_t>(limit->count()) * kMicrosecondsPerMs}
            : std::nullopt;
  Present();
  while (!Quitting()) {
    // Sleep until the next deadline or the next event, whichever comes first.
    std::optional<std::uint64_t> wake = end;
    if (const auto next = schedule_.Next()) wake = std::min(wake.value_or(next->At), next->At);
    std::optional<std::uint64_t> wait_us;
    if (wake) {
      const std::uint64_t now = NowUs();
      wait_us = *wake > now ? *wake - now : 0;
    }
    if (x11_) {
      // SDL's own wait arms a wake-up that any event pushed meanwhile sends to the window
      // through a second connection, which the server may take after the window is destroyed
      // (BadWindow on the way out). Waiting here, SDL is only ever asked for what it holds.
      if (x11_->Wait(wait_us, TQuitSignals::Unblocked()) != TX11Connection::TWake::Deadline) {
        DispatchPending();
      }
    } else {
      const int timeout_ms =
          wait_us ? static_cast<int>((*wait_us + kMicrosecondsPerMs - 1) / kMicrosecondsPerMs) : -1;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, timeout_ms) != 0) {
        Dispatch(event);
        DispatchPending();
      }
    }
    if (Quitting()) break;
    FireDueTimers();
    if (end && NowUs() >= *end) break;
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
  for (auto next = schedule_.Next(); next && next->At <= NowUs(); next = schedule_.Next()) {
    schedule_.Delivered(next->Timer, NowUs());
    next->Timer->Tick();
    Present();
  }
}

void TSdlApplication::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          show_everything_ = true;
          break;
        default:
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
    mouse_.Down(*form_, *button, event.x, event.y);
  } else {
    mouse_.Up(*button, event.x, event.y);
  }
}

void TSdlApplication::Present() {
  if (form_->CaptionVersion() != shown_caption_) {
    shown_caption_ = form_->CaptionVersion();
    SDL_SetWindowTitle(window_, form_->Caption().c_str());
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    Report("cannot draw in the window");
    return;
  }
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) {
    Report("cannot lock the window surface");
    return;
  }
  const bool shown = show_everything_ ? PresentEverything(surface) : PresentDamage(surface);
  if (locked) SDL_UnlockSurface(surface);
  if (!shown) Report("cannot show the window surface");
  show_everything_ = show_everything_ && !shown;
}

bool TSdlApplication::PresentEverything(SDL_Surface* surface) {
  if (SDL_FillRect(surface, nullptr, Mapped(surface->format, form_->Color)) != 0) return false;
  for (TImage* image : form_->Images()) {
    TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;  // no picture yet: the window's colour shows through
    auto* target = static_cast<Uint8*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(image->Top) * surface->pitch +
                   static_cast<std::ptrdiff_t>(image->Left) * surface->format->BytesPerPixel;
    if (SDL_ConvertPixels(picture->Width(), picture->Height(), kBitmapFormat,
                          picture->Pixels().data(), picture->Width() * 4, surface->format->format,
                          target, surface->pitch) != 0) {
      return false;
    }
    picture->ClearDamage();
  }
  return SDL_UpdateWindowSurface(window_) == 0;
}

bool TSdlApplication::PresentDamage(SDL_Surface* surface) {
  rects_.clear();
  for (TImage* image : form_->Images()) {
    TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;
    if (picture->WhollyDamaged()) {
      show_everything_ = true;
      return PresentEverything(surface);
    }
    damage_.Clear();
    for (const TPixelPos p : picture->DamagedPixels()) {
      Store(surface, image->Left + p.X, image->Top + p.Y,
            Mapped(surface->format, picture->Pixel(p.X, p.Y)));
      damage_.Add(p);
    }
    for (const TRect r : damage_.Rects()) {
      rects_.push_back(
          {image->Left + r.Left, image->Top + r.Top, r.Right - r.Left, r.Bottom - r.Top});
    }
    picture->ClearDamage();
  }
  if (rects_.empty()) return true;
  return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) == 0;
}

void TSdlApplication::Report(const char* what) {
  if (reported_) return;  // once: the loop would repeat it every frame
  reported_ = true;
  std::fprintf(stderr, "velmira: %s: %s\n", what, SDL_GetError());
}

}  // namespace velmira
