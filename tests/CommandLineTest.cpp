// SPDX-License-Identifier: MIT
// CommandLineTest.cpp: which arguments run, help, version or are refused, and what is named.
#include <gtest/gtest.h>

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
  EXPECT_TRUE(usage.ends_with("again. Close the window to end it.\n")) << usage;
}

}  // namespace
}  // namespace velmira
