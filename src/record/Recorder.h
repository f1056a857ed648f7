// SPDX-License-Identifier: MIT
// Recorder.h: records frames of the star field, run offscreen on a simulated clock, to a GIF
// (a file, or standard output) or to a directory of PNG files.
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>

#include "RecordOptions.h"

namespace velmira {

struct TRecordReport {
  std::ostream& Out;  // where it wrote, on success
  std::ostream& Err;  // errors, and progress when `Progress`
  bool Progress = false;
  // Set from a signal handler to the signal's number, to stop early.
  const std::atomic<int>* Signal = nullptr;
  int StandardOutput = 1;  // where OUTPUT "-" goes
  bool StandardOutputIsTerminal = false;
};

// The process exit code: 0 on success, 1 when the output cannot be written or a file appeared
// where it was to go, 2 when OUTPUT "-" is a terminal, 128 + the signal if one stopped it; a
// failure is said in one line on `report.Err`.
int Record(const TRecordOptions& options, std::uint32_t start_time_of_day_ms,
           const TRecordReport& report);

// "frame-00001.png": at least five digits, more when `frames` needs them.
std::string FrameFileName(std::int64_t frame, std::int64_t frames);

}  // namespace velmira
