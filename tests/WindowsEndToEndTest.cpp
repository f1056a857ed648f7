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

// What a picture of the client area at a whole `scale` holds: the margin all `margin` (the
// surface at (8, 8) and 512 × 384, scaled), every pixel of the surface an s × s block of one
// grey, and some of them lit.
void ExpectTheSurfaceInBlocksInsideTheMargin(const std::vector<std::uint32_t>& pixels, int width,
                                             int height, int scale, std::uint32_t margin) {
  ASSERT_EQ(width, 529 * scale);
  ASSERT_EQ(height, 401 * scale);
  int margin_wrong = 0;
  int broken_blocks = 0;
  int not_grey = 0;
  int lit_blocks = 0;
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = at(x, y);
      const int cx = x / scale;
      const int cy = y / scale;
      if (cx < 8 || cx >= 520 || cy < 8 || cy >= 392) {
        margin_wrong += p != margin ? 1 : 0;
        continue;
      }
      if ((p >> 16U) != (p & 0xFFU) || ((p >> 8U) & 0xFFU) != (p & 0xFFU)) ++not_grey;
      if (x % scale != 0 || y % scale != 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) broken_blocks += at(x + dx, y + dy) != p ? 1 : 0;
      }
      lit_blocks += p != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(margin_wrong, 0) << "the margin in the button face";
  EXPECT_EQ(broken_blocks, 0) << "every pixel a block of one colour";
  EXPECT_EQ(not_grey, 0);
  EXPECT_GT(lit_blocks, 20) << "stars shown";
}

// What a picture of the client area at 1.5 times its size holds: the surface from device pixel
// 12 to 779 across and down (pixel 8 begins at 12, pixel 519 ends at 780), the margin around.
void ExpectTheSurfaceInWholeDevicePixelsAtOneAndAHalf(const std::vector<std::uint32_t>& pixels,
                                                      int width, int height, std::uint32_t margin) {
  ASSERT_EQ(width, 793);
  ASSERT_EQ(height, 601);
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
  for (const int along : {12, 300, 587}) {
    EXPECT_EQ(at(11, along), margin) << along;
    EXPECT_NE(at(12, along), margin) << along;
    EXPECT_NE(at(779, along), margin) << along;
    EXPECT_EQ(at(780, along), margin) << along;
    EXPECT_EQ(at(along, 11), margin) << along;
    EXPECT_NE(at(along, 12), margin) << along;
    EXPECT_NE(at(along, 587), margin) << along;
    EXPECT_EQ(at(along, 588), margin) << along;
  }
}

TEST_F(WindowsEndToEndTest, TakesTheDesktopsDpiAsFarAsTheScreenHoldsItAndNeverShrinks) {
  const RegistryChange face{kColours, "ButtonFace", "212 208 200"};
  ASSERT_TRUE(face.Set());
  // The desktop's dpi (LogPixels, as the Control Panel sets it) and VELMIRA_SCALE, on the test's
  // 1280 × 1024 screen, which holds the window twice over but not three times.
  struct Run {
    const char* LogPixels;
    std::vector<std::string> Env;
    int Width, Height;
    int Scale;  // each pixel a Scale × Scale block; 0 for 1.5
  };
  for (const Run& run :
       {Run{"192", {"VELMIRA_SCALE"}, 1058, 802, 2}, Run{"192", {"VELMIRA_SCALE=1"}, 529, 401, 1},
        Run{"144", {"VELMIRA_SCALE"}, 793, 601, 0}, Run{"288", {"VELMIRA_SCALE"}, 1058, 802, 2},
        Run{"96", {"VELMIRA_SCALE=16"}, 1058, 802, 2}, Run{"72", {"VELMIRA_SCALE"}, 529, 401, 1},
        Run{"1", {"VELMIRA_SCALE"}, 529, 401, 1}}) {
    SCOPED_TRACE(std::string{run.LogPixels} + " dpi, " + run.Env.front());
    const RegistryChange dpi{R"(HKCU\Control Panel\Desktop)", "LogPixels", run.LogPixels,
                             "REG_DWORD"};
    ASSERT_TRUE(dpi.Set());
    const Window w = StartWatched(kWineEnv, {"run", kWineDir, kExe}, run.Env, 30s);
    ASSERT_NE(w, 0U);
    observer_->WaitForTitle(w, 10s, IsRate);  // frames drawn for half a second
    int width = 0;
    int height = 0;
    const auto pixels = observer_->Capture(w, width, height);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    test::WriteRgbPng(dir_.Path() + "/dpi-" + run.LogPixels + ".png", pixels, width, height);
    EXPECT_EQ(width, run.Width);
    EXPECT_EQ(height, run.Height);
    if (run.Scale == 0) {
      ExpectTheSurfaceInWholeDevicePixelsAtOneAndAHalf(pixels, width, height, kButtonFace);
    } else {
      ExpectTheSurfaceInBlocksInsideTheMargin(pixels, width, height, run.Scale, kButtonFace);
    }
    observer_->RequestClose(w);
    EXPECT_EQ(Finish(), 0);
  }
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
  // Each refusal names the first argument that was not expected, quoted as on Linux: a control
  // character in it is never written raw.
  struct Refused {
    std::vector<std::string> args;
    std::string named;  // as the refusal shows it
  };
  for (const Refused& r :
       {Refused{{"--frames"}, "'--frames'"}, Refused{{"stars", "moon"}, "'stars'"},
        Refused{{"--help", "--version"}, "'--version'"}, Refused{{"it's"}, "'it'\\''s'"},
        Refused{{"\x1b[31mx\a"}, "$'\\033''[31mx'$'\\007'"},
        Refused{{"--\x1b[2J"}, "'--'$'\\033''[2J'"}}) {
    std::vector<std::string> args{kExe};
    args.insert(args.end(), r.args.begin(), r.args.end());
    result = RunInWine(args);
    EXPECT_EQ(result.ExitCode, 2) << r.named;
    EXPECT_EQ(result.Err, "velmira: unexpected argument " + r.named + " (try --help)\n");
    EXPECT_TRUE(result.Out.empty());
  }
  // Output that cannot be written fails, as on every platform.
  result = RunInWine({kExe, "--version"}, "/dev/full");
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_EQ(result.Err.rfind("velmira: write error: ", 0), 0U) << result.Err;
}

}  // namespace
}  // namespace velmira
