// SPDX-License-Identifier: MIT
// CommandLineTest.cpp: which arguments run, help, version or are refused, and what is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"

namespace velmira {
namespace {

using TAction = TCommandLine::TAction;

// Called without the second argument, so the screen saver options are not recognised here. A help
// or version option is accepted only as the sole argument: in "--help extra" the option is fine
// and "extra" is named, while in "x --help" the first argument is already wrong and is the one
// named.
TEST(CommandLine, AcceptsOnlyALoneHelpOrVersionAndNamesTheFirstUnexpected) {
  struct Case {
    std::vector<std::string_view> args;
    TAction action;
    // Empty for accepted lines, but also for a refused empty argument, so this text alone can't
    // tell the two apart; the action has to be compared as well.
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
    // The case without arguments has no first element, so the message must test for that before it
    // indexes the vector.
    EXPECT_EQ(command.Action, c.action) << (c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(command.Unexpected, c.unexpected);
  }
}

// With the second argument true, the parser also takes the options that choose a window. Each case
// fixes all five results, including those that must keep their defaults, so a line that fails
// halfway can't leave a part of what it read behind.
TEST(CommandLine, SaverOptionsNameTheWindowOrRefuseInOneLine) {
  using TTarget = TCommandLine::TTarget;
  using TProblem = TCommandLine::TProblem;
  struct Case {
    std::vector<std::string_view> args;
    TAction action;
    TTarget target;
    // Zero wherever no window was given, which is unambiguous because 0 is itself refused as an
    // id. When "--root" comes after "--window-id 5", the id goes back to 0 along with the change
    // of target.
    std::uint32_t id;
    TProblem problem;
    // For a missing id this is the option as typed, with one dash or two; for a bad id it is the
    // value alone, without the option, even when both came in one argument joined by "=".
    std::string_view unexpected;
  };
  // The target every refusal must report, even where a valid option came first: "--root x" ends
  // with this, not with the saver's window.
  const TTarget own = TTarget::OwnWindow;
  // Also the value expected when the program runs, so the problem means something only once the
  // action is a refusal.
  const TProblem no = TProblem::Unexpected;
  // Ids may be decimal or hexadecimal, in either letter case, from 1 to 0x1FFFFFFF; 0x20000000 is
  // the first one too large, as X11 ids leave the top three bits clear. 6291470 is 0x60000E in
  // decimal. 99999999999 doesn't fit in 32 bits, so it must be refused rather than wrapped. In
  // "--window-id= 12" the empty text after "=" is the value, and the next argument is not taken in
  // its place.
  const std::vector<Case> cases = {
      {{"--root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"--window-id", "0x60000E"}, TAction::Run, TTarget::GivenWindow, 0x60000E, no, ""},
      {{"--window-id", "0X60000e"}, TAction::Run, TTarget::GivenWindow, 0x60000E, no, ""},
      {{"--window-id", "6291470"}, TAction::Run, TTarget::GivenWindow, 6291470, no, ""},
      {{"--window-id=0x1fffffff"}, TAction::Run, TTarget::GivenWindow, 0x1FFFFFFF, no, ""},
      {{"--window-id", "007"}, TAction::Run, TTarget::GivenWindow, 7, no, ""},
      {{"--window-id"}, TAction::Refuse, own, 0, TProblem::NoWindowId, "--window-id"},
      {{"--window-id", "0"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0"},
      {{"--window-id", "0x"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0x"},
      {{"--window-id", ""}, TAction::Refuse, own, 0, TProblem::BadWindowId, ""},
      {{"--window-id", "0x20000000"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0x20000000"},
      {{"--window-id", "99999999999"},
       TAction::Refuse,
       own,
       0,
       TProblem::BadWindowId,
       "99999999999"},
      {{"--window-id", "-5"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "-5"},
      {{"--window-id", "12ab"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "12ab"},
      {{"--window-id", "0xg"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0xg"},
      {{"--window-id", " 12"}, TAction::Refuse, own, 0, TProblem::BadWindowId, " 12"},
      {{"--window-id=", "12"}, TAction::Refuse, own, 0, TProblem::BadWindowId, ""},
      // Of several, the later one wins, as xscreensaver's preview appends its window to
      // a command that holds --root.
      {{"--root", "--window-id", "0x804A23"}, TAction::Run, TTarget::GivenWindow, 0x804A23, no, ""},
      {{"--window-id", "5", "--root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"--root", "--root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"--overlay"}, TAction::Run, TTarget::Overlay, 0, no, ""},
      {{"--background"}, TAction::Run, TTarget::Background, 0, no, ""},
      {{"--background", "--overlay"}, TAction::Run, TTarget::Overlay, 0, no, ""},
      {{"--overlay", "x"}, TAction::Refuse, own, 0, no, "x"},
      {{"--window-id=7", "--root", "--window-id", "9"},
       TAction::Run,
       TTarget::GivenWindow,
       9,
       no,
       ""},
      // Each of them is still checked, and nothing else may follow.
      {{"--root", "--window-id"}, TAction::Refuse, own, 0, TProblem::NoWindowId, "--window-id"},
      {{"--window-id", "0x1q", "--root"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0x1q"},
      {{"--root", "--window-id=0"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0"},
      {{"--root", "x"}, TAction::Refuse, own, 0, no, "x"},
      {{"--window-id", "5", "--root", "--help"}, TAction::Refuse, own, 0, no, "--help"},
      {{"--help", "--root"}, TAction::Refuse, own, 0, no, "--root"},
      {{"--Root"}, TAction::Refuse, own, 0, no, "--Root"},
      // With one dash, as xscreensaver's own hacks take them; the later still wins.
      {{"-root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"-window-id", "0x60000E"}, TAction::Run, TTarget::GivenWindow, 0x60000E, no, ""},
      {{"-window-id=12"}, TAction::Run, TTarget::GivenWindow, 12, no, ""},
      {{"-root", "-window-id", "0x804A23"}, TAction::Run, TTarget::GivenWindow, 0x804A23, no, ""},
      {{"-window-id", "5", "--root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"--window-id", "5", "-root"}, TAction::Run, TTarget::SaverWindow, 0, no, ""},
      {{"-root", "--window-id", "9"}, TAction::Run, TTarget::GivenWindow, 9, no, ""},
      {{"-window-id"}, TAction::Refuse, own, 0, TProblem::NoWindowId, "-window-id"},
      {{"-window-id", "0x"}, TAction::Refuse, own, 0, TProblem::BadWindowId, "0x"},
      {{"-Root"}, TAction::Refuse, own, 0, no, "-Root"},
      {{"---root"}, TAction::Refuse, own, 0, no, "---root"},
      {{"-"}, TAction::Refuse, own, 0, no, "-"},
      {{"-window-idx", "5"}, TAction::Refuse, own, 0, no, "-window-idx"},
      {{"--window-idx", "5"}, TAction::Refuse, own, 0, no, "--window-idx"},
  };
  for (const Case& c : cases) {
    const TCommandLine command = ParseCommandLine(c.args, true);
    // All arguments joined, since many cases begin with the same option and the first one would
    // not tell which case failed.
    std::string shown;
    for (const std::string_view arg : c.args) shown += std::string{arg} + " ";
    EXPECT_EQ(command.Action, c.action) << shown;
    EXPECT_EQ(command.Target, c.target) << shown;
    EXPECT_EQ(command.WindowId, c.id) << shown;
    EXPECT_EQ(command.Problem, c.problem) << shown;
    EXPECT_EQ(command.Unexpected, c.unexpected) << shown;
  }
  // Where no screen saver runs the program, they are arguments like any other.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--root"}, {"--window-id", "5"}, {"-root"}}) {
    // The second argument is left out, so its default applies. For "--window-id 5" the option
    // itself is named, not its value, as parsing stops at the first argument it doesn't know.
    const TCommandLine command = ParseCommandLine(args);
    EXPECT_EQ(command.Action, TAction::Refuse);
    EXPECT_EQ(command.Unexpected, args[0]);
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(VersionText("1.0.0.1"), "velmira 1.0.0.1\n");
  EXPECT_EQ(RefusalText("-x"), "velmira: unexpected argument '-x' (try --help)\n");
  // The caller's sentence on how to end the program goes last, after the fixed text.
  const std::string usage = UsageText("Close the window to end it.\n");
  EXPECT_TRUE(usage.starts_with("usage: velmira [--help | --version]\n")) << usage;
  EXPECT_TRUE(usage.ends_with("window to end it.\n")) << usage;

  const std::string saver = UsageText("Close the window to end it.\n", true);
  EXPECT_TRUE(
      saver.starts_with("usage: velmira [--help | --version]\n"
                        "       velmira --root | --window-id ID | --overlay | --background\n"))
      << saver;
  // The line break and two spaces before the name match only an entry in the list of options; the
  // synopsis above has the same name after "velmira", and would satisfy a looser search.
  EXPECT_NE(saver.find("\n  --root "), std::string::npos) << saver;
  EXPECT_NE(saver.find("\n  --window-id ID "), std::string::npos) << saver;

  std::vector<std::string_view> args = {"--window-id", "0x12z"};
  // Given the whole parsed command, the text depends on its problem: a bad id, a missing id and a
  // stray argument each get their own wording.
  EXPECT_EQ(RefusalText(ParseCommandLine(args, true)),
            "velmira: invalid window id '0x12z' (try --help)\n");
  args = {"--window-id"};
  EXPECT_EQ(RefusalText(ParseCommandLine(args, true)),
            "velmira: option '--window-id' needs a window id (try --help)\n");
  args = {"--root", "x"};
  EXPECT_EQ(RefusalText(ParseCommandLine(args, true)),
            "velmira: unexpected argument 'x' (try --help)\n");
}

// Whatever the platform adds, every line fits in 80 columns, and no word is lost or split.
TEST(CommandLine, UsageTextFitsIn80Columns) {
  // The line break inside this text must come out as an ordinary space or a wrap. The last word
  // has 74 characters, which fits in 80 columns only on a line of its own.
  const std::string how_to_end =
      "Close the window, or press\nCtrl-C in the terminal it was started from, to end it. "
      "A-very-long-word-that-fills-a-line-of-its-own-all-by-itself-and-then-some.\n";
  const std::string usage = UsageText(how_to_end);
  std::size_t widest = 0;
  std::string words;
  for (std::size_t at = 0; at < usage.size();) {
    const std::size_t end = usage.find('\n', at);
    // Every line, the last included, must end in a line break. The test has to stop here if one is
    // missing: npos + 1 wraps to 0, and the loop would start over without end.
    ASSERT_NE(end, std::string::npos) << usage;
    const std::string line = usage.substr(at, end - at);
    widest = std::max(widest, line.size());
    // The check for an empty line comes first because front and back are undefined on an empty
    // string.
    EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << usage;
    // Lines are joined again with single spaces, so the search below finds the words wherever the
    // text was wrapped.
    words += line + ' ';
    at = end + 1;
  }
  EXPECT_LE(widest, 80U) << usage;
  // The phrase begins in the fixed text and runs on into the caller's, so it also shows that the
  // two are joined by one space.
  EXPECT_NE(words.find(" seconds counted; release it to see the frame rate again. Close the "
                       "window, or press Ctrl-C in the terminal it was started from, to end it. "
                       "A-very-long-word-"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace velmira
