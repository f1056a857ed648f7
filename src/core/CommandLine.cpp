// SPDX-License-Identifier: MIT
// CommandLine.cpp: a lone --help (or -h) or --version; anything else is the first unexpected.
#include "CommandLine.h"

namespace velmira {

TCommandLine ParseCommandLine(std::span<const std::string_view> args) {
  using TAction = TCommandLine::TAction;
  if (args.empty()) return {};
  const std::string_view first = args[0];
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version";
  if (args.size() == 1 && help) return {TAction::Help, {}};
  if (args.size() == 1 && version) return {TAction::Version, {}};
  // A lone --help or --version would have been expected: what follows it is not.
  return {TAction::Refuse, args.size() > 1 && (help || version) ? args[1] : first};
}

std::string UsageText(std::string_view how_to_end) {
  std::string text =
      "usage: velmira [--help | --version]\n"
      "Shows a rotating star field in a window, with the measured frame rate in its title.\n"
      "Hold the left mouse button on the stars to see the number of points drawn and the\n"
      "seconds counted; release it to see the frame rate again. ";
  text += how_to_end;
  return text;
}

std::string VersionText(std::string_view version) {
  std::string text{"velmira "};
  text += version;
  text += '\n';
  return text;
}

std::string RefusalText(std::string_view unexpected) {
  std::string text{"velmira: unexpected argument '"};
  text += unexpected;
  text += "' (try --help)\n";
  return text;
}

}  // namespace velmira
