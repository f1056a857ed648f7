// SPDX-License-Identifier: MIT
// Recorder.h: records frames of the star field, run offscreen on a simulated clock, to a GIF
// (a file, or standard output) or to a directory of PNG files.
#pragma once

#include <cstdint>
#include <string>

#include "RecordOptions.h"

namespace velmira {

struct TRecordReport {
  int StandardError = 2;  // the line that says why it failed; progress when `Progress`
  // Standard error is a terminal: the progress, and at the end what was written.
  bool Progress = false;
  // SIGINT and SIGTERM are blocked (TQuitSignals), and one that comes stops the recording.
  bool StopOnSignals = false;
  int StandardOutput = 1;  // where OUTPUT "-" goes; nothing else is written there
  bool StandardOutputIsTerminal = false;
};

// The process exit code: 0 on success; 1 when the output cannot be written or a file appeared
// where it was to go; 2 when OUTPUT "-" is a terminal; 3 when the output is complete and in
// place but what came after failed (the flush of its folder, removing what it replaced);
// 128 + the signal if one stopped it, with nothing under the output's name. A failure is said
// in one line on standard error.
int Record(const TRecordOptions& options, std::uint32_t start_time_of_day_ms,
           const TRecordReport& report);

// "frame-00001.png": at least five digits, more when `frames` needs them.
std::string FrameFileName(std::int64_t frame, std::int64_t frames);

}  // namespace velmira
