// SPDX-License-Identifier: MIT
// velmira_saver.cpp: velmira.scr, the star field as a Windows screen saver: its settings, a
// preview in a window Windows gives, or the saver itself, as its switches say.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "CommandArguments.h"
#include "CommandLine.h"
#include "Console.h"
#include "LiveApplication.h"
#include "PreviewWindow.h"
#include "SaverArguments.h"
#include "SaverWindow.h"
#include "UserLocale.h"
#include "Win32Application.h"

namespace {
HWND WindowOf(std::uint64_t handle) {
  // A handle on the command line is the window's number.
  return reinterpret_cast<HWND>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<std::uintptr_t>(handle));
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  using velmira::TStream;
  using velmira::Written;
  using TAction = velmira::TSaverArguments::TAction;
  const velmira::TCommandArguments args{argc, argv};
  const velmira::TSaverArguments command = velmira::ParseSaverArguments(args.Views());
  std::unique_ptr<velmira::TWin32WindowSource> source;
  switch (command.Action) {
    case TAction::Help:
      return Written(TStream::Output, velmira::SaverUsageText(), 0);
    case TAction::Version:
      return Written(TStream::Output, velmira::VersionText(VELMIRA_VERSION), 0);
    case TAction::Refuse:
      Written(TStream::Error, velmira::RefusalText(command.Unexpected), 2);
      return 2;
    case TAction::Settings: {
      HWND owner = WindowOf(command.Window);
      if (IsWindow(owner) == FALSE) owner = nullptr;
      MessageBoxW(owner, L"This screen saver has no settings.", L"Velmira",
                  MB_OK | MB_ICONINFORMATION);
      return 0;
    }
    case TAction::Preview:
      source = std::make_unique<velmira::TPreviewWindow>(WindowOf(command.Window));
      break;
    case TAction::Run:
      source = std::make_unique<velmira::TSaverWindow>();
      break;
  }
  velmira::TWin32Application back_end{GetModuleHandleW(nullptr), std::move(source)};
  velmira::TLiveApplication application{back_end, velmira::UserNumberFormat()};
  const velmira::TEnding ending = application.Run(back_end);
  if (!ending.Failure.empty())
    return Written(TStream::Error, "velmira: " + ending.Failure + "\n", 1);
  return ending.Code;
}
