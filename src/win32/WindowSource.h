// SPDX-License-Identifier: MIT
// WindowSource.h: what a Win32 application's window is for, and what only that kind of window
// does: a window of the program's own, a screen saver over every monitor, or a preview inside a
// window Windows gives. The application does the rest, once for them all: the window class, the
// wait, the picture and its paints, the end of the session and the window's going.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "LiveApplication.h"

namespace velmira {

class TWin32Application;

class TWin32WindowSource {
 public:
  TWin32WindowSource() = default;
  virtual ~TWin32WindowSource() = default;
  TWin32WindowSource(const TWin32WindowSource&) = delete;
  TWin32WindowSource& operator=(const TWin32WindowSource&) = delete;
  TWin32WindowSource(TWin32WindowSource&&) = delete;
  TWin32WindowSource& operator=(TWin32WindowSource&&) = delete;

  // The name of the window class, and whether the pointer shows over the window.
  virtual const wchar_t* ClassName() const = 0;
  virtual bool ShowsCursor() const { return true; }
  // Whether the form's title is the window's.
  virtual bool ShowsCaption() const { return false; }

  // Makes the window for `form` (application.MakeWindow) and its picture
  // (application.MakePicture); its messages may reach the source from then on.
  virtual TOutcome Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) = 0;
  // Shows the window once the loop has started and drawn the first picture.
  virtual void Show(HWND window) = 0;

  // A message for the window: its result when the source handled it, else nothing (the
  // application's own handling, then Windows' default).
  virtual std::optional<LRESULT> Handle(UINT message, WPARAM wparam, LPARAM lparam) = 0;
  // The earliest of `until` and what else the source must wake for.
  virtual std::optional<TClockTime> WakeAt(std::optional<TClockTime> until) const { return until; }
  // After each wait, its messages dispatched.
  virtual void AfterWait(TLiveLoop& /*loop*/) {}
  // TLiveBackEnd::SeedSalt.
  virtual std::uint64_t SeedSalt() const { return 0; }
};

}  // namespace velmira
