// TestSupport.h: a settable clock, and running a program to read its exit code and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RunTime.h"

namespace velmira::test {

class FixedClock final : public TClock {
 public:
  explicit FixedClock(std::uint32_t ms = 0) : Ms(ms) {}
  std::uint32_t TimeOfDayUtcMs() const override { return Ms; }
  std::uint32_t Ms;
};

struct ProgramResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// Runs `program` with `args` (no shell), stdin from /dev/null, and waits for it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// A fresh empty directory for one test.
std::string MakeTempDir(const std::string& name);

}  // namespace velmira::test
