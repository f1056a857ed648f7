// SPDX-License-Identifier: MIT
// CommandLine.h: what velmira's arguments ask for, the same on every platform: nothing (show
// the window), --help, --version, or something it refuses; where a screen saver runs it, the
// window to draw on instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmira {

struct TCommandLine {
  enum class TAction { Run, Help, Version, Refuse };
  TAction Action = TAction::Run;
  // For Refuse: the first argument that was not expected.
  std::string_view Unexpected;
  // For Run: a window of its own, the screen saver's (--root), or the one given (--window-id);
  // on Wayland, a screen saver over every output (--overlay) or the live background of every
  // output (--background).
  enum class TTarget { OwnWindow, SaverWindow, GivenWindow, Overlay, Background };
  TTarget Target = TTarget::OwnWindow;
  std::uint32_t WindowId = 0;  // GivenWindow's
  // For Refuse: what was wrong with Unexpected.
  enum class TProblem { Unexpected, BadWindowId, NoWindowId };
  TProblem Problem = TProblem::Unexpected;
};

// `args` without the program's name. `saver_options`: --root, --window-id ID, --overlay and
// --background are known.
TCommandLine ParseCommandLine(std::span<const std::string_view> args, bool saver_options = false);
// An X window id: decimal, or hexadecimal after 0x (either case); never 0, and no more than the
// 29 bits X gives its ids.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The usage text, ending with how to end the program on this platform (`how_to_end`, a
// sentence or two), wrapped at 80 columns: line breaks in `how_to_end` count as spaces. With
// `saver_options`, also what --root and --window-id do.
std::string UsageText(std::string_view how_to_end, bool saver_options = false);
// "velmira 1.0.0.1\n", from `version`.
std::string VersionText(std::string_view version);
// The line that refuses an unexpected argument, newline included.
std::string RefusalText(std::string_view unexpected);
// The line that refuses `command` (its Action Refuse), whatever its problem.
std::string RefusalText(const TCommandLine& command);

}  // namespace velmira
