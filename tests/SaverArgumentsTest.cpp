// SPDX-License-Identifier: MIT
// SaverArgumentsTest.cpp: the screen saver's switches as Windows passes them, and what is
// refused, with the argument each refusal names.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "SaverArguments.h"

namespace velmira {
namespace {

using TAction = TSaverArguments::TAction;

// Each row is parsed on its own and its action, window and unexpected argument are all compared.
// The checks are EXPECTs, so one bad row doesn't hide the rest.
TEST(SaverArguments, ReadsEachSwitchAndItsWindowAndNamesTheFirstUnexpected) {
  struct Case {
    // No arguments and one empty argument are different rows: {} gives Settings, {""} is refused.
    std::vector<std::string_view> args;
    TAction action;
    // Zero stands for no window, so "/p 0" is refused. A refused row expects 0 even where a good
    // number came first, as in "/p 1234 /s". The largest 64-bit value is accepted and one more is
    // refused.
    std::uint64_t window;
    // Empty when the arguments are accepted, otherwise the whole argument at fault: "/p:0" rather
    // than its "0", and "/p" itself when its number is absent.
    std::string_view unexpected;
  };
  const std::vector<Case> cases = {
      {{}, TAction::Settings, 0, ""},
      {{"/c"}, TAction::Settings, 0, ""},
      {{"/C"}, TAction::Settings, 0, ""},
      {{"-c"}, TAction::Settings, 0, ""},
      {{"/c:1234"}, TAction::Settings, 1234, ""},
      {{"/C:000042"}, TAction::Settings, 42, ""},
      {{"/c", "5678"}, TAction::Settings, 5678, ""},
      {{"/p", "1234"}, TAction::Preview, 1234, ""},
      {{"/P:1234"}, TAction::Preview, 1234, ""},
      {{"-p", "18446744073709551615"}, TAction::Preview, 18446744073709551615U, ""},
      {{"/s"}, TAction::Run, 0, ""},
      {{"/S"}, TAction::Run, 0, ""},
      {{"-s"}, TAction::Run, 0, ""},
      {{"--help"}, TAction::Help, 0, ""},
      {{"--version"}, TAction::Version, 0, ""},
      // Refused.
      {{"/p"}, TAction::Refuse, 0, "/p"},
      {{"/p", "0"}, TAction::Refuse, 0, "0"},
      {{"/p:0"}, TAction::Refuse, 0, "/p:0"},
      {{"/p", "12x"}, TAction::Refuse, 0, "12x"},
      {{"/p", "-5"}, TAction::Refuse, 0, "-5"},
      {{"/p", "18446744073709551616"}, TAction::Refuse, 0, "18446744073709551616"},
      {{"/p:"}, TAction::Refuse, 0, "/p:"},
      {{"/p1234"}, TAction::Refuse, 0, "/p1234"},
      {{"/p", "1234", "/s"}, TAction::Refuse, 0, "/s"},
      {{"/c:12", "34"}, TAction::Refuse, 0, "34"},
      {{"/c", "window"}, TAction::Refuse, 0, "window"},
      {{"/s:1"}, TAction::Refuse, 0, "/s:1"},
      {{"/s", "1"}, TAction::Refuse, 0, "1"},
      {{"/ss"}, TAction::Refuse, 0, "/ss"},
      {{"/a"}, TAction::Refuse, 0, "/a"},
      {{"/"}, TAction::Refuse, 0, "/"},
      {{"s"}, TAction::Refuse, 0, "s"},
      {{"\\s"}, TAction::Refuse, 0, "\\s"},
      {{""}, TAction::Refuse, 0, ""},
      {{"--help", "/s"}, TAction::Refuse, 0, "/s"},
      {{"--Help"}, TAction::Refuse, 0, "--Help"},
  };
  for (const Case& c : cases) {
    std::string named;
    for (const auto a : c.args) named += std::string{a} + " ";
    const TSaverArguments parsed = ParseSaverArguments(c.args);
    EXPECT_EQ(parsed.Action, c.action) << named;
    EXPECT_EQ(parsed.Window, c.window) << named;
    EXPECT_EQ(parsed.Unexpected, c.unexpected) << named;
    // Equal text isn't enough here: a view of a copy would pass the comparison above and fail this
    // one. For the {""} row it also tells the empty argument from a default view, whose pointer is
    // null.
    if (c.action == TAction::Refuse) {
      // The name points into the arguments themselves, as the refusal quotes it.
      EXPECT_TRUE(std::any_of(c.args.begin(), c.args.end(), [&](std::string_view a) {
        return a.data() == parsed.Unexpected.data();
      })) << named;
    }
  }
}

TEST(SaverArguments, UsageNamesEverySwitchWithinEightyColumns) {
  const std::string usage = SaverUsageText();
  EXPECT_TRUE(usage.starts_with("usage: velmira.scr [/s | /p HWND | /c[:HWND] | --help")) << usage;
  std::istringstream lines{usage};
  // getline drops the newline, so the 80 counts the bytes of the text alone.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
  EXPECT_TRUE(usage.ends_with(".\n"));
}

}  // namespace
}  // namespace velmira
