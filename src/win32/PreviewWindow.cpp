// SPDX-License-Identifier: MIT
// PreviewWindow.cpp: a child of the parent's client size, and the parent watched after each wait.
#include "PreviewWindow.h"

#include <cstdint>

#include "Console.h"
#include "MonitorField.h"

namespace velmira {

TPreviewWindow::TPreviewWindow(HWND parent) : parent_(parent) {}

TOutcome TPreviewWindow::Create(TWin32Application& application, TMainForm& form,
                                TLiveLoop& /*loop*/) {
  RECT client{};
  if (GetClientRect(parent_, &client) == FALSE) {
    return SystemFailure("cannot read the preview window");
  }
  if (const TResult<HWND> made = application.MakeWindow(0, WS_CHILD, client, parent_, L"");
      !made.IsOk()) {
    return made.Outcome();
  }
  const TResult<TWin32Presenter*> picture = application.MakePicture(client.right, client.bottom);
  if (!picture.IsOk()) return picture.Outcome();
  picture.Value()->Show(form, TPictureLayout::Field(FieldImageOf(form)),
                        {0, 0, client.right, client.bottom}, clBlack);
  return TOutcome::Ok();
}

void TPreviewWindow::Show(HWND window) {
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
}

void TPreviewWindow::AfterWait(TLiveLoop& loop) {
  // A parent in another program may go without its child being told.
  if (IsWindow(parent_) == FALSE) loop.Quit(0);
}

std::uint64_t TPreviewWindow::SeedSalt() const {
  return reinterpret_cast<std::uintptr_t>(parent_);
}

}  // namespace velmira
