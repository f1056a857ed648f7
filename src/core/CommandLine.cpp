// SPDX-License-Identifier: MIT
// CommandLine.cpp: a lone --help (or -h) or --version; anything else is the first unexpected.
#include "CommandLine.h"

#include <algorithm>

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

namespace {

constexpr std::size_t kColumns = 80;

// `paragraph`'s words (runs of anything but spaces and line breaks) in lines of at most
// kColumns, each ended by a line break.
void AppendWrapped(std::string& text, std::string_view paragraph) {
  std::size_t column = 0;
  std::size_t at = 0;
  while (true) {
    at = paragraph.find_first_not_of(" \n", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(paragraph.find_first_of(" \n", at), paragraph.size());
    const std::string_view word = paragraph.substr(at, end - at);
    if (column > 0 && column + 1 + word.size() > kColumns) {
      text += '\n';
      column = 0;
    }
    if (column > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    at = end;
  }
  if (column > 0) text += '\n';
}

}  // namespace

std::string UsageText(std::string_view how_to_end) {
  std::string text = "usage: velmira [--help | --version]\n";
  std::string paragraph =
      "Shows a rotating star field in a window, with the measured frame rate in its title. "
      "Hold the left mouse button on the stars to see the number of points drawn and the "
      "seconds counted; release it to see the frame rate again. ";
  paragraph += how_to_end;
  AppendWrapped(text, paragraph);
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
