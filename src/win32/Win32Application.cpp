// SPDX-License-Identifier: MIT
// Win32Application.cpp: window class and window, messages as the form's mouse and the loop's
// repaints and quits, the title, and the picture shown where the frame changed.
#include "Win32Application.h"

#include "Console.h"
#include "Resources.h"
#include "UserLocale.h"
#include "Utf16.h"
#include "Win32Events.h"
#include "WindowProcedure.h"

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
  // In reverse order of making: the picture, the window, the loop, the form, the class.
  presenter_.reset();
  if (window_ != nullptr) {
    // Still there when Run ended on its limit: no message of its going reaches the loop.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  loop_.reset();
  form_.reset();
  if (class_ != 0) UnregisterClassW(kClassName, instance_);
}

bool TWin32Application::Initialize() {
  if (!wait_.Valid()) return Failed("cannot make a timer");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ForwardToOwner<TWin32Application>;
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
  loop_ = std::make_unique<TLiveLoop>(*form_, *this);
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
  presenter_ = TWin32Presenter::Create(window_, form);
  if (!presenter_) return Failed("cannot draw in the window");
  // The timers start, and the whole picture is drawn, before the window first shows.
  loop_->Start();
  ShowWindow(window_, SW_SHOWDEFAULT);
  UpdateWindow(window_);
  return true;
}

int TWin32Application::Run(std::optional<std::chrono::milliseconds> limit) {
  return loop_->Run(limit);
}

void TWin32Application::WaitAndDispatch(std::optional<TClockTime> until) {
  wait_.WaitAndDispatch(*loop_, until);
}

bool TWin32Application::ShowCaption(const std::string& caption) {
  if (window_ == nullptr) return true;
  Widen(caption, caption_);
  if (SetWindowTextW(window_, caption_.c_str()) != FALSE) return true;
  failure_ = GetLastError();
  return false;
}

bool TWin32Application::Present(const TForm& form, const TFrameDamage& damage) {
  if (!presenter_) return true;  // the window is gone
  if (!presenter_->Present(form, damage)) {
    failure_ = GetLastError();
    return false;
  }
  // Paints what was invalidated now, instead of when the queue next runs dry.
  UpdateWindow(window_);
  return true;
}

std::string TWin32Application::FailureText() const {
  return SystemErrorText(failure_);
}

void TWin32Application::Report(std::string_view line) {
  std::string ignored;
  WriteText(TStream::Error, line, ignored);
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
      // The picture always holds the whole client area: a restore or an uncovering is a paint.
      presenter_->Paint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint covers every pixel
    case WM_SYSCOLORCHANGE:
      // The margin shows the user's button face: all of the picture again, now.
      loop_->Repaint();
      loop_->Present();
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
      if (wparam == kModalLoopTimer) loop_->FireDueTimers();
      return 0;
    case WM_ENDSESSION:
      // The session ends: Windows may end the process once this returns.
      if (wparam != FALSE) loop_->Quit(0);
      return 0;
    case WM_DESTROY:
      // Closed (the close button, Alt+F4): the window goes, and the program ends.
      presenter_.reset();
      window_ = nullptr;
      loop_->Quit(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

bool TWin32Application::Failed(const char* what) {
  error_ = std::string{what} + ": " + SystemErrorText(GetLastError());
  return false;
}

}  // namespace velmira
