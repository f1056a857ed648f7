// SPDX-License-Identifier: MIT
// TestSupport.h: a settable clock, and running a program to read its exit code and output.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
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

// The command that runs `program` with `args`: the program itself, or, where the tests run
// under an emulator (a build for another architecture), a program built for that
// architecture under the same emulator. Every program run below goes through it.
std::vector<std::string> CommandFor(const std::string& program,
                                    const std::vector<std::string>& args);
// `command` as the argument vector execv and posix_spawn take, null-terminated; it points into
// `command`, which must outlive it.
std::vector<char*> ArgumentVector(std::vector<std::string>& command);

// Runs `program` with `args` (no shell), stdin from /dev/null, and waits for it. Its standard
// output goes to `stdout_path` when one is given (Out is then empty).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_path = "");

// Starts `program` in the background with `env` ("NAME=value" sets, "NAME" unsets) applied to
// this process's environment; its output goes to `log`. Returns its pid, or -1.
int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& log);
// Starts `command` in the background with `env` ("NAME=value") as its whole environment, as
// the user nobody (and ended with this process) when `as_nobody`; its output goes to `log`.
// Returns its pid, or -1.
int StartInEnvironment(const std::vector<std::string>& command, const std::vector<std::string>& env,
                       const std::string& log, bool as_nobody);
// Waits up to `timeout_ms` for `pid` to end: its exit code, 128 + signal, or -1 if still running
// (it is then killed).
int WaitProgram(int pid, int timeout_ms);

// The processes whose environment holds `variable` ("NAME=value"), in increasing order.
std::vector<int> ProcessesWith(const std::string& variable);

// The system call process `pid` sleeps in, by number (SYS_write, SYS_poll, ...); -1 when it
// runs, sleeps in none, or cannot be read.
long SleepingIn(int pid);

// Asks `done` every few milliseconds until it is true or `timeout` has passed; its last answer.
bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done);

// Waits up to `timeout_ms` until process `pid` holds a file open inside `directory`.
bool WaitForOpenFileIn(int pid, const std::string& directory, int timeout_ms);

// A fresh empty directory, removed with everything in it when the object goes; in `parent`, or
// by default in GoogleTest's temporary folder.
class TempDir {
 public:
  explicit TempDir(const std::string& name, const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  TempDir(TempDir&&) = delete;
  TempDir& operator=(TempDir&&) = delete;
  const std::string& Path() const { return path_; }
  // Leaves the directory in place, to be looked at after the test.
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace velmira::test
