// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BackendChoice.h"
#include "CommandLine.h"
#include "QuitSignals.h"
#include "ScreenSaver.h"
#include "StandardOutput.h"
#include "UserLocale.h"
#include "X11Application.h"
#if VELMIRA_WAYLAND_BUILT
#include "LiveApplication.h"
#include "WaylandApplication.h"
#endif

namespace {
constexpr std::string_view kHowToEnd =
    "Close the window, or press\nCtrl-C in the terminal it was started from, to end it.\n";

// Runs the star field on one window system: its exit code, or nothing when that system cannot
// be reached (`error` says why) and the next may be tried.
template <class TApplication>
std::optional<int> RunOn(std::string& error) {
  TApplication application;
  if (!application.Open(error)) return std::nullopt;
  if (!application.CreateMainForm(error)) {
    std::fprintf(stderr, "velmira: %s\n", error.c_str());
    return 1;
  }
  return application.Run();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: from here on SIGINT and SIGTERM end the program with code 0 (a
  // screen saver's hack by the signal itself).
  velmira::TQuitSignals::InstallBlocked();
  using TAction = velmira::TCommandLine::TAction;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const velmira::TCommandLine command = velmira::ParseCommandLine(args, true);
  switch (command.Action) {
    case TAction::Help:
      std::fputs(velmira::UsageText(kHowToEnd, true).c_str(), stdout);
      return velmira::CloseStandardOutput("velmira", 0);
    case TAction::Version:
      std::fputs(velmira::VersionText(VELMIRA_VERSION).c_str(), stdout);
      return velmira::CloseStandardOutput("velmira", 0);
    case TAction::Refuse:
      std::fputs(velmira::RefusalText(command).c_str(), stderr);
      return 2;
    case TAction::Run:
      break;
  }
  if (command.Target != velmira::TCommandLine::TTarget::OwnWindow) {
    return velmira::RunScreenSaver(command);
  }
  const velmira::TBackendChoice choice =
      velmira::ChooseBackends(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                              std::getenv("VELMIRA_BACKEND"), VELMIRA_WAYLAND_BUILT != 0);
  if (!choice.Refused.empty()) {
    std::fprintf(stderr, "velmira: VELMIRA_BACKEND is x11 or wayland, not '%.*s'\n",
                 static_cast<int>(choice.Refused.size()), choice.Refused.data());
    return 1;
  }
  std::string error = "neither WAYLAND_DISPLAY nor DISPLAY is set";
  for (const velmira::TBackend backend : choice.Backends()) {
    std::optional<int> code;
    switch (backend) {
      case velmira::TBackend::X11:
        code = RunOn<velmira::TX11Application>(error);
        break;
      case velmira::TBackend::Wayland: {
#if VELMIRA_WAYLAND_BUILT
        velmira::TWaylandApplication back_end;
        velmira::TLiveApplication application{back_end, velmira::UserNumberFormat()};
        const velmira::TEnding ending = application.Run();
        if (ending.Unreachable) {
          error = ending.Failure;
          break;
        }
        if (!ending.Failure.empty()) std::fprintf(stderr, "velmira: %s\n", ending.Failure.c_str());
        code = ending.Code;
#endif
        break;
      }
    }
    if (code) return *code;
  }
  std::fprintf(stderr, "velmira: no display: %s\n", error.c_str());
  return 1;
}
