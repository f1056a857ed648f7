// Recorder.h: records frames of the star field, run offscreen on a simulated clock, to a GIF
// or to a directory of PNG files.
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
  const std::atomic<bool>* Cancel = nullptr;  // set from a signal handler to stop early
};

// The process exit code: 0 on success, 1 when the output cannot be written, 130 if cancelled.
int Record(const TRecordOptions& options, std::uint32_t start_time_of_day_ms,
           const TRecordReport& report);

// "frame-00001.png": at least five digits, more when `frames` needs them.
std::string FrameFileName(std::int64_t frame, std::int64_t frames);

}  // namespace velmira
