// SPDX-License-Identifier: MIT
// PreviewWindow.h: the screen saver's preview: a child filling a window that Windows gives (the
// settings' little screen), the star field shrunk into it, ending when that window goes.
#pragma once

#include <windows.h>

#include "Win32Application.h"
#include "WindowSource.h"

namespace velmira {

class TPreviewWindow final : public TWin32WindowSource {
 public:
  explicit TPreviewWindow(HWND parent);

  const wchar_t* ClassName() const override { return L"VelmiraSaver"; }
  TOutcome Create(TWin32Application& application, TMainForm& form, TLiveLoop& loop) override;
  void Show(HWND window) override;
  std::optional<LRESULT> Handle(UINT /*message*/, WPARAM /*wparam*/, LPARAM /*lparam*/) override {
    return std::nullopt;
  }
  void AfterWait(TLiveLoop& loop) override;
  // The parent window's handle.
  std::uint64_t SeedSalt() const override;

 private:
  HWND parent_;
};

}  // namespace velmira
