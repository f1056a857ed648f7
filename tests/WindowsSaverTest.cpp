// SPDX-License-Identifier: MIT
// WindowsSaverTest.cpp: the real velmira.scr under Wine on the test run's Windows desktop,
// watched from outside through X11: the saver over the whole screen, on top, with the cursor
// hidden and the field twice over in square blocks, and what ends it; a field of its own on each
// of two monitors; a preview in another program's window that ends with that window; the
// settings box; refused switches.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "WatchedProgramTest.h"
#include "WineDesktop.h"
#include "XObserver.h"
#include "XWindowState.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;
using test::kWineDir;
using test::kWineEnv;
using test::RunInWine;

const std::string kScr = VELMIRA_SCR_PATH;
const std::string kHost = VELMIRA_PREVIEW_HOST_PATH;

// A line of a program's log that starts with `prefix`, without its line end; "" if none came
// within `timeout`.
std::string WaitForLine(const std::string& log, const std::string& prefix,
                        std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    const std::string text = test::ReadText(log);
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
      if (at != 0 && text[at - 1] != '\n') continue;
      const auto stop = text.find_first_of("\r\n", at);
      if (stop != std::string::npos) return text.substr(at, stop - at);
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return "";
}

// True while `pid` has not ended; an ended one is left to be waited for.
bool Running(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

// Another program of the test's, ended (or, past its time, killed) when the test ends.
struct Helper {
  int Pid = -1;
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  Helper(Helper&&) = delete;
  Helper& operator=(Helper&&) = delete;
  ~Helper() {
    if (Pid > 0) test::WaitProgram(Pid, 10'000);
  }
  int Finish() { return test::WaitProgram(std::exchange(Pid, -1), 10'000); }
};

class WindowsSaverTest : public test::WatchedProgramTest {
 protected:
  WindowsSaverTest() : WatchedProgramTest("velmira.scr", "wine-saver") {}
  void SetUp() override {
    const std::string display = test::WineDisplay();
    ASSERT_FALSE(display.empty()) << "no Wine environment in " << kWineDir;
    Watch(display);
    state_ = std::make_unique<test::XWindowState>(display);
    ASSERT_TRUE(state_->Connected());
  }
  void TearDown() override {
    WatchedProgramTest::TearDown();
    state_.reset();
  }

  Window Start(const std::vector<std::string>& args) {
    std::vector<std::string> all{"run", kWineDir, kScr};
    all.insert(all.end(), args.begin(), args.end());
    return StartWatched(kWineEnv, all, {}, 30s);
  }
  // The host of a preview, started; its window's handle as it printed it, or "".
  std::string StartHost(Helper& host, const std::string& delay_ms, const std::string& wait_ms) {
    host_log_ = dir_.Path() + "/host.log";
    host.Pid =
        test::StartProgram(kWineEnv, {"run", kWineDir, kHost, delay_ms, wait_ms}, {}, host_log_);
    const std::string line = WaitForLine(host_log_, "window ", 30s);
    return line.empty() ? "" : line.substr(7);
  }

  std::unique_ptr<test::XWindowState> state_;
  std::string host_log_;
};

TEST_F(WindowsSaverTest, RunCoversTheScreenOnTopWithNoCursorAndTheFieldTwiceOverUntilAKey) {
  observer_->MovePointer(640, 512);
  const Window w = Start({"/s"});
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(1500ms);

  const auto g = observer_->Geometry(w);
  EXPECT_EQ(g.X, 0);
  EXPECT_EQ(g.Y, 0);
  ASSERT_EQ(g.Width, state_->ScreenWidth());
  ASSERT_EQ(g.Height, state_->ScreenHeight());
  EXPECT_EQ(state_->Topmost(), w);
  const auto states = state_->States(w);
  const auto has = [&](const char* s) {
    return std::find(states.begin(), states.end(), s) != states.end();
  };
  EXPECT_TRUE(state_->OverrideRedirect(w) ||
              (has("_NET_WM_STATE_FULLSCREEN") && has("_NET_WM_STATE_ABOVE")))
      << "neither override-redirect nor a full-screen window above the others";
  EXPECT_TRUE(state_->CursorInvisible());

  // 1280 × 1024 holds the field twice over: 1024 × 768, centred, every pixel a 2 × 2 block.
  int width = 0;
  int height = 0;
  const auto pixels = observer_->Capture(w, width, height);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
  test::WriteRgbPng(dir_.Path() + "/saver.png", pixels, width, height);
  const int left = (width - 1024) / 2;
  const int top = (height - 768) / 2;
  int lit_outside = 0;
  int lit_blocks = 0;
  int broken_blocks = 0;
  int not_grey = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      const bool inside = x >= left && x < left + 1024 && y >= top && y < top + 768;
      if (!inside) {
        lit_outside += p != 0 ? 1 : 0;
        continue;
      }
      if (p != 0 && ((p >> 16U) != (p & 0xFFU) || ((p >> 8U) & 0xFFU) != (p & 0xFFU))) ++not_grey;
      if ((x - left) % 2 != 0 || (y - top) % 2 != 0) continue;
      const auto at = [&](int dx, int dy) {
        return pixels[static_cast<std::size_t>(y + dy) * width + x + dx];
      };
      if (at(1, 0) != p || at(0, 1) != p || at(1, 1) != p) ++broken_blocks;
      lit_blocks += p != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(lit_outside, 0) << "black around the field";
  EXPECT_EQ(broken_blocks, 0) << "every field pixel a square of one colour";
  EXPECT_EQ(not_grey, 0);
  EXPECT_GT(lit_blocks, 40) << "stars shown";

  observer_->Chord({XK_a});
  EXPECT_EQ(FinishWatched(10'000), 0);
}

TEST_F(WindowsSaverTest, AMoveOfTwoPixelsChangesNothingAndOneOfTwentyEndsIt) {
  observer_->MovePointer(600, 500);
  const Window w = Start({"/S"});
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(1000ms);
  observer_->MovePointer(602, 502);
  // Longer than a saver that ends takes to go: Wine waits up to 2 s for a window manager that
  // is not there to take the window away.
  std::this_thread::sleep_for(3000ms);
  ASSERT_TRUE(Running(pid_)) << "ended by a move of 2 pixels";
  EXPECT_TRUE(state_->Viewable(w));
  observer_->MovePointer(620, 500);
  EXPECT_EQ(FinishWatched(10'000), 0);
}

TEST_F(WindowsSaverTest, APreviewFillsItsParentAndEndsWithinASecondOfItsGoing) {
  Helper host;
  const std::string parent = StartHost(host, "1500", "30000");
  ASSERT_FALSE(parent.empty()) << test::ReadText(host_log_);
  pid_ = test::StartProgram(kWineEnv, {"run", kWineDir, kScr, "/p", parent}, {}, log_);
  // The host reads its child's size: a window of the saver's program, filling it.
  EXPECT_EQ(WaitForLine(host_log_, "child ", 30s), "child 152x112") << test::ReadText(host_log_);
  ASSERT_EQ(WaitForLine(host_log_, "destroyed", 10s), "destroyed") << test::ReadText(host_log_);
  EXPECT_EQ(FinishWatched(1000), 0) << "still running a second after its parent went";
  EXPECT_EQ(host.Finish(), 0);
}

TEST_F(WindowsSaverTest, SettingsSayThereAreNoneInABoxOwnedByTheGivenWindow) {
  Window box = Start({});
  ASSERT_NE(box, 0U);
  EXPECT_EQ(observer_->Title(box), "Velmira");
  EXPECT_EQ(state_->TransientFor(box), 0U);
  observer_->RequestClose(box);
  EXPECT_EQ(FinishWatched(10'000), 0);

  Helper host;
  const std::string owner = StartHost(host, "0", "6000");
  ASSERT_FALSE(owner.empty()) << test::ReadText(host_log_);
  const auto owner_window = observer_->FindWindowOf(host.Pid, 10s);
  ASSERT_TRUE(owner_window);
  box = Start({"/c:" + owner});
  ASSERT_NE(box, 0U);
  EXPECT_EQ(observer_->Title(box), "Velmira");
  EXPECT_EQ(state_->TransientFor(box), *owner_window);
  observer_->RequestClose(box);
  EXPECT_EQ(FinishWatched(10'000), 0);
  EXPECT_EQ(host.Finish(), 0);
}

// The saver on a desktop of two monitors: 1280 × 1024 and, right of it, 1024 × 768.
class WindowsSaverTwoMonitorsTest : public test::WatchedProgramTest {
 protected:
  WindowsSaverTwoMonitorsTest() : WatchedProgramTest("velmira.scr", "wine-saver-monitors") {}
  void SetUp() override {
    const std::string display = test::WineDisplay(test::kWineTwoMonitorsDir);
    ASSERT_FALSE(display.empty()) << "no Wine environment in " << test::kWineTwoMonitorsDir;
    Watch(display);
  }
};

// Started together, the monitors' fields differ: each monitor has a generator of its own. (Every
// field starts from the same stars, so they are compared once those have all given way to new
// ones, after a star's life of 100 frames.)
TEST_F(WindowsSaverTwoMonitorsTest, EachMonitorShowsAFieldOfItsOwnAtTwiceItsSize) {
  observer_->MovePointer(640, 512);
  const Window w = StartWatched(kWineEnv, {"run", test::kWineTwoMonitorsDir, kScr, "/s"}, {}, 30s);
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(6s);
  int width = 0;
  int height = 0;
  const auto pixels = observer_->Capture(w, width, height);
  ASSERT_EQ(width, 2304);
  ASSERT_EQ(height, 1024);
  test::WriteRgbPng(dir_.Path() + "/saver.png", pixels, width, height);
  // Each field twice over: centred on the left monitor, filling the right one.
  const int lefts[] = {(1280 - 1024) / 2, 1280};
  const int tops[] = {(1024 - 768) / 2, 0};
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
  int lit[2] = {0, 0};
  int shared = 0;
  int broken_blocks = 0;
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      bool on[2] = {false, false};
      for (int m = 0; m < 2; ++m) {
        const int dx = lefts[m] + 2 * x;
        const int dy = tops[m] + 2 * y;
        const std::uint32_t p = at(dx, dy);
        if (at(dx + 1, dy) != p || at(dx, dy + 1) != p || at(dx + 1, dy + 1) != p) ++broken_blocks;
        on[m] = p != 0;
        lit[m] += on[m] ? 1 : 0;
      }
      shared += on[0] && on[1] ? 1 : 0;
    }
  }
  // Black around the fields wherever a monitor shows the window. Below the right monitor the
  // window lies on no screen of the X server, which holds no pixels there: asked for them, a
  // Xinerama server gives what its buffer held from the rows it read before (each star near the
  // bottom of the right monitor copied down every 28 rows). That the saver's own picture stays
  // black off the monitors, Win32SaverRun.EachMonitorShowsAFieldOfItsOwnAtItsOwnScale sees.
  const int bottoms[] = {1024, 768};
  int lit_outside = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int m = x < 1280 ? 0 : 1;
      if (y >= bottoms[m]) continue;
      const bool inside = x >= lefts[m] && x < lefts[m] + 1024 && y >= tops[m] && y < tops[m] + 768;
      lit_outside += !inside && at(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(broken_blocks, 0) << "every field pixel a square of one colour";
  EXPECT_EQ(lit_outside, 0) << "black around the fields";
  EXPECT_GT(lit[0], 40);
  EXPECT_GT(lit[1], 40);
  EXPECT_LT(shared * 4, std::min(lit[0], lit[1])) << "the same field on both monitors";
  observer_->Chord({XK_a});
  EXPECT_EQ(FinishWatched(10'000), 0);
}

TEST(WindowsSaverSwitches, AnswerVersionAndRefuseWhatIsNoSwitchAsTheProgramDoes) {
  auto result = RunInWine({kScr, "--version"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out, "velmira 1.0.0.1\n");
  result = RunInWine({kScr, "--help"});
  EXPECT_EQ(result.ExitCode, 0);
  EXPECT_EQ(result.Out.rfind("usage: velmira.scr [/s | /p HWND | /c[:HWND]", 0), 0U) << result.Out;
  // What is refused is named as a shell would read it back, a window handle too: no control
  // character reaches the terminal raw.
  struct Refused {
    std::vector<std::string> args;
    std::string named;  // as the refusal shows it, quoted
  };
  for (const Refused& r : {Refused{{"/x"}, "'/x'"}, Refused{{"/p"}, "'/p'"},
                           Refused{{"/p", "window"}, "'window'"}, Refused{{"/s", "1"}, "'1'"},
                           Refused{{"/c:abc"}, "'/c:abc'"}, Refused{{"--frames"}, "'--frames'"},
                           Refused{{"/p", "1\x1b]0;t\a"}, "'1'$'\\033'']0;t'$'\\007'"},
                           Refused{{"/c:\x1b]0;t\a"}, "'/c:'$'\\033'']0;t'$'\\007'"}}) {
    std::vector<std::string> args{kScr};
    args.insert(args.end(), r.args.begin(), r.args.end());
    result = RunInWine(args);
    EXPECT_EQ(result.ExitCode, 2) << r.named;
    EXPECT_EQ(result.Err, "velmira: unexpected argument " + r.named + " (try --help)\n");
    EXPECT_TRUE(result.Out.empty());
  }
}

}  // namespace
}  // namespace velmira
