// SPDX-License-Identifier: MIT
// CommandLine.cpp: a lone --help (or -h) or --version, or window options, the later one
// winning; anything else is the first unexpected.
#include "CommandLine.h"

#include <algorithm>

#include "ShellQuote.h"

namespace velmira {

namespace {

// One window option at args[0], --root or --window-id with its id after a space or an equals
// sign, each also with one dash as xscreensaver's own hacks take them (-root, -window-id ID):
// the arguments it takes (1 or 2) and the window it names. Nothing when args[0] is no window
// option, or when it is one with a bad id, which `refused` then says.
struct TWindowOption {
  std::size_t Used = 0;
  TCommandLine::TTarget Target = TCommandLine::TTarget::OwnWindow;
  std::uint32_t WindowId = 0;
};
std::optional<TWindowOption> ParseWindowOption(std::span<const std::string_view> args,
                                               std::optional<TCommandLine>& refused) {
  using TCL = TCommandLine;
  const std::string_view first = args[0];
  // The option's name, after its one dash or two.
  std::string_view name;
  if (first.starts_with("--")) {
    name = first.substr(2);
  } else if (first.starts_with("-")) {
    name = first.substr(1);
  }
  constexpr std::string_view kWindowId = "window-id";
  if (name == "root") return TWindowOption{1, TCL::TTarget::SaverWindow};
  if (name == "overlay") return TWindowOption{1, TCL::TTarget::Overlay};
  if (name == "background") return TWindowOption{1, TCL::TTarget::Background};
  std::string_view id;
  std::size_t used = 1;
  if (name == kWindowId) {
    if (args.size() == 1) {
      refused = TCL{TCL::TAction::Refuse, first, {}, 0, TCL::TProblem::NoWindowId};
      return std::nullopt;
    }
    id = args[1];
    used = 2;
  } else if (name.starts_with(kWindowId) && name.size() > kWindowId.size() &&
             name[kWindowId.size()] == '=') {
    id = name.substr(kWindowId.size() + 1);
  } else {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> window = ParseWindowId(id);
  if (!window) {
    refused = TCL{TCL::TAction::Refuse, id, {}, 0, TCL::TProblem::BadWindowId};
    return std::nullopt;
  }
  return TWindowOption{used, TCL::TTarget::GivenWindow, *window};
}

// A run of window options, the later one winning as in xscreensaver's own hacks (whose
// settings preview appends --window-id ID to a command that holds --root); nothing when `args`
// does not start with one.
std::optional<TCommandLine> ParseSaverOptions(std::span<const std::string_view> args) {
  using TCL = TCommandLine;
  std::optional<TCL> refused;
  std::optional<TWindowOption> option = ParseWindowOption(args, refused);
  if (!option) return refused;
  TCL command;
  while (option) {
    command.Target = option->Target;
    command.WindowId = option->WindowId;
    args = args.subspan(option->Used);
    if (args.empty()) return command;
    option = ParseWindowOption(args, refused);
  }
  if (refused) return refused;
  return TCL{TCL::TAction::Refuse, args[0]};
}

}  // namespace

std::optional<std::uint32_t> ParseWindowId(std::string_view text) {
  unsigned base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::uint32_t kLargest = 0x1FFFFFFF;
  std::uint32_t value = 0;
  for (const char c : text) {
    unsigned digit = base;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a') + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A') + 10;
    if (digit >= base || value > (kLargest - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

TCommandLine ParseCommandLine(std::span<const std::string_view> args, bool saver_options) {
  using TAction = TCommandLine::TAction;
  if (args.empty()) return {};
  if (saver_options) {
    if (std::optional<TCommandLine> saver = ParseSaverOptions(args)) return *saver;
  }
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

std::string UsageText(std::string_view how_to_end, bool saver_options) {
  std::string text = "usage: velmira [--help | --version]\n";
  if (saver_options) text += "       velmira --root | --window-id ID | --overlay | --background\n";
  std::string paragraph =
      "Shows a rotating star field in a window, with the measured frame rate in its title. "
      "Hold the left mouse button on the stars to see the number of points drawn and the "
      "seconds counted; release it to see the frame rate again. ";
  paragraph += how_to_end;
  AppendWrapped(text, paragraph);
  if (saver_options) {
    text +=
        "As a screen saver, the star field alone fills a window another program made:\n"
        "  --root          the window in XSCREENSAVER_WINDOW, else the root window\n"
        "  --window-id ID  the window ID (decimal, or hexadecimal after 0x)\n"
        "Where both are given, the later one counts. Each may also be given with one dash\n"
        "(-root, -window-id ID), as xscreensaver's own hacks take them.\n"
        "On Wayland, with the layer shell (sway, KWin), every output shows a field:\n"
        "  --overlay       over everything, until a key, a button or the pointer moves\n"
        "  --background    below the windows, until SIGTERM\n";
  }
  return text;
}

std::string VersionText(std::string_view version) {
  std::string text{"velmira "};
  text += version;
  text += '\n';
  return text;
}

std::string RefusalText(std::string_view unexpected) {
  std::string text{"velmira: unexpected argument "};
  text += ShellQuoted(unexpected);
  text += " (try --help)\n";
  return text;
}

std::string RefusalText(const TCommandLine& command) {
  using TProblem = TCommandLine::TProblem;
  std::string text;
  switch (command.Problem) {
    case TProblem::Unexpected:
      return RefusalText(command.Unexpected);
    case TProblem::BadWindowId:
      text = "velmira: invalid window id ";
      text += ShellQuoted(command.Unexpected);
      text += " (try --help)\n";
      return text;
    case TProblem::NoWindowId:
      text = "velmira: option ";
      text += ShellQuoted(command.Unexpected);
      text += " needs a window id (try --help)\n";
      return text;
  }
  return text;
}

}  // namespace velmira
