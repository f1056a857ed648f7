// SPDX-License-Identifier: MIT
// MainWindow.h: the program's own window: a fixed frame with a caption, the system menu and a
// minimise box around the form's client area, drawn at the monitor's scale (its DPI over 96,
// or the factor VELMIRA_SCALE fixes, never so large that the window would not fit the
// monitor's work area) and made anew when the window moves to a monitor of another DPI. A press on
// the stars holds the mouse until every button is up; frames go on while Windows runs a loop of its
// own to move the window or show its menu.
#pragma once

#include <windows.h>

#include <optional>

#include "Win32Application.h"
#include "WindowSource.h"

namespace velmira {

class TMainWindow final : public TWin32WindowSource {
 public:
  // `fixed_scale`: a whole factor that holds on every monitor; nothing to follow each one's DPI.
  explicit TMainWindow(std::optional<int> fixed_scale);

  const wchar_t* ClassName() const override { return L"TMainForm"; }
  bool ShowsCaption() const override { return true; }
  TOutcome Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) override;
  void Show(HWND window) override;
  std::optional<LRESULT> Handle(UINT message, WPARAM wparam, LPARAM lparam) override;

  // Device pixels per pixel of the form, now.
  TScale Scale() const { return scale_; }

 private:
  // The scale at `dpi` on the monitor whose work area is `work`.
  TScale ScaleAt(unsigned dpi, const RECT& work) const;
  // The window's frame around the client area at `scale`, for a monitor of `dpi`, with its
  // top-left corner at `left`, `top`.
  RECT FrameAt(TScale scale, unsigned dpi, int left, int top) const;
  // A picture of the client area at `scale`, drawn whole at the loop's next present.
  TOutcome MakePicture(TScale scale);
  // The client-area point of the form under a device pixel of the client area.
  TPixelPos ClientPoint(int x, int y) const;
  bool MouseMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT DpiChanged(unsigned dpi, const RECT& suggested);

  std::optional<int> fixed_scale_;
  TWin32Application* application_ = nullptr;
  TMainForm* form_ = nullptr;
  TLiveLoop* loop_ = nullptr;
  HWND window_ = nullptr;
  DWORD style_ = 0;
  TScale scale_;
};

}  // namespace velmira
