// SPDX-License-Identifier: MIT
// CommandLine.h: what velmira's arguments ask for, the same on every platform: nothing (show
// the window), --help, --version, or something it refuses.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velmira {

struct TCommandLine {
  enum class TAction { Run, Help, Version, Refuse };
  TAction Action = TAction::Run;
  // For Refuse: the first argument that was not expected.
  std::string_view Unexpected;
};

// `args` without the program's name.
TCommandLine ParseCommandLine(std::span<const std::string_view> args);

// The usage text, ending with how to end the program on this platform (`how_to_end`, a
// sentence or two), wrapped at 80 columns: line breaks in `how_to_end` count as spaces.
std::string UsageText(std::string_view how_to_end);
// "velmira 1.0.0.1\n", from `version`.
std::string VersionText(std::string_view version);
// The line that refuses an unexpected argument, newline included.
std::string RefusalText(std::string_view unexpected);

}  // namespace velmira
