// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed, or on a
// screen saver's window until that goes.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "BackendChoice.h"
#include "CommandLine.h"
#include "LiveApplication.h"
#include "QuitSignals.h"
#include "ShellQuote.h"
#include "StandardDescriptors.h"
#include "StandardOutput.h"
#include "UserLocale.h"
#include "X11Application.h"
#if VELMIRA_WAYLAND_BUILT
#include "LayerApplication.h"
#include "WaylandApplication.h"
#endif

namespace {
constexpr std::string_view kHowToEnd =
    "Close the window, or press\nCtrl-C in the terminal it was started from, to end it.\n";

// One line on standard error, which may be a pipe nobody reads.
void Say(std::string_view what) {
  const velmira::TLetSignalsIn signals;
  std::fprintf(stderr, "velmira: %.*s\n", static_cast<int>(what.size()), what.data());
}

// A back end that runs the loop itself: the shell's, waiting in the back end.
template <class TBackEnd>
velmira::TEnding RunLive(TBackEnd& back_end) {
  velmira::TLiveApplication application{back_end, velmira::UserNumberFormat()};
  return application.Run(back_end);
}

// The star field on the window a screen saver gives; it ends as a hack is expected to: by the
// signal that asked it to, with that signal's default action.
int RunScreenSaver(const velmira::TCommandLine& command) {
  velmira::TQuitSignals::InstallBlocked(velmira::TSignalEnding::Raise);
  int code = 0;
  {
    velmira::TX11Application back_end{command.Target == velmira::TCommandLine::TTarget::GivenWindow
                                          ? velmira::MakeGivenWindow(command.WindowId)
                                          : velmira::MakeSaverWindow()};
    const velmira::TEnding ending = RunLive(back_end);
    if (!ending.Failure.empty()) Say((ending.Unreachable ? "no display: " : "") + ending.Failure);
    code = ending.Code;
  }
  velmira::TQuitSignals::Restore();
  velmira::TQuitSignals::RaiseReceived();
  return code;
}

// The saver or the live background on every output of a Wayland compositor's layer shell.
int RunOnLayer(const velmira::TCommandLine& command) {
  const bool overlay = command.Target == velmira::TCommandLine::TTarget::Overlay;
  velmira::TEnding ending{
      .Unreachable = true,
      .Code = 1,
      .Failure = VELMIRA_WAYLAND_BUILT ? "WAYLAND_DISPLAY is not set" : "built without Wayland"};
#if VELMIRA_WAYLAND_BUILT
  if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
    velmira::TLayerApplication back_end{overlay ? velmira::TLayer::Overlay
                                                : velmira::TLayer::Background};
    ending = RunLive(back_end);
  }
#endif
  if (ending.Unreachable && std::getenv("DISPLAY") != nullptr) {
    Say(std::string{overlay ? "--overlay" : "--background"} +
        " is for Wayland compositors with the layer shell; on X11 use --root");
    return 1;
  }
  if (!ending.Failure.empty()) Say((ending.Unreachable ? "no display: " : "") + ending.Failure);
  return ending.Code;
}

int Run(const velmira::TCommandLine& command) {
  using TTarget = velmira::TCommandLine::TTarget;
  if (command.Target == TTarget::Overlay || command.Target == TTarget::Background) {
    return RunOnLayer(command);
  }
  if (command.Target != TTarget::OwnWindow) return RunScreenSaver(command);
  const velmira::TBackendChoice choice =
      velmira::ChooseBackends(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"),
                              std::getenv("VELMIRA_BACKEND"), VELMIRA_WAYLAND_BUILT != 0);
  if (!choice.Refused.empty()) {
    Say("VELMIRA_BACKEND is x11 or wayland, not " + velmira::ShellQuoted(choice.Refused));
    return 1;
  }
  std::string unreachable = "neither WAYLAND_DISPLAY nor DISPLAY is set";
  for (const velmira::TBackend backend : choice.Backends()) {
    velmira::TEnding ending;
    switch (backend) {
      case velmira::TBackend::X11: {
        velmira::TX11Application back_end;
        ending = RunLive(back_end);
        break;
      }
      case velmira::TBackend::Wayland: {
#if VELMIRA_WAYLAND_BUILT
        velmira::TWaylandApplication back_end;
        ending = RunLive(back_end);
#endif
        break;
      }
    }
    if (ending.Unreachable) {
      unreachable = ending.Failure;
      continue;
    }
    if (!ending.Failure.empty()) Say(ending.Failure);
    return ending.Code;
  }
  Say("no display: " + unreachable);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  velmira::OpenClosedStandardDescriptors();
  // Before anything else but that: from here on SIGINT and SIGTERM end the program with code 0 (a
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
  try {
    return Run(command);
  } catch (const std::bad_alloc&) {
    // What the back ends make (a picture the size of a window) they name themselves.
    Say("out of memory");
    return 1;
  }
}
