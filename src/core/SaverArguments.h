// SPDX-License-Identifier: MIT
// SaverArguments.h: what a screen saver's command line asks for, as Windows writes it: the
// settings (no switch, /c, or /c with the window to own them), a preview in a window (/p
// HWND), or the saver itself (/s). A switch is one letter of either case after / or -, and a
// window handle, in decimal, follows it after a space or a colon. --help and --version are
// answered as every program of ours answers them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmira {

struct TSaverArguments {
  enum class TAction { Settings, Preview, Run, Help, Version, Refuse };
  TAction Action = TAction::Settings;
  // The window given with /c or /p; 0 when none.
  std::uint64_t Window = 0;
  // For Refuse: the first argument that was not expected.
  std::string_view Unexpected;
};

// `args` without the program's name.
TSaverArguments ParseSaverArguments(std::span<const std::string_view> args);

// The saver's usage text.
std::string SaverUsageText();

}  // namespace velmira
