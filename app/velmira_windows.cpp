// SPDX-License-Identifier: MIT
// velmira_windows.cpp: the program on Windows: the star field in its window until it is closed.
#include <windows.h>

#include <memory>
#include <string_view>

#include "CommandArguments.h"
#include "CommandLine.h"
#include "Console.h"
#include "Dpi.h"
#include "LiveApplication.h"
#include "MainWindow.h"
#include "UserLocale.h"
#include "Win32Application.h"

namespace {
// Help, version and refused arguments are answered before any window object exists. Otherwise the
// scale setting is checked, a main window goes into the Win32 back end, and the live application
// runs on that back end. Its ending supplies the exit code.
constexpr std::string_view kHowToEnd = "Close the window, or press\nAlt+F4 on it, to end it.\n";
}  // namespace

int wmain(int argc, wchar_t** argv) {
  using velmira::TStream;
  using velmira::Written;
  using TAction = velmira::TCommandLine::TAction;
  const velmira::TCommandArguments args{argc, argv};
  const velmira::TCommandLine command = velmira::ParseCommandLine(args.Views());
  switch (command.Action) {
    case TAction::Help:
      return Written(TStream::Output, velmira::UsageText(kHowToEnd), 0);
    case TAction::Version:
      return Written(TStream::Output, velmira::VersionText(VELMIRA_VERSION), 0);
    case TAction::Refuse:
      Written(TStream::Error, velmira::RefusalText(command), 2);
      // Gives 2 whatever Written returned, so a refused command line keeps its own code; a refused
      // scale below passes 1.
      return 2;
    case TAction::Run:
      break;
  }
  const velmira::TScaleSetting scale = velmira::ScaleFromEnvironment();
  if (!scale.Refusal.empty()) return Written(TStream::Error, "velmira: " + scale.Refusal + "\n", 1);
  velmira::TWin32Application back_end{GetModuleHandleW(nullptr),
                                      std::make_unique<velmira::TMainWindow>(scale.Scale)};
  // Declared after back_end, which it is built on, so it is destroyed first.
  velmira::TLiveApplication application{back_end, velmira::UserNumberFormat()};
  const velmira::TEnding ending = application.Run(back_end);
  // A failure with text passes 1 to Written; ending.Code counts only when the text is empty.
  if (!ending.Failure.empty())
    return Written(TStream::Error, "velmira: " + ending.Failure + "\n", 1);
  return ending.Code;
}
