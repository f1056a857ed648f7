// SPDX-License-Identifier: MIT
// RecordOptions.cpp: parsing and checking the recorder's arguments before anything is written.
#include "RecordOptions.h"

#include <charconv>
#include <string_view>

#include "ShellQuote.h"

namespace velmira {

// Turns the argument list into options, a help or version request, or a usage error, without
// touching a file. ParseRecordArgs walks the arguments once from left to right, with ParseDigits
// and ParseTimeOfDay checking the values, and the first request or error it meets ends the walk.
// The limits, defaults and exit codes in this text are written by hand, so they must change
// together with kMaxRecordFrames, TRecordOptions and TRecordError::ExitCode.
const char* const kRecordUsage =
    "usage: velmira-record [--frames N] [--start HH:MM:SS.mmm] [--force] OUTPUT\n"
    "       velmira-record --help | --version\n"
    "Records the star field offscreen on a simulated clock.\n"
    "  OUTPUT ending in .gif   one looping animated GIF, 5/100 s a frame\n"
    "  OUTPUT -                the GIF on standard output (not a terminal)\n"
    "  any other OUTPUT        a new or empty directory of frame-00001.png, ...\n"
    "  --frames N              frames to record, 1 to 1000000 (default 200: one turn)\n"
    "  --start HH:MM:SS.mmm    UTC time of day of the first frame (default: now)\n"
    "  --force                 replace a GIF or a recording's frames that exist\n"
    "An output appears only once it is complete. Exit codes: 0 done, 1 an output\n"
    "could not be written or appeared meanwhile, 2 bad arguments, 3 written but its\n"
    "folder not flushed (or what it replaced not removed), 130 and 143 stopped by\n"
    "SIGINT or SIGTERM, with nothing written.\n";

namespace {

// Decimal digits only; leading zeros count for nothing.
bool ParseDigits(std::string_view text, std::int64_t& value) {
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Eighteen digits stay below the int64 maximum of about 9.2e18, so the conversion cannot
  // overflow. Zeros are stripped first, so padding does not count towards the limit, and "000"
  // still leaves "0".
  if (text.empty() || text.size() > 18) return false;
  // from_chars would take a leading minus; this loop refuses it.
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

}  // namespace

std::optional<std::uint32_t> ParseTimeOfDay(const std::string& text) {
  const std::string_view t{text};
  // The length is tested first, so the fixed positions read here and below exist.
  if (t.size() < 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  std::int64_t millis = 0;
  if (!ParseDigits(t.substr(0, 2), hours) || !ParseDigits(t.substr(3, 2), minutes) ||
      !ParseDigits(t.substr(6, 2), seconds)) {
    return std::nullopt;
  }
  if (t.size() > 8) {
    // At least nine characters are present, so substr(9) cannot throw; "12:34:56." gives an empty
    // fraction, refused next.
    const std::string_view fraction = t.substr(9);
    if (t[8] != '.' || fraction.empty() || fraction.size() > 3 || !ParseDigits(fraction, millis)) {
      return std::nullopt;
    }
    // Scales by the digits written, zeros included: "5" becomes 500, while "05" parses as 5 and
    // becomes 50.
    for (std::size_t n = fraction.size(); n < 3; ++n) millis *= 10;
  }
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  // 01:02:03.5 gives 3723 s, then 3723500 ms; the largest result, 86399999, fits 32 bits.
  return static_cast<std::uint32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000 + millis);
}

TParsedRecordArgs ParseRecordArgs(std::span<const std::string> args) {
  TRecordOptions options;
  bool have_output = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and falls through as the output; after "--" so does
    // any argument.
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      if (arg == "--help" || arg == "-h") return TUsageRequest{};
      if (arg == "--version") return TVersionRequest{};
      if (arg == "--force") {
        options.Force = true;
        continue;
      }
      std::string name = arg;
      std::string value;
      bool has_value = false;
      // Splits at the first '='. "--force=1" did not match above, so it ends as an unknown option.
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
      if (name != "--frames" && name != "--start") {
        return TUsageError{"unknown option " + ShellQuoted(arg)};
      }
      if (!has_value) {
        if (i + 1 == args.size())
          return TUsageError{"option " + ShellQuoted(name) + " needs a value"};
        // Takes the next argument whatever it looks like: "--frames --force" fails as a bad
        // number.
        value = args[++i];
      }
      if (name == "--frames") {
        if (!ParseDigits(value, options.Frames) || options.Frames < 1 ||
            options.Frames > kMaxRecordFrames) {
          return TUsageError{"--frames must be a whole number from 1 to 1000000, not " +
                             ShellQuoted(value)};
        }
      } else {
        options.StartTimeOfDayMs = ParseTimeOfDay(value);
        if (!options.StartTimeOfDayMs) {
          return TUsageError{"--start must be a UTC time of day HH:MM:SS or HH:MM:SS.mmm, not " +
                             ShellQuoted(value)};
        }
      }
      continue;
    }
    // The flag, not the text, records that an output was given, so an empty one still counts
    // against a second.
    if (have_output)
      return TUsageError{"more than one OUTPUT: " + ShellQuoted(options.Output) + " and " +
                         ShellQuoted(arg)};
    options.Output = arg;
    have_output = true;
  }
  if (!have_output || options.Output.empty())
    return TUsageError{"missing OUTPUT (a .gif file or a directory)"};
  return options;
}

}  // namespace velmira
