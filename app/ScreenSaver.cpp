// SPDX-License-Identifier: MIT
// ScreenSaver.cpp: which window, the run on it, and the end by the signal that asked for it.
#include "ScreenSaver.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QuitSignals.h"
#include "X11SaverApplication.h"

namespace velmira {

namespace {

int Run(const TCommandLine& command) {
  TX11SaverApplication application;
  std::string error;
  if (!application.Open(error)) {
    std::fprintf(stderr, "velmira: no display: %s\n", error.c_str());
    return 1;
  }
  xcb_window_t window = command.WindowId;
  if (command.Target == TCommandLine::TTarget::SaverWindow) {
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    window = application.Root();
    if (named != nullptr && *named != '\0') {
      const auto id = ParseWindowId(named);
      if (!id) {
        std::fprintf(stderr, "velmira: XSCREENSAVER_WINDOW is not a window id: '%s'\n", named);
        return 1;
      }
      window = *id;
    }
  }
  if (!application.CreateMainForm(window, error)) {
    std::fprintf(stderr, "velmira: %s\n", error.c_str());
    return 1;
  }
  return application.Run();
}

}  // namespace

int RunScreenSaver(const TCommandLine& command) {
  const int code = Run(command);
  // Everything is given back by now. A signal that came ends the process as it would have
  // without our handler, so the daemon sees a hack it stopped, not one that stopped itself.
  TQuitSignals::Restore();
  if (const int signal = TQuitSignals::Received(); signal != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return code;
}

}  // namespace velmira
