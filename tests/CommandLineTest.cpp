// SPDX-License-Identifier: MIT
// CommandLineTest.cpp: which arguments run, help, version or are refused, and what is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"

namespace velmira {
namespace {

using TAction = TCommandLine::TAction;

TEST(CommandLine, AcceptsOnlyALoneHelpOrVersionAndNamesTheFirstUnexpected) {
  struct Case {
    std::vector<std::string_view> args;
    TAction action;
    std::string_view unexpected;
  };
  const std::vector<Case> cases = {
      {{}, TAction::Run, ""},
      {{"--help"}, TAction::Help, ""},
      {{"-h"}, TAction::Help, ""},
      {{"--version"}, TAction::Version, ""},
      {{"--frobnicate"}, TAction::Refuse, "--frobnicate"},
      {{""}, TAction::Refuse, ""},
      {{"--help", "extra"}, TAction::Refuse, "extra"},
      {{"--version", "--help"}, TAction::Refuse, "--help"},
      {{"x", "--help"}, TAction::Refuse, "x"},
      {{"--Help"}, TAction::Refuse, "--Help"},
  };
  for (const Case& c : cases) {
    const TCommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.Action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(command.Unexpected, c.unexpected);
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(VersionText("1.0.0.1"), "velmira 1.0.0.1\n");
  EXPECT_EQ(RefusalText("-x"), "velmira: unexpected argument '-x' (try --help)\n");
  const std::string usage = UsageText("Close the window to end it.\n");
  EXPECT_TRUE(usage.starts_with("usage: velmira [--help | --version]\n")) << usage;
  EXPECT_TRUE(usage.ends_with("window to end it.\n")) << usage;
}

// Whatever the platform adds, every line fits in 80 columns, and no word is lost or split.
TEST(CommandLine, UsageTextFitsIn80Columns) {
  const std::string how_to_end =
      "Close the window, or press\nCtrl-C in the terminal it was started from, to end it. "
      "A-very-long-word-that-fills-a-line-of-its-own-all-by-itself-and-then-some.\n";
  const std::string usage = UsageText(how_to_end);
  std::size_t widest = 0;
  std::string words;
  for (std::size_t at = 0; at < usage.size();) {
    const std::size_t end = usage.find('\n', at);
    ASSERT_NE(end, std::string::npos) << usage;
    const std::string line = usage.substr(at, end - at);
    widest = std::max(widest, line.size());
    EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << usage;
    words += line + ' ';
    at = end + 1;
  }
  EXPECT_LE(widest, 80U) << usage;
  EXPECT_NE(words.find(" seconds counted; release it to see the frame rate again. Close the "
                       "window, or press Ctrl-C in the terminal it was started from, to end it. "
                       "A-very-long-word-"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace velmira
