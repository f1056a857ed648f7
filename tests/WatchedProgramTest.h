// SPDX-License-Identifier: MIT
// WatchedProgramTest.h: a test that starts one program with a window on an X display and
// watches it from outside. Its output goes to a log in the test's own folder; when the test
// fails, the log is printed and the folder (with any picture taken) kept.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WindowChecks.h"
#include "XObserver.h"

namespace velmira::test {

class WatchedProgramTest : public ::testing::Test {
 protected:
  // `name` is the program as the failure message calls it; `folder` names the test's folder.
  WatchedProgramTest(std::string name, const std::string& folder)
      : name_(std::move(name)), dir_(folder) {}

  // Watches the X server at `display`; the caller's SetUp returns if this fails.
  void Watch(const std::string& display) {
    observer_ = std::make_unique<XObserver>(display);
    ASSERT_TRUE(observer_->Connected());
    log_ = dir_.Path() + "/velmira.log";
  }

  void TearDown() override {
    if (pid_ > 0) WaitProgram(pid_, 0);
    if (HasFailure()) {
      // What the program said is the first thing to read when it misbehaved; keep it.
      dir_.Keep();
      std::cerr << name_ << "'s output (kept in " << dir_.Path() << "):\n"
                << ReadText(log_) << "\n";
    }
    // Before the server goes, which may be the derived test's.
    observer_.reset();
  }

  // Starts the program and waits up to `wait` for its window: the window, or 0.
  Window StartWatched(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, std::chrono::milliseconds wait) {
    pid_ = StartProgram(program, args, env, log_);
    EXPECT_GT(pid_, 0);
    const auto window = observer_->FindWindowOf(pid_, wait);
    EXPECT_TRUE(window) << "no window; log: " << ReadText(log_);
    return window.value_or(0);
  }

  // Waits up to `timeout_ms` for the program to end: its exit code, 128 + signal, or -1.
  int FinishWatched(int timeout_ms) {
    const int code = WaitProgram(pid_, timeout_ms);
    pid_ = -1;
    return code;
  }

  std::string name_;
  TempDir dir_;
  std::unique_ptr<XObserver> observer_;
  std::string log_;
  int pid_ = -1;
};

}  // namespace velmira::test
