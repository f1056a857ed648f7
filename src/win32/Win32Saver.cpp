// SPDX-License-Identifier: MIT
// Win32Saver.cpp: the saver's window over every monitor or inside its parent, the messages
// that end it, and the field scaled onto it.
#include "Win32Saver.h"

#include <windowsx.h>

#include <cstdlib>

#include "Console.h"
#include "Monitors.h"
#include "Resources.h"
#include "UserLocale.h"
#include "WindowProcedure.h"

namespace velmira {

namespace {
constexpr wchar_t kClassName[] = L"VelmiraSaver";
}  // namespace

TWin32Saver::TWin32Saver(HINSTANCE instance, TSaverMode mode, HWND parent)
    : instance_(instance),
      mode_(mode),
      parent_(parent),
      run_time_{clock_, TRandom{}, UserNumberFormat()} {}

TWin32Saver::~TWin32Saver() {
  // In reverse order of making: the picture, the window, the cursor, the loop, the form, the
  // class.
  presenter_.reset();
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (cursor_hidden_) ShowCursor(TRUE);
  loop_.reset();
  form_.reset();
  if (class_ != 0) UnregisterClassW(kClassName, instance_);
}

bool TWin32Saver::Initialize() {
  if (!wait_.Valid()) return Failed("cannot make a timer");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ForwardToOwner<TWin32Saver>;
  wc.hInstance = instance_;
  // Running, no cursor shows over the saver.
  wc.hCursor = mode_ == TSaverMode::Run ? nullptr : LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;  // the picture paints every pixel
  wc.hIcon = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(VELMIRA_MAIN_ICON),
                                           IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                           GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  wc.lpszClassName = kClassName;
  class_ = RegisterClassExW(&wc);
  if (class_ == 0) return Failed("cannot register the window class");
  return true;
}

bool TWin32Saver::Create() {
  form_ = std::make_unique<TMainForm>(run_time_);
  const auto images = form_->Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i] == &form_->RenderAreaImage) field_index_ = i;
  }
  loop_ = std::make_unique<TLiveLoop>(*form_, *this);
  const TImage& field = form_->RenderAreaImage;
  std::vector<TRect> screens;
  int width = 0;
  int height = 0;
  if (mode_ == TSaverMode::Run) {
    const RECT desktop = VirtualScreen();
    width = desktop.right - desktop.left;
    height = desktop.bottom - desktop.top;
    screens = MonitorsOn(desktop);
    window_ = CreateWindowExW(WS_EX_TOPMOST, kClassName, L"", WS_POPUP, desktop.left, desktop.top,
                              width, height, nullptr, nullptr, instance_, this);
  } else {
    RECT client{};
    if (GetClientRect(parent_, &client) == FALSE) return Failed("cannot read the preview window");
    width = client.right;
    height = client.bottom;
    screens.push_back({0, 0, width, height});
    window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD, 0, 0, width, height, parent_, nullptr,
                              instance_, this);
  }
  if (window_ == nullptr) return Failed("cannot create the window");
  presenter_ = TScaledPresenter::Create(window_, width, height, field.Width, field.Height, screens);
  if (!presenter_) return Failed("cannot draw in the window");
  if (mode_ == TSaverMode::Run) {
    start_known_ = GetCursorPos(&start_) != FALSE;
    ShowCursor(FALSE);
    cursor_hidden_ = true;
  }
  // The timers start, and the whole picture is drawn, before the window first shows.
  loop_->Start();
  ShowWindow(window_, SW_SHOW);
  if (mode_ == TSaverMode::Run) SetForegroundWindow(window_);
  UpdateWindow(window_);
  return true;
}

int TWin32Saver::Run(std::optional<std::chrono::milliseconds> limit) {
  return loop_->Run(limit);
}

void TWin32Saver::WaitAndDispatch(std::optional<TClockTime> until) {
  wait_.WaitAndDispatch(*loop_, until);
  // A parent in another program may go without its child being told.
  if (mode_ == TSaverMode::Preview && IsWindow(parent_) == FALSE) loop_->Quit(0);
}

bool TWin32Saver::ShowCaption(const std::string& /*caption*/) {
  return true;  // a saver shows no title
}

bool TWin32Saver::Present(const TForm& form, const TFrameDamage& damage) {
  if (!presenter_) return true;  // the window is gone
  const TImage* field = form.Images()[field_index_];
  if (!presenter_->Present(field->Picture(), damage.Pixels(field_index_), damage.Everything())) {
    failure_ = GetLastError();
    return false;
  }
  UpdateWindow(window_);
  return true;
}

std::string TWin32Saver::FailureText() const {
  return SystemErrorText(failure_);
}

void TWin32Saver::Report(std::string_view line) {
  std::string ignored;
  WriteText(TStream::Error, line, ignored);
}

bool TWin32Saver::EndsTheSaver(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      // Windows also sends this when nothing moved (a window appeared under the pointer, say):
      // only the distance from where the pointer was at the start counts.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ClientToScreen(window_, &at);
      if (!start_known_) {
        start_ = at;
        start_known_ = true;
        return false;
      }
      return std::abs(at.x - start_.x) > kMoveTolerance ||
             std::abs(at.y - start_.y) > kMoveTolerance;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      return true;
    case WM_ACTIVATE:
      return LOWORD(wparam) == WA_INACTIVE;
    case WM_ACTIVATEAPP:
      return wparam == FALSE;
    default:
      return false;
  }
}

void TWin32Saver::End() {
  if (ending_) return;
  ending_ = true;
  PostQuitMessage(0);
}

LRESULT TWin32Saver::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (mode_ == TSaverMode::Run) {
    if (EndsTheSaver(message, wparam, lparam)) {
      End();
      return 0;
    }
    if (message == WM_SETCURSOR) {
      SetCursor(nullptr);
      return TRUE;
    }
    // No other saver starts over this one.
    if (message == WM_SYSCOMMAND && ((wparam & 0xFFF0U) == SC_SCREENSAVE)) return 0;
  }
  switch (message) {
    case WM_PAINT:
      presenter_->Paint();
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) loop_->Quit(0);
      return 0;
    case WM_DESTROY:
      // Closed, or gone with the preview's parent.
      presenter_.reset();
      window_ = nullptr;
      loop_->Quit(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

bool TWin32Saver::Failed(const char* what) {
  error_ = std::string{what} + ": " + SystemErrorText(GetLastError());
  return false;
}

}  // namespace velmira
