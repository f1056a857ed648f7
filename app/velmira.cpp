// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed, or on a
// screen saver's window until that goes.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BackendChoice.h"
#include "CommandLine.h"
#include "LiveApplication.h"
#include "QuitSignals.h"
#include "ScaleSetting.h"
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

// The back ends this build holds, each run with VELMIRA_SCALE's factor (or none); one not built
// is not in the table.
struct TBuiltBackEnd {
  velmira::TBackend Backend;
  velmira::TEnding (*Run)(std::optional<int> scale);
};
constexpr TBuiltBackEnd kX11{velmira::TBackend::X11, [](std::optional<int> scale) {
                               velmira::TX11Application back_end{velmira::MakeOwnWindow(scale)};
                               return RunLive(back_end);
                             }};
#if VELMIRA_WAYLAND_BUILT
constexpr TBuiltBackEnd kWayland{velmira::TBackend::Wayland, [](std::optional<int> scale) {
                                   velmira::TWaylandApplication back_end{scale};
                                   return RunLive(back_end);
                                 }};
constexpr std::array kBuiltBackEnds{kX11, kWayland};
#else
constexpr std::array kBuiltBackEnds{kX11};
#endif

const TBuiltBackEnd* Built(velmira::TBackend backend) {
  for (const TBuiltBackEnd& built : kBuiltBackEnds) {
    if (built.Backend == backend) return &built;
  }
  return nullptr;
}

// The star field on the window a screen saver gives; it ends as a hack is expected to: by the
// signal that asked it to, with that signal's default action. The field lies at the largest
// whole scale that fits the window, whatever VELMIRA_SCALE says.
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
  // Read once, before anything connects: a value it refuses is refused with or without a
  // display, for a window of its own, a screen saver's and the layer shell's alike.
  const velmira::TScaleSetting scale = velmira::ReadScaleSetting(std::getenv("VELMIRA_SCALE"));
  if (!scale.Refusal.empty()) {
    Say(scale.Refusal);
    return 1;
  }
  using TTarget = velmira::TCommandLine::TTarget;
  if (command.Target == TTarget::Overlay || command.Target == TTarget::Background) {
    return RunOnLayer(command);
  }
  if (command.Target != TTarget::OwnWindow) return RunScreenSaver(command);
  const velmira::TBackendChoice choice = velmira::ChooseBackends(
      std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"), std::getenv("VELMIRA_BACKEND"),
      Built(velmira::TBackend::Wayland) != nullptr);
  if (!choice.Refused.empty()) {
    Say("VELMIRA_BACKEND is x11 or wayland, not " + velmira::ShellQuoted(choice.Refused));
    return 1;
  }
  std::string unreachable = "neither WAYLAND_DISPLAY nor DISPLAY is set";
  for (const velmira::TBackend backend : choice.Backends()) {
    const TBuiltBackEnd* built = Built(backend);
    if (built == nullptr) continue;
    const velmira::TEnding ending = built->Run(scale.Scale);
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
  // The one place an exception is caught: what the standard library throws when memory runs
  // out. What the back ends make (a picture the size of a window) they name themselves.
  try {
    return Run(command);
  } catch (const std::bad_alloc&) {
    Say("out of memory");
    return 1;
  }
}
