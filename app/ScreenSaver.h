// SPDX-License-Identifier: MIT
// ScreenSaver.h: velmira as a screen saver's hack: the star field on the window the command
// line names (--window-id), or the screen saver daemon's (--root: XSCREENSAVER_WINDOW), or
// the root window.
#pragma once

#include "CommandLine.h"

namespace velmira {

// Runs until the window goes (0), the display is lost or cannot be drawn on (1, said in one
// line); SIGTERM and SIGINT end it by that signal, with its default action, as a screen saver
// daemon expects a hack to end.
int RunScreenSaver(const TCommandLine& command);

}  // namespace velmira
