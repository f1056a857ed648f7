// SPDX-License-Identifier: MIT
// WindowsEndToEndTest.cpp: the real velmira.exe under Wine on an Xvfb server, watched only from
// outside through X11 as a user would see it: window, titles, pixels, mouse and ending. The
// Wine prefix and its server are the test run's own (wine-env.sh), shared by these tests in turn.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "TestSupport.h"
#include "WatchedProgramTest.h"
#include "WindowChecks.h"
#include "WineDesktop.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;
using test::IsRate;
using test::kRateTitle;
using test::kWineDir;
using test::kWineEnv;
using test::RegistryChange;
using test::RunInWine;
const auto Slurp = test::ReadText;

const std::string kExe = VELMIRA_EXE_PATH;
// The button face the margin test chooses for the desktop, as a user may in the Control Panel:
// Windows 2000's, unlike any default.
constexpr std::uint32_t kButtonFace = 0xD4D0C8;
const std::string kColours = R"(HKCU\Control Panel\Colors)";

class WindowsEndToEndTest : public test::WatchedProgramTest {
 protected:
  WindowsEndToEndTest() : WatchedProgramTest("velmira.exe", "wine-e2e") {}
  void SetUp() override {
    ASSERT_FALSE(display_.empty()) << "no Wine environment in " << kWineDir;
    Watch(display_);
  }

  Window Start() { return StartWatched(kWineEnv, {"run", kWineDir, kExe}, {}, 30s); }
  int Finish(int timeout_ms = 10'000) { return FinishWatched(timeout_ms); }

  std::string display_ = test::WineDisplay();
};

TEST_F(WindowsEndToEndTest, ShowsTheFixedWindowThenTheMeasuredRate) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  EXPECT_EQ(observer_->Title(w), "MainForm");  // until the first read-out, 0.45 s in

  // Wine leaves the frame to the window manager: the X window is the client area, and its
  // icon the main icon's 32-pixel image.
  test::ExpectAFixedClientArea(*observer_, w, 32);

  test::ExpectTheRateNearTwenty(*observer_, w, ".");

  observer_->RequestClose(w);  // the close button
  EXPECT_EQ(Finish(), 0);
  EXPECT_FALSE(observer_->Exists(w));
}

TEST_F(WindowsEndToEndTest, DrawsMovingGreyStarsOnBlackInsideTheButtonFaceMargin) {
  const RegistryChange face{kColours, "ButtonFace", "212 208 200"};
  ASSERT_TRUE(face.Set());
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(1500ms);
  test::ExpectMovingGreyStarsInsideTheMargin(*observer_, w, kButtonFace,
                                             dir_.Path() + "/window.png");
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

TEST_F(WindowsEndToEndTest, HoldingTheLeftButtonOnTheStarsShowsThePointCount) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  test::ExpectPointsTitleOnlyWhileTheLeftButtonIsHeld(*observer_, w);

  // Alt+F4 on the window: with no window manager, the keyboard follows the pointer.
  const auto g = observer_->Geometry(w);
  observer_->MovePointer(g.X + 200, g.Y + 150);
  observer_->Chord({XK_Alt_L, XK_F4});
  EXPECT_EQ(Finish(), 0);
}

TEST_F(WindowsEndToEndTest, EndsWithCodeZeroWhenTheSessionEnds) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(500ms);
  const auto ended = RunInWine({"wineboot", "--end-session"});
  EXPECT_EQ(ended.ExitCode, 0) << ended.Err;
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(Slurp(log_), "");
}

TEST_F(WindowsEndToEndTest, WritesTheTitlesDecimalSeparatorAsTheUsersRegionalSettingsSay) {
  const RegistryChange separator{R"(HKCU\Control Panel\International)", "sDecimal", ","};
  ASSERT_TRUE(separator.Set());
  const Window w = Start();
  const std::string title = observer_->WaitForTitle(w, 5s, IsRate);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(title, m, kRateTitle)) << title;
  EXPECT_EQ(m[2], ",");
  EXPECT_EQ(m[4], ",");
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

TEST(WindowsProgramArguments, AnswerHelpAndVersionAndRefuseTheRest) {
  auto result = RunInWine({kExe, "--version"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "velmira 1.0.0.1\n");
  result = RunInWine({kExe, "--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out.rfind("usage: velmira [--help | --version]\n", 0), 0U) << result.Out;
  EXPECT_NE(result.Out.find("Alt+F4"), std::string::npos) << result.Out;
  std::istringstream help{result.Out};
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 80U) << line;
  // Each refusal names the first argument that was not expected.
  struct Refused {
    std::vector<std::string> args;
    std::string named;
  };
  for (const Refused& r : {Refused{{"--frames"}, "--frames"}, Refused{{"stars", "moon"}, "stars"},
                           Refused{{"--help", "--version"}, "--version"}}) {
    std::vector<std::string> args{kExe};
    args.insert(args.end(), r.args.begin(), r.args.end());
    result = RunInWine(args);
    EXPECT_EQ(result.ExitCode, 2) << r.named;
    EXPECT_EQ(result.Err, "velmira: unexpected argument '" + r.named + "' (try --help)\n");
    EXPECT_TRUE(result.Out.empty());
  }
  // Output that cannot be written fails, as on every platform.
  result = RunInWine({kExe, "--version"}, "/dev/full");
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err.rfind("velmira: write error: ", 0), 0U) << result.Err;
}

}  // namespace
}  // namespace velmira
