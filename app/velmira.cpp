// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "SdlApplication.h"
#include "StandardOutput.h"

namespace {
constexpr std::string_view kHowToEnd =
    "Close the window, or press\nCtrl-C in the terminal it was started from, to end it.\n";

}  // namespace

int main(int argc, char** argv) {
  using TAction = velmira::TCommandLine::TAction;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const velmira::TCommandLine command = velmira::ParseCommandLine(args);
  switch (command.Action) {
    case TAction::Help:
      std::fputs(velmira::UsageText(kHowToEnd).c_str(), stdout);
      return velmira::CloseStandardOutput("velmira", 0);
    case TAction::Version:
      std::fputs(velmira::VersionText(VELMIRA_VERSION).c_str(), stdout);
      return velmira::CloseStandardOutput("velmira", 0);
    case TAction::Refuse:
      std::fputs(velmira::RefusalText(command.Unexpected).c_str(), stderr);
      return 2;
    case TAction::Run:
      break;
  }
  velmira::TSdlApplication application;
  if (!application.Initialize() || !application.CreateMainForm()) {
    std::fprintf(stderr, "velmira: %s\n", application.Error().c_str());
    return 1;
  }
  return application.Run();
}
