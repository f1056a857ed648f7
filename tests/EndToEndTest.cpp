// SPDX-License-Identifier: MIT
// EndToEndTest.cpp: the real velmira on a private Xvfb server, watched only from outside
// through X11 as a user would see it: window, titles, pixels, mouse, closing and signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "TestSupport.h"
#include "WatchedProgramTest.h"
#include "WindowChecks.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;
const auto Slurp = test::ReadText;

const std::string kVelmira = VELMIRA_PATH;
constexpr std::uint32_t kButtonFace = 0xF0F0F0;

class EndToEndTest : public test::WatchedProgramTest {
 protected:
  EndToEndTest() : WatchedProgramTest("velmira", "e2e") {}
  void SetUp() override {
    ASSERT_TRUE(server_.Running()) << "Xvfb did not start";
    Watch(server_.Display());
  }

  // How the program shows its frames on X11: "" its own way, "surface" through SDL's.
  virtual std::string PresentPath() const { return ""; }

  Window Start() {
    const std::string path = PresentPath();
    return StartWatched(kVelmira, {},
                        {"DISPLAY=" + server_.Display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                         path.empty() ? "VELMIRA_PRESENT" : "VELMIRA_PRESENT=" + path},
                        10s);
  }
  int Finish(int timeout_ms = 5000) { return FinishWatched(timeout_ms); }

  test::XvfbServer server_;
};

// What a user sees, through either way of showing frames.
class PresentedTest : public EndToEndTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::string PresentPath() const override { return GetParam(); }
};

TEST_P(PresentedTest, ShowsTheFixedWindowThenTheMeasuredRate) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  EXPECT_EQ(observer_->Title(w), "MainForm");  // until the first read-out, 0.45 s in

  test::ExpectAFixedClientArea(*observer_, w, 64);
  const auto g = observer_->Geometry(w);
  EXPECT_EQ(g.X, 194);  // no window manager here, so the designed place is kept
  EXPECT_EQ(g.Y, 117);

  test::ExpectTheRateNearTwenty(*observer_, w, ".");

  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
  EXPECT_FALSE(observer_->Exists(w));
}

TEST_P(PresentedTest, DrawsMovingGreyStarsOnBlackInsideAGreyMargin) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(1s);
  test::ExpectMovingGreyStarsInsideTheMargin(*observer_, w, kButtonFace,
                                             dir_.Path() + "/window.png");
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

TEST_P(PresentedTest, HoldingTheLeftButtonOnTheStarsShowsThePointCount) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  test::ExpectPointsTitleOnlyWhileTheLeftButtonIsHeld(*observer_, w);

  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

// Every way out, round after round, with the server too busy to take requests in the order
// they were sent: the close request and the signals must end it with code 0 and nothing said.
TEST_P(PresentedTest, EndsCleanlyWhateverOrderTheServerTakesRequestsIn) {
  for (int round = 0; round < 30; ++round) {
    const Window w = Start();
    ASSERT_NE(w, 0U);
    std::this_thread::sleep_for(100ms);
    const test::ServerLoad load{server_.Display()};
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + round * 7 % 30));
    switch (round % 4) {
      case 1:
        ::kill(pid_, SIGINT);
        break;
      case 3:
        ::kill(pid_, SIGTERM);
        break;
      default:
        observer_->RequestClose(w);
        break;
    }
    ASSERT_EQ(Finish(), 0) << "round " << round;
    ASSERT_EQ(Slurp(log_), "") << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PresentedTest, ::testing::Values("", "surface"),
                         [](const auto& tp) {
                           return std::string{tp.param}.empty() ? "SharedMemory" : "SdlSurface";
                         });

TEST_F(EndToEndTest, ReportsXErrorsInALineEachAndGoesOn) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(300ms);
  observer_->DestroyWindow(w);  // every request about it fails from now on
  std::this_thread::sleep_for(1s);
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
  const std::string said = Slurp(log_);
  EXPECT_FALSE(said.empty());
  std::istringstream lines{said};
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("velmira: X error: ", 0), 0U) << line;
  }
}

TEST_F(EndToEndTest, LosingTheDisplayIsOneLineAndCode1) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(300ms);
  observer_->KillClient(w);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(Slurp(log_), "velmira: lost the connection to X display '" + server_.Display() + "'\n");
}

class SignalTest : public EndToEndTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, EndsCleanlyWithCodeZero) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  ::kill(pid_, GetParam());
  EXPECT_EQ(Finish(), 0) << Slurp(log_);
  EXPECT_FALSE(observer_->Exists(w));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& tp) { return tp.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST(ProgramArguments, AnswerHelpAndVersionAndRefuseTheRest) {
  auto result = test::RunProgram(kVelmira, {"--version"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "velmira 1.0.0.1\n");
  result = test::RunProgram(kVelmira, {"--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_NE(result.Out.find("usage: velmira"), std::string::npos);
  // Each refusal names the first argument that was not expected.
  struct Refused {
    std::vector<std::string> args;
    std::string named;
  };
  for (const Refused& r : {Refused{{"--frames"}, "--frames"}, Refused{{"stars", "moon"}, "stars"},
                           Refused{{"--help", "--version"}, "--version"}, Refused{{"-v"}, "-v"}}) {
    result = test::RunProgram(kVelmira, r.args);
    EXPECT_EQ(result.ExitCode, 2) << r.named;
    EXPECT_EQ(result.Err, "velmira: unexpected argument '" + r.named + "' (try --help)\n");
    EXPECT_TRUE(result.Out.empty());
  }
  // The help says how to use the mouse and how to end it; output that cannot be written fails.
  result = test::RunProgram(kVelmira, {"--help"});
  std::string flowed = result.Out;  // wrapped at 80 columns
  std::replace(flowed.begin(), flowed.end(), '\n', ' ');
  EXPECT_NE(flowed.find("left mouse button"), std::string::npos) << result.Out;
  EXPECT_NE(flowed.find("Close the window"), std::string::npos) << result.Out;
  std::istringstream help{result.Out};
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 80U) << line;
  result = test::RunProgram(kVelmira, {"--version"}, "/dev/full");
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err, "velmira: write error: No space left on device\n");
}

TEST(ProgramWithoutDisplay, SaysSoInOneLineAndExitsWithCode1) {
  const test::TempDir dir{"nodisplay"};
  const std::string log = dir.Path() + "/log";
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"DISPLAY=:999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}}) {
    const int pid = test::StartProgram(kVelmira, {}, env, log);
    EXPECT_EQ(test::WaitProgram(pid, 10'000), 1);
    const std::string said = Slurp(log);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("velmira: no display", 0), 0U) << said;
  }
}

}  // namespace
}  // namespace velmira
