// SPDX-License-Identifier: MIT
// QuitSignalsTest.cpp: SIGINT and SIGTERM, blocked but in the one wait and in sections that may
// block for good; each case in a child process of its own, whose end tells what it saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "FdWait.h"
#include "QuitSignals.h"
#include "TestSupport.h"

namespace velmira {
namespace {

// A pipe with no room left: a blocking write to its end blocks until someone reads.
std::array<int, 2> FullPipe() {
  std::array<int, 2> ends{-1, -1};
  EXPECT_EQ(::pipe2(ends.data(), O_NONBLOCK), 0);
  const std::array<char, 4096> bytes{};
  while (::write(ends[1], bytes.data(), bytes.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  return ends;
}

// A write that blocks for good inside a section ends at once on SIGTERM, as the program chose.
TEST(LetSignalsIn, EndsAWriteThatBlocksAsTheProgramChose) {
  struct Case {
    TSignalEnding ending;
    int code;  // WaitProgram's: the exit code, or 128 + the signal that killed it
  };
  for (const Case c :
       {Case{TSignalEnding::ExitZero, 0}, Case{TSignalEnding::Raise, 128 + SIGTERM}}) {
    const std::array<int, 2> pipe = FullPipe();
    const pid_t pid = ::fork();
    if (pid == 0) {
      TQuitSignals::InstallBlocked(c.ending);
      const char byte = 0;
      {
        const TLetSignalsIn let_in;
        [[maybe_unused]] const auto wrote = ::write(pipe[1], &byte, 1);
      }
      ::_exit(7);  // the write ended: the signal was not let in
    }
    bool blocked = false;
    for (int waited = 0; !blocked && waited < 30'000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      blocked = test::SleepingIn(pid) == SYS_write;
    }
    EXPECT_TRUE(blocked);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(test::WaitProgram(pid, 10'000), c.code) << static_cast<int>(c.ending);
    ::close(pipe[0]);
    ::close(pipe[1]);
  }
}

// A signal that came while blocked outside any wait is the next wait's answer, whether or not
// the descriptor it waits on is ready by then.
TEST(WaitForFd, SeesASignalThatCameOutsideAnyWait) {
  struct Case {
    const char* name;
    TFdReady ready;
    bool deadline;
  };
  for (const Case c : {Case{"ready to write", TFdReady::Writable, false},
                       Case{"nothing to read", TFdReady::Readable, true}}) {
    std::array<int, 2> pipe{-1, -1};
    ASSERT_EQ(::pipe(pipe.data()), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      TQuitSignals::InstallBlocked();
      ::raise(SIGINT);  // blocked: it waits
      const int fd = c.ready == TFdReady::Writable ? pipe[1] : pipe[0];
      std::optional<TClockTime> until;
      if (c.deadline) until = TClockTime::clock::now() + std::chrono::seconds(20);
      const TFdWake wake = WaitForFd(fd, until, c.ready);
      ::_exit(wake == TFdWake::Signal && TQuitSignals::Received() == SIGINT
                  ? 0
                  : 10 + static_cast<int>(wake));
    }
    EXPECT_EQ(test::WaitProgram(pid, 30'000), 0) << c.name;
    ::close(pipe[0]);
    ::close(pipe[1]);
  }
}

}  // namespace
}  // namespace velmira
