// SPDX-License-Identifier: MIT
// Win32Application.cpp: the window class, the source's window, the wait, the title, the picture
// shown where a frame changed, and the messages every window handles alike.
#include "Win32Application.h"

#include "Console.h"
#include "Resources.h"
#include "Utf16.h"

namespace velmira {

namespace {
// Room for every title the form shows, the longest "… renderized points (… sec)" included.
constexpr std::size_t kCaptionCapacity = 64;

HICON MainIcon(HINSTANCE instance, int size_metric) {
  const int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VELMIRA_MAIN_ICON), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}
}  // namespace

TWin32Application::TWin32Application(HINSTANCE instance, std::unique_ptr<TWin32WindowSource> source)
    : instance_(instance), source_(std::move(source)) {}

TWin32Application::~TWin32Application() {
  // In reverse order of making: the picture, the window, the class; the source after them.
  presenter_.reset();
  if (window_ != nullptr) {
    // Still there when the run ended on its limit: no message of its going reaches anyone.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (class_ != 0) UnregisterClassW(source_->ClassName(), instance_);
}

TOutcome TWin32Application::Connect() {
  if (TOutcome started = wait_.Start(); !started.IsOk()) return started;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ForwardToOwner<TWin32Application>;
  wc.hInstance = instance_;
  wc.hCursor = source_->ShowsCursor() ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
  // The picture paints every pixel: no background erase, so no flicker.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = source_->ClassName();
  wc.hIcon = MainIcon(instance_, SM_CXICON);
  wc.hIconSm = MainIcon(instance_, SM_CXSMICON);
  class_ = RegisterClassExW(&wc);
  if (class_ == 0) return SystemFailure("cannot register the window class");
  return TOutcome::Ok();
}

TOutcome TWin32Application::Show(TMainForm& form, TLiveLoop& loop) {
  loop_ = &loop;
  caption_.reserve(kCaptionCapacity);
  if (TOutcome made = source_->Create(*this, form, loop); !made.IsOk()) return made;
  if (window_ == nullptr || !presenter_) return TOutcome::Failed("cannot create the window");
  // The timers start, and the whole picture is drawn, before the window first shows.
  loop.Start();
  source_->Show(window_);
  return TOutcome::Ok();
}

TResult<HWND> TWin32Application::MakeWindow(DWORD ex_style, DWORD style, const RECT& frame,
                                            HWND parent, const std::wstring& caption) {
  window_ = CreateWindowExW(ex_style, source_->ClassName(), caption.c_str(), style, frame.left,
                            frame.top, frame.right - frame.left, frame.bottom - frame.top, parent,
                            nullptr, instance_, this);
  if (window_ == nullptr) return SystemFailure("cannot create the window");
  return window_;
}

TResult<TWin32Presenter*> TWin32Application::MakePicture(int width, int height) {
  auto made = TWin32Presenter::Create(window_, width, height);
  if (!made.IsOk()) return made.Outcome();
  presenter_ = std::move(made).Value();
  return presenter_.get();
}

void TWin32Application::WaitAndDispatch(std::optional<TClockTime> until) {
  wait_.WaitAndDispatch(*loop_, source_->WakeAt(until));
  if (!loop_->Quitting()) source_->AfterWait(*loop_);
}

TOutcome TWin32Application::ShowCaption(const std::string& caption) {
  if (window_ == nullptr || !source_->ShowsCaption()) return TOutcome::Ok();
  Widen(caption, caption_);
  if (SetWindowTextW(window_, caption_.c_str()) != FALSE) return TOutcome::Ok();
  return SystemFailure();
}

TOutcome TWin32Application::Present(const TForm& form, const TFrameDamage& damage) {
  if (!presenter_) return TOutcome::Ok();  // the window is gone
  if (TOutcome shown = presenter_->Present(form, damage); !shown.IsOk()) return shown;
  // Paints what was invalidated now, instead of when the queue next runs dry.
  UpdateWindow(window_);
  return TOutcome::Ok();
}

void TWin32Application::Report(std::string_view line) {
  // Nowhere left to say that it could not be said.
  (void)WriteText(TStream::Error, line);
}

LRESULT TWin32Application::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const auto handled = source_->Handle(message, wparam, lparam)) return *handled;
  switch (message) {
    case WM_PAINT:
      // The picture always holds the whole client area: a restore or an uncovering is a paint.
      if (!presenter_) break;
      presenter_->Paint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint covers every pixel
    case WM_ENDSESSION:
      // The session ends: Windows may end the process once this returns.
      if (wparam != FALSE) loop_->Quit(0);
      return 0;
    case WM_DESTROY:
      // Closed (the close button, Alt+F4), or gone with a preview's parent: the program ends.
      presenter_.reset();
      window_ = nullptr;
      loop_->Quit(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace velmira
