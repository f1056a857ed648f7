// SPDX-License-Identifier: MIT
// SaverArguments.cpp: the switch's letter, then a handle glued on with a colon or given as the
// next argument; anything left over, or not of that form, is the first unexpected argument.
#include "SaverArguments.h"

#include <limits>
#include <optional>

namespace velmira {

namespace {

using TAction = TSaverArguments::TAction;

// A window handle: decimal digits that fit in 64 bits.
std::optional<std::uint64_t> HandleOf(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

TSaverArguments Refuse(std::string_view argument) {
  return {TAction::Refuse, 0, argument};
}

}  // namespace

TSaverArguments ParseSaverArguments(std::span<const std::string_view> args) {
  if (args.empty()) return {};
  const std::string_view first = args[0];
  if (first == "--help" || first == "-h" || first == "--version") {
    if (args.size() > 1) return Refuse(args[1]);
    return {first == "--version" ? TAction::Version : TAction::Help, 0, {}};
  }
  if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) return Refuse(first);
  TAction action{};
  switch (first[1]) {
    case 'c':
    case 'C':
      action = TAction::Settings;
      break;
    case 'p':
    case 'P':
      action = TAction::Preview;
      break;
    case 's':
    case 'S':
      action = TAction::Run;
      break;
    default:
      return Refuse(first);
  }
  const std::string_view glued = first.substr(2);
  if (action == TAction::Run) {
    if (!glued.empty()) return Refuse(first);
    if (args.size() > 1) return Refuse(args[1]);
    return {TAction::Run, 0, {}};
  }
  // The handle: after a colon in the same argument, or the next argument.
  std::size_t used = 1;
  std::optional<std::uint64_t> window;
  if (!glued.empty()) {
    if (glued[0] != ':') return Refuse(first);
    window = HandleOf(glued.substr(1));
    if (!window) return Refuse(first);
  } else if (args.size() > 1) {
    window = HandleOf(args[1]);
    if (!window) return Refuse(args[1]);
    used = 2;
  }
  // A preview needs a window to draw in.
  if (action == TAction::Preview && window.value_or(0) == 0) {
    return Refuse(used == 2 ? args[1] : first);
  }
  if (args.size() > used) return Refuse(args[used]);
  return {action, window.value_or(0), {}};
}

std::string SaverUsageText() {
  return "usage: velmira.scr [/s | /p HWND | /c[:HWND] | --help | --version]\n"
         "The star field as a screen saver. /s shows it on every monitor until the mouse\n"
         "moves or a key or button is pressed; /p HWND shows a preview in that window; /c,\n"
         "or no switch, says that it has no settings. A switch starts with / or - and may\n"
         "be of either case; a window handle (decimal) follows after a space or a colon.\n"
         "Install it by copying it into the System32 folder of Windows, or with Install on\n"
         "its menu in Explorer.\n";
}

}  // namespace velmira
