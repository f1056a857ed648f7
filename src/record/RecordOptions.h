// SPDX-License-Identifier: MIT
// RecordOptions.h: the recorder's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace velmira {

struct TRecordOptions {
  std::int64_t Frames = 200;  // one full turn of the field
  // UTC time of day of the first frame; the current time when absent.
  std::optional<std::uint32_t> StartTimeOfDayMs;
  bool Force = false;
  std::string Output;
};

struct TUsageRequest {};
struct TVersionRequest {};

struct TUsageError {
  std::string Message;
};

using TParsedRecordArgs = std::variant<TRecordOptions, TUsageRequest, TVersionRequest, TUsageError>;

constexpr std::int64_t kMaxRecordFrames = 1'000'000;

// `args` excludes the program name.
TParsedRecordArgs ParseRecordArgs(std::span<const std::string> args);

// "HH:MM:SS" or "HH:MM:SS.mmm" (one to three digits after the point) to milliseconds.
std::optional<std::uint32_t> ParseTimeOfDay(const std::string& text);

extern const char* const kRecordUsage;

}  // namespace velmira
