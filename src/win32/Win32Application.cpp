// SPDX-License-Identifier: MIT
// Win32Application.cpp: window class and window, the message loop, timers, mouse and paint.
#include "Win32Application.h"

#include <algorithm>

#include "Console.h"
#include "Resources.h"
#include "UserLocale.h"
#include "Utf16.h"
#include "Win32Events.h"

namespace velmira {

namespace {
constexpr wchar_t kClassName[] = L"TMainForm";
// While Windows moves the window or shows its menu it runs a loop of its own, which delivers
// WM_TIMER but not our waitable timer: this timer keeps the frames coming meanwhile.
constexpr UINT_PTR kModalLoopTimer = 1;
// Room for every title the form shows, the longest "… renderized points (… sec)" included.
constexpr std::size_t kCaptionCapacity = 64;

DWORD StyleOf(const TForm& form) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (form.BorderStyle == TBorderStyle::bsSizeable) style |= WS_THICKFRAME;
  if (form.Minimisable) style |= WS_MINIMIZEBOX;
  if (form.Maximisable) style |= WS_MAXIMIZEBOX;
  return style;
}
}  // namespace

TWin32Application::TWin32Application(HINSTANCE instance)
    : instance_(instance), run_time_{clock_, TRandom{}, UserNumberFormat()} {}

TWin32Application::~TWin32Application() {
  // In reverse order of making: the picture, the window, the form, the class.
  presenter_.reset();
  if (window_ != nullptr) {
    // Still there when Run ended on its limit: no message of its going reaches the loop.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  form_.reset();
  if (class_ != 0) UnregisterClassW(kClassName, instance_);
}

bool TWin32Application::Initialize() {
  if (!timer_.Valid()) return Failed("cannot make a timer");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The picture paints every pixel: no background erase, so no flicker.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kClassName;
  wc.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(VELMIRA_MAIN_ICON),
                                           IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(VELMIRA_MAIN_ICON),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  class_ = RegisterClassExW(&wc);
  if (class_ == 0) return Failed("cannot register the window class");
  return true;
}

bool TWin32Application::CreateMainForm() {
  form_ = std::make_unique<TMainForm>(run_time_);
  const TForm& form = *form_;
  const DWORD style = StyleOf(form);
  RECT frame{0, 0, form.ClientWidth, form.ClientHeight};
  if (AdjustWindowRectEx(&frame, style, FALSE, 0) == FALSE) {
    return Failed("cannot size the window");
  }
  caption_.reserve(kCaptionCapacity);
  Widen(form.Caption(), caption_);
  window_ = CreateWindowExW(0, kClassName, caption_.c_str(), style, form.Left, form.Top,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                            instance_, this);
  if (window_ == nullptr) return Failed("cannot create the window");
  shown_caption_ = form.CaptionVersion();
  presenter_ = TWin32Presenter::Create(window_, form);
  if (!presenter_) return Failed("cannot draw in the window");
  Present();
  ShowWindow(window_, SW_SHOWDEFAULT);
  UpdateWindow(window_);
  schedule_.Start(form.Timers(), Now());
  return true;
}

TClockTime TWin32Application::Now() {
  return std::chrono::steady_clock::now();
}

int TWin32Application::Run(std::optional<std::chrono::milliseconds> limit) {
  const std::optional<TClockTime> end =
      limit ? std::optional{Now() + *limit} : std::optional<TClockTime>{};
  while (DispatchMessages()) {
    FireDueTimers();
    if (quit_ || (end && Now() >= *end)) break;
    // Sleep until the next deadline or the next message, whichever comes first.
    Wait(schedule_.WakeAt(end));
  }
  return exit_code_;
}

bool TWin32Application::DispatchMessages() {
  MSG message{};
  while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    if (message.message == WM_QUIT) {
      quit_ = true;
      exit_code_ = static_cast<int>(message.wParam);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return !quit_;
}

void TWin32Application::Wait(std::optional<TClockTime> until) {
  DWORD count = 0;
  DWORD timeout = INFINITE;
  HANDLE handle = timer_.Handle();
  if (until) {
    const auto delay = *until - Now();
    if (delay <= TClockTime::duration::zero()) return;
    if (timer_.SetIn(delay)) {
      count = 1;
    } else {
      // Never a loop that spins: the message wait's own timeout, to the millisecond, instead.
      Report("cannot set the timer");
      timeout = static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
    }
  }
  // Wakes for the timer or for any message, including one that arrived before the call.
  MsgWaitForMultipleObjectsEx(count, &handle, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TWin32Application::FireDueTimers() {
  // Each due timer ticks once; a tick that fell due meanwhile is delivered right after.
  while (TTimer* due = schedule_.TakeDue(Now())) {
    due->Tick();
    Present();
  }
}

void TWin32Application::Present() {
  if (form_->CaptionVersion() != shown_caption_) {
    shown_caption_ = form_->CaptionVersion();
    Widen(form_->Caption(), caption_);
    SetWindowTextW(window_, caption_.c_str());
  }
  if (presenter_->Present(*form_, show_everything_)) {
    show_everything_ = false;
  } else {
    Report("cannot show the window");
  }
  // Paints what was invalidated now, instead of when the queue next runs dry.
  UpdateWindow(window_);
}

LRESULT CALLBACK TWin32Application::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam) {
  // A message's parameters and a window's user data are pointers carried as integers.
  // NOLINTBEGIN(performance-no-int-to-ptr)
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TWin32Application*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // NOLINTEND(performance-no-int-to-ptr)
  if (self == nullptr || self->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT TWin32Application::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto mouse = MouseMessageOf(message, wparam, lparam)) {
    if (mouse->Down) {
      // Held buttons keep the mouse, so that their release arrives from outside the window.
      if (GetCapture() != window_) SetCapture(window_);
      form_->MouseDown(mouse->Button, mouse->X, mouse->Y);
    } else {
      form_->MouseUp(mouse->Button, mouse->X, mouse->Y);
      if (!AnyButtonHeld(wparam) && GetCapture() == window_) ReleaseCapture();
    }
    // The extra buttons' messages want TRUE.
    return message == WM_XBUTTONDOWN || message == WM_XBUTTONUP ? TRUE : 0;
  }
  switch (message) {
    case WM_CAPTURECHANGED:
      // Taken by another window, or by Windows itself (a switch of task, say): whatever is
      // held counts as released, so that the points title cannot stick.
      if (reinterpret_cast<HWND>(lparam) != window_) {  // NOLINT(performance-no-int-to-ptr)
        POINT at{0, 0};
        const DWORD position = GetMessagePos();
        at.x = static_cast<short>(LOWORD(position));
        at.y = static_cast<short>(HIWORD(position));
        ScreenToClient(window_, &at);
        form_->MouseCaptureLost(at.x, at.y);
      }
      return 0;
    case WM_PAINT:
      presenter_->Paint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint covers every pixel
    case WM_SYSCOLORCHANGE:
      // The margin shows the user's button face.
      show_everything_ = true;
      Present();
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP:
      SetTimer(window_, kModalLoopTimer, USER_TIMER_MINIMUM, nullptr);
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_EXITMENULOOP:
      KillTimer(window_, kModalLoopTimer);
      return 0;
    case WM_TIMER:
      if (wparam == kModalLoopTimer) FireDueTimers();
      return 0;
    case WM_ENDSESSION:
      // The session ends: Windows may end the process once this returns.
      if (wparam != FALSE) quit_ = true;
      return 0;
    case WM_DESTROY:
      presenter_.reset();
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

bool TWin32Application::Failed(const char* what) {
  error_ = std::string{what} + ": " + SystemErrorText(GetLastError());
  return false;
}

void TWin32Application::Report(const char* what) {
  if (reported_) return;  // once: the loop would repeat it every frame
  reported_ = true;
  std::string ignored;
  WriteText(TStream::Error,
            std::string{"velmira: "} + what + ": " + SystemErrorText(GetLastError()) + "\n",
            ignored);
}

}  // namespace velmira
