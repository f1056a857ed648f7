// SPDX-License-Identifier: MIT
// Win32Application.h: the live back end on Windows, on the Win32 API, for every kind of window
// its window source gives. It sleeps in MsgWaitForMultipleObjectsEx on a waitable timer set to
// the loop's next deadline, hands messages to the source, presents through a DIB section, and
// ends when the window goes or the session ends.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "LiveApplication.h"
#include "MessageWait.h"
#include "Win32Presenter.h"
#include "WindowProcedure.h"
#include "WindowSource.h"

namespace velmira {

class TWin32Application final : public TLiveBackEnd, public TLiveWait {
 public:
  TWin32Application(HINSTANCE instance, std::unique_ptr<TWin32WindowSource> source);
  ~TWin32Application() override;
  TWin32Application(const TWin32Application&) = delete;
  TWin32Application& operator=(const TWin32Application&) = delete;
  TWin32Application(TWin32Application&&) = delete;
  TWin32Application& operator=(TWin32Application&&) = delete;

  // TLiveBackEnd: the timer and the window class; the source's window for the form.
  TOutcome Connect() override;
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  std::uint64_t SeedSalt() const override { return source_->SeedSalt(); }

  // TLiveWait.
  void WaitAndDispatch(std::optional<TClockTime> until) override;
  // TLiveView.
  TOutcome ShowCaption(const std::string& caption) override;
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;
  void Report(std::string_view line) override;

  // For the window source while it makes its window: a window of the class, with `frame` in
  // screen coordinates (or its parent's client area), or why Windows refused it.
  TResult<HWND> MakeWindow(DWORD ex_style, DWORD style, const RECT& frame, HWND parent,
                           const std::wstring& caption);
  // A picture of `width` × `height` for the window, in place of any before, or why there is
  // none (the one before stays).
  TResult<TWin32Presenter*> MakePicture(int width, int height);

  HWND Window() const { return window_; }
  TWin32Presenter* Presenter() const { return presenter_.get(); }

 private:
  template <class TOwner>
  friend LRESULT CALLBACK ForwardToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  HINSTANCE instance_;
  std::unique_ptr<TWin32WindowSource> source_;
  TMessageWait wait_;
  ATOM class_ = 0;
  TLiveLoop* loop_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<TWin32Presenter> presenter_;
  // The title as Windows takes it, kept so that a new title allocates nothing.
  std::wstring caption_;
};

}  // namespace velmira
