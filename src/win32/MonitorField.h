// SPDX-License-Identifier: MIT
// MonitorField.h: a star field of its own for one more monitor of a screen saver's window. It is
// a live application of its own (its form, seed and loop), shown in its monitor's part of the
// saver's picture; the saver's wait wakes for its timers and steps it, so every monitor runs
// on the one thread and the one message queue.
#pragma once

#include <cstdint>

#include "LiveApplication.h"
#include "Win32Application.h"

namespace velmira {

class TMonitorField final : public TLiveBackEnd {
 public:
  // `area`: the monitor, in the client area of `saver`'s window.
  TMonitorField(TWin32Application& saver, TRect area);

  // Makes the form, shows it in its part of the picture and starts its loop.
  TEnding Start() { return application_.Start(); }
  TLiveLoop& Loop() { return application_.Loop(); }
  TMainForm& MainForm() { return application_.MainForm(); }
  TRunTime& RunTime() { return application_.RunTime(); }
  TRect Area() const { return area_; }

  // TLiveBackEnd.
  TOutcome Connect() override { return TOutcome::Ok(); }
  TOutcome Show(TMainForm& form, TLiveLoop& loop) override;
  std::uint64_t SeedSalt() const override;
  // No wait of its own: the saver's wait is this loop's too, and steps it.
  TOutcome ShowCaption(const std::string& /*caption*/) override { return TOutcome::Ok(); }
  TOutcome Present(const TForm& form, const TFrameDamage& damage) override;
  void Report(std::string_view line) override { saver_.Report(line); }

 private:
  TWin32Application& saver_;
  TRect area_;
  TLiveApplication application_;  // last: it goes first
};

// Where a form's star field is in its images.
std::size_t FieldImageOf(const TMainForm& form);

}  // namespace velmira
