// SPDX-License-Identifier: MIT
// velmira_windows.cpp: the program on Windows: the star field in its window until it is closed.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Console.h"
#include "Dpi.h"
#include "LiveApplication.h"
#include "MainWindow.h"
#include "UserLocale.h"
#include "Utf16.h"
#include "Win32Application.h"

namespace {
constexpr std::string_view kHowToEnd = "Close the window, or press\nAlt+F4 on it, to end it.\n";

// As on every platform: output that could not be written is an error.
int Written(velmira::TStream stream, const std::string& text, int code) {
  std::string error;
  if (velmira::WriteText(stream, text, error)) return code;
  velmira::WriteText(velmira::TStream::Error, "velmira: write error: " + error + "\n", error);
  return 1;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  using velmira::TStream;
  using TAction = velmira::TCommandLine::TAction;
  std::vector<std::string> utf8;
  for (int i = 1; i < argc; ++i) utf8.push_back(velmira::Narrow(argv[i]));
  const std::vector<std::string_view> args(utf8.begin(), utf8.end());
  const velmira::TCommandLine command = velmira::ParseCommandLine(args);
  switch (command.Action) {
    case TAction::Help:
      return Written(TStream::Output, velmira::UsageText(kHowToEnd), 0);
    case TAction::Version:
      return Written(TStream::Output, velmira::VersionText(VELMIRA_VERSION), 0);
    case TAction::Refuse:
      Written(TStream::Error, velmira::RefusalText(command.Unexpected), 2);
      return 2;
    case TAction::Run:
      break;
  }
  const velmira::TScaleSetting scale = velmira::ScaleFromEnvironment();
  if (!scale.Refusal.empty()) return Written(TStream::Error, "velmira: " + scale.Refusal + "\n", 1);
  velmira::TWin32Application back_end{GetModuleHandleW(nullptr),
                                      std::make_unique<velmira::TMainWindow>(scale.Scale)};
  velmira::TLiveApplication application{back_end, velmira::UserNumberFormat()};
  const velmira::TEnding ending = application.Run(back_end);
  if (!ending.Failure.empty())
    return Written(TStream::Error, "velmira: " + ending.Failure + "\n", 1);
  return ending.Code;
}
