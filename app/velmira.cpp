// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "QuitSignals.h"
#include "SdlApplication.h"
#include "StandardOutput.h"
#include "WaylandApplication.h"

namespace {
constexpr std::string_view kHowToEnd =
    "Close the window, or press\nCtrl-C in the terminal it was started from, to end it.\n";

// Wayland where a compositor is named, unless VELMIRA_BACKEND says otherwise.
bool UseWayland() {
  const char* chosen = std::getenv("VELMIRA_BACKEND");
  if (chosen != nullptr && *chosen != '\0') return std::string_view{chosen} == "wayland";
  const char* compositor = std::getenv("WAYLAND_DISPLAY");
  return compositor != nullptr && *compositor != '\0';
}

int RunOnWayland() {
  velmira::TWaylandApplication application;
  std::string error;
  if (!application.Open(error) || !application.CreateMainForm(error)) {
    std::fprintf(stderr, "velmira: %s\n", error.c_str());
    return 1;
  }
  return application.Run();
}

}  // namespace

int main(int argc, char** argv) {
  // From here on SIGINT and SIGTERM reach the program only where its loop waits.
  velmira::TQuitSignals::InstallBlocked();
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
  if (UseWayland()) return RunOnWayland();
  velmira::TSdlApplication application;
  if (!application.Initialize() || !application.CreateMainForm()) {
    std::fprintf(stderr, "velmira: %s\n", application.Error().c_str());
    return 1;
  }
  return application.Run();
}
