// SPDX-License-Identifier: MIT
// velmira_saver.cpp: velmira.scr, the star field as a Windows screen saver: its settings, a
// preview in a window Windows gives, or the saver itself, as its switches say.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Console.h"
#include "SaverArguments.h"
#include "Utf16.h"
#include "Win32Saver.h"

namespace {
// As on every platform: output that could not be written is an error.
int Written(velmira::TStream stream, const std::string& text, int code) {
  std::string error;
  if (velmira::WriteText(stream, text, error)) return code;
  velmira::WriteText(velmira::TStream::Error, "velmira: write error: " + error + "\n", error);
  return 1;
}

HWND WindowOf(std::uint64_t handle) {
  // A handle on the command line is the window's number.
  return reinterpret_cast<HWND>(  // NOLINT(performance-no-int-to-ptr)
      static_cast<std::uintptr_t>(handle));
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  using velmira::TStream;
  using TAction = velmira::TSaverArguments::TAction;
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(velmira::Narrow(argv[i]));
  const std::vector<std::string_view> args(utf8.begin(), utf8.end());
  const velmira::TSaverArguments command = velmira::ParseSaverArguments(args);
  velmira::TSaverMode mode = velmira::TSaverMode::Run;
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
      mode = velmira::TSaverMode::Preview;
      break;
    case TAction::Run:
      break;
  }
  velmira::TWin32Saver saver{GetModuleHandleW(nullptr), mode, WindowOf(command.Window)};
  if (!saver.Initialize() || !saver.Create()) {
    return Written(TStream::Error, "velmira: " + saver.Error() + "\n", 1);
  }
  return saver.Run();
}
