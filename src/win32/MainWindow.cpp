// SPDX-License-Identifier: MIT
// MainWindow.cpp: the frame at the monitor's DPI, WM_DPICHANGED, the mouse mapped back to the
// form's pixels with its capture, the button face, and the timer of Windows' own loops.
#include "MainWindow.h"

#include <algorithm>

#include "Dpi.h"
#include "Utf16.h"
#include "Win32Events.h"

namespace velmira {

namespace {
// While Windows moves the window or shows its menu it runs a loop of its own, which delivers
// WM_TIMER but not our waitable timer: this timer keeps the frames coming meanwhile.
constexpr UINT_PTR kModalLoopTimer = 1;

DWORD StyleOf(const TForm& form) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (form.BorderStyle == TBorderStyle::bsSizeable) style |= WS_THICKFRAME;
  if (form.Minimisable) style |= WS_MINIMIZEBOX;
  if (form.Maximisable) style |= WS_MAXIMIZEBOX;
  return style;
}

// The form's colour as this system shows it: the button face is the user's, not a constant.
TColor MarginOf(const TForm& form) {
  // COLORREF is 0x00BBGGRR, as TColor is.
  return form.Color == clBtnFace ? static_cast<TColor>(GetSysColor(COLOR_BTNFACE)) : form.Color;
}

// A device coordinate outside the picture (a captured mouse beyond the window) in pixels of the
// form, rounded toward minus infinity.
int LogicalOf(TScale scale, int device) {
  const long long scaled = static_cast<long long>(device) * scale.Denominator;
  const long long q = scaled / scale.Numerator;
  return static_cast<int>(q * scale.Numerator > scaled ? q - 1 : q);
}
// The work area of `monitor`: the monitor less the task bar and docked bars. Nothing when
// Windows cannot say, and then no bound.
RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info) == FALSE) return {0, 0, 0x7FFF, 0x7FFF};
  return info.rcWork;
}

RECT WorkAreaAt(POINT point) {
  return WorkAreaOf(MonitorFromPoint(point, MONITOR_DEFAULTTOPRIMARY));
}

// `frame` moved left and up as far as it takes to lie on its monitor's work area (a window
// scaled up on a small screen), never past the work area's top-left corner.
RECT OnItsMonitor(RECT frame) {
  const RECT work = WorkAreaAt({frame.left, frame.top});
  const LONG dx = std::max(std::min(frame.right, work.right) - frame.right, work.left - frame.left);
  const LONG dy =
      std::max(std::min(frame.bottom, work.bottom) - frame.bottom, work.top - frame.top);
  OffsetRect(&frame, std::min<LONG>(dx, 0), std::min<LONG>(dy, 0));
  return frame;
}
}  // namespace

TMainWindow::TMainWindow(std::optional<int> fixed_scale) : fixed_scale_(fixed_scale) {}

TScale TMainWindow::ScaleAt(unsigned dpi, const RECT& work) const {
  const TScale wanted = fixed_scale_ ? TScale{*fixed_scale_, 1} : ScaleAtDpi(dpi);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, style_, FALSE, 0, dpi);
  return FittingScale(wanted, {form_->ClientWidth, form_->ClientHeight},
                      {frame.right - frame.left, frame.bottom - frame.top},
                      {work.right - work.left, work.bottom - work.top});
}

RECT TMainWindow::FrameAt(TScale scale, unsigned dpi, int left, int top) const {
  RECT frame{0, 0, scale.Device(form_->ClientWidth), scale.Device(form_->ClientHeight)};
  AdjustWindowRectExForDpi(&frame, style_, FALSE, 0, dpi);
  return {left, top, left + frame.right - frame.left, top + frame.bottom - frame.top};
}

TOutcome TMainWindow::Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) {
  application_ = &application;
  form_ = &form;
  loop_ = &loop;
  style_ = StyleOf(form);
  // The designed position is in the desktop's pixels as the window's size is: both scaled.
  const unsigned dpi = GetDpiForSystem();
  // The monitor of the designed position, which lies on the primary one at any scale.
  scale_ = ScaleAt(dpi, WorkAreaAt({form.Left, form.Top}));
  const RECT frame =
      OnItsMonitor(FrameAt(scale_, dpi, scale_.Device(form.Left), scale_.Device(form.Top)));
  std::wstring caption;
  Widen(form.Caption(), caption);
  const TResult<HWND> made = application.MakeWindow(0, style_, frame, nullptr, caption);
  if (!made.IsOk()) return made.Outcome();
  window_ = made.Value();
  // On a monitor of another DPI than the system's: sized for it at once.
  if (const unsigned own = GetDpiForWindow(window_); own != 0 && own != dpi) {
    RECT at{};
    GetWindowRect(window_, &at);
    scale_ = ScaleAt(own, WorkAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)));
    const RECT resized = FrameAt(scale_, own, at.left, at.top);
    SetWindowPos(window_, nullptr, resized.left, resized.top, resized.right - resized.left,
                 resized.bottom - resized.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return MakePicture(scale_);
}

void TMainWindow::Show(HWND window) {
  ShowWindow(window, SW_SHOWDEFAULT);
  UpdateWindow(window);
}

TOutcome TMainWindow::MakePicture(TScale scale) {
  const int width = scale.Device(form_->ClientWidth);
  const int height = scale.Device(form_->ClientHeight);
  const TResult<TWin32Presenter*> picture = application_->MakePicture(width, height);
  if (!picture.IsOk()) return picture.Outcome();
  picture.Value()->Show(*form_, TPictureLayout::Window(scale), {0, 0, width, height},
                        MarginOf(*form_));
  loop_->Repaint();
  return TOutcome::Ok();
}

TPixelPos TMainWindow::ClientPoint(int x, int y) const {
  const TWin32Presenter* presenter = application_->Presenter();
  const TWindowPicture* picture = presenter != nullptr ? presenter->PictureOf(*form_) : nullptr;
  if (picture != nullptr) {
    if (const auto inside = picture->ClientPoint(x, y)) return *inside;
  }
  return {static_cast<std::int16_t>(LogicalOf(scale_, x)),
          static_cast<std::int16_t>(LogicalOf(scale_, y))};
}

bool TMainWindow::MouseMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const auto mouse = MouseMessageOf(message, wparam, lparam);
  if (!mouse) return false;
  const TPixelPos at = ClientPoint(mouse->X, mouse->Y);
  if (mouse->Down) {
    // Held buttons keep the mouse, so that their release arrives from outside the window.
    if (GetCapture() != window_) SetCapture(window_);
    form_->MouseDown(mouse->Button, at.X, at.Y);
  } else {
    form_->MouseUp(mouse->Button, at.X, at.Y);
    if (!AnyButtonHeld(wparam) && GetCapture() == window_) ReleaseCapture();
  }
  return true;
}

LRESULT TMainWindow::DpiChanged(unsigned dpi, const RECT& suggested) {
  const RECT work = WorkAreaOf(MonitorFromRect(&suggested, MONITOR_DEFAULTTONEAREST));
  if (const TScale scale = ScaleAt(dpi, work); scale != scale_) {
    if (const TOutcome made = MakePicture(scale); made.IsOk()) {
      scale_ = scale;
    } else {
      loop_->ReportOnce("cannot draw in the window", made.Why());
    }
  }
  // The new picture whole before Windows paints the window at its new size.
  loop_->Present();
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Windows suggests the size of the scale its DPI asks for (unless it asked us): where the
  // monitor is too small for that, the client area is made the size of the scale taken, in the
  // frame as Windows draws it there.
  RECT client{};
  RECT frame{};
  if (GetClientRect(window_, &client) != FALSE && GetWindowRect(window_, &frame) != FALSE) {
    const int dx = scale_.Device(form_->ClientWidth) - client.right;
    const int dy = scale_.Device(form_->ClientHeight) - client.bottom;
    if (dx != 0 || dy != 0) {
      SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left + dx,
                   frame.bottom - frame.top + dy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
  }
  return 0;
}

std::optional<LRESULT> TMainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (MouseMessage(message, wparam, lparam)) {
    // The extra buttons' messages want TRUE.
    return message == WM_XBUTTONDOWN || message == WM_XBUTTONUP ? TRUE : 0;
  }
  // A message's parameters are pointers carried as integers.
  // NOLINTBEGIN(performance-no-int-to-ptr)
  switch (message) {
    case WM_CAPTURECHANGED:
      // Taken by another window, or by Windows itself (a switch of task, say): whatever is
      // held counts as released, so that the points title cannot stick.
      if (reinterpret_cast<HWND>(lparam) != window_) {
        const DWORD position = GetMessagePos();
        POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
        ScreenToClient(window_, &at);
        const TPixelPos point = ClientPoint(at.x, at.y);
        form_->MouseCaptureLost(point.X, point.Y);
      }
      return 0;
    case WM_SYSCOLORCHANGE:
      // The margin shows the user's button face: all of the picture again, now.
      if (TWin32Presenter* presenter = application_->Presenter(); presenter != nullptr) {
        presenter->Show(*form_, TPictureLayout::Window(scale_),
                        {0, 0, presenter->Width(), presenter->Height()}, MarginOf(*form_));
      }
      loop_->Repaint();
      loop_->Present();
      return 0;
    case WM_GETDPISCALEDSIZE: {
      // The size the window takes on a monitor of that DPI (the one it is mostly on by now), so
      // that the rectangle of WM_DPICHANGED holds the client area exactly.
      const auto dpi = static_cast<unsigned>(wparam);
      const RECT work = WorkAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
      const RECT frame = FrameAt(ScaleAt(dpi, work), dpi, 0, 0);
      auto* size = reinterpret_cast<SIZE*>(lparam);
      *size = {frame.right - frame.left, frame.bottom - frame.top};
      return TRUE;
    }
    case WM_DPICHANGED:
      return DpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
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
    default:
      return std::nullopt;
  }
  // NOLINTEND(performance-no-int-to-ptr)
}

}  // namespace velmira
