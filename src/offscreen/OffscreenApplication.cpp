// SPDX-License-Identifier: MIT
// OffscreenApplication.cpp: the shell's loop run to a simulated time.
#include "OffscreenApplication.h"

#include <chrono>

namespace velmira {

TOffscreenApplication::TOffscreenApplication(std::uint32_t start_time_of_day_ms,
                                             TNumberFormat number_format)
    : back_end_(start_time_of_day_ms), application_(back_end_, number_format) {}

TMainForm& TOffscreenApplication::CreateMainForm() {
  // Nothing offscreen can fail to connect or to show.
  static_cast<void>(application_.Start());
  return application_.MainForm();
}

void TOffscreenApplication::RunUntil(std::uint64_t ms) {
  const std::uint64_t now = Clock().Ms();
  const auto limit = std::chrono::milliseconds{static_cast<std::int64_t>(ms > now ? ms - now : 0)};
  static_cast<void>(application_.Run(back_end_, limit));
}

void TOffscreenApplication::RunUntilNextTick(const TTimer& timer) {
  if (const auto due = application_.Loop().DueAt(timer)) RunUntil(TSimulatedClock::MsOf(*due));
}

}  // namespace velmira
