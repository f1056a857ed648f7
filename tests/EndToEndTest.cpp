// SPDX-License-Identifier: MIT
// EndToEndTest.cpp: the real velmira on a private Xvfb server, watched only from outside
// through X11 as a user would see it: window, titles, pixels, mouse, closing and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
    server_ = std::make_unique<test::XvfbServer>(ServerArguments());
    ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    Watch(server_->Display());
  }

  virtual std::vector<std::string> ServerArguments() const { return {}; }

  // Starts velmira on the test's server, with `env` changed after that.
  Window Start(const std::vector<std::string>& env = {}) {
    std::vector<std::string> changes = {"DISPLAY=" + server_->Display(), "WAYLAND_DISPLAY",
                                        "VELMIRA_BACKEND", "VELMIRA_PRESENT", "VELMIRA_SCALE"};
    changes.insert(changes.end(), env.begin(), env.end());
    return StartWatched(kVelmira, {}, changes, 10s);
  }
  int Finish(int timeout_ms = 5000) { return FinishWatched(timeout_ms); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream said{Slurp(log_)};
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<test::XvfbServer> server_;
};

// What a user sees, through either way of showing frames: shared memory where the server has
// it, PutImage where it has not.
class PresentedTest : public EndToEndTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> ServerArguments() const override {
    return std::string_view{GetParam()} == "PutImage"
               ? std::vector<std::string>{"-extension", "MIT-SHM"}
               : std::vector<std::string>{};
  }
};

TEST_P(PresentedTest, ShowsTheFixedWindowThenTheMeasuredRate) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  EXPECT_EQ(observer_->Title(w), "MainForm");  // until the first read-out, 0.45 s in

  test::ExpectAFixedClientArea(*observer_, w, 16);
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
    const test::ServerLoad load{server_->Display()};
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

// Another client's window over half of ours, then gone: with no window manager and no backing
// store the server forgets what it hid, so only our repaint can bring the stars back.
TEST_P(PresentedTest, AnUncoveredHalfShowsTheStarsAgain) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(500ms);
  observer_->Cover(w, 0, 0, 265, 401);
  std::this_thread::sleep_for(200ms);
  test::ExpectMovingGreyStarsInsideTheMargin(*observer_, w, kButtonFace,
                                             dir_.Path() + "/window.png");
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

// The same request failing every frame is said once; the window destroyed under it ends it as
// a close does.
TEST_P(PresentedTest, SaysEachKindOfXErrorOnceAndEndsWhenItsWindowIsDestroyed) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(300ms);
  observer_->FreeGraphicsContextsOf(w);  // every frame's drawing fails from now on
  std::this_thread::sleep_for(1s);
  const auto drawing = Lines();
  ASSERT_EQ(drawing.size(), 1U) << Slurp(log_);
  EXPECT_EQ(drawing[0].rfind("velmira: X error: BadGC in request ", 0), 0U) << drawing[0];

  observer_->DestroyWindow(w);
  EXPECT_EQ(Finish(1000), 0);
  // What was on its way when the window went fails once more at most, in other ways.
  const auto lines = Lines();
  EXPECT_LE(lines.size(), 3U) << Slurp(log_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("velmira: X error: ", 0), 0U) << lines[i];
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(lines[i], lines[j]);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PresentedTest, ::testing::Values("SharedMemory", "PutImage"),
                         [](const auto& tp) { return std::string{tp.param}; });

// Under a window manager from Debian that enlarges a window when asked, whatever its hints say.
class WindowManagerTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    if (HasFatalFailure()) return;
    // Nothing over the window but its frame: no toolbar, and no program of the window
    // manager's (the background setter's message), found on a PATH with nothing in it.
    std::filesystem::create_directory(home_.Path() + "/.fluxbox");
    std::ofstream{home_.Path() + "/.fluxbox/init"} << "session.screen0.toolbar.visible: false\n";
    wm_pid_ = test::StartProgram("/usr/bin/fluxbox", {},
                                 {"DISPLAY=" + server_->Display(), "HOME=" + home_.Path(),
                                  "PATH=" + home_.Path() + "/.fluxbox"},
                                 home_.Path() + "/fluxbox.log");
    ASSERT_GT(wm_pid_, 0);
    // It is running once it names itself on the root window.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (observer_->Numbers(observer_->Root(), "_NET_SUPPORTING_WM_CHECK").empty() &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(observer_->Numbers(observer_->Root(), "_NET_SUPPORTING_WM_CHECK").empty())
        << Slurp(home_.Path() + "/fluxbox.log");
  }
  void TearDown() override {
    EndToEndTest::TearDown();
    if (wm_pid_ > 0) {
      ::kill(wm_pid_, SIGTERM);
      test::WaitProgram(wm_pid_, 5000);
    }
  }

  test::TempDir home_{"fluxbox"};
  int wm_pid_ = -1;
};

TEST_F(WindowManagerTest, AnEnlargedWindowShowsTheMarginAroundThePicture) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  struct Ask {
    const char* state;
    const char* second;
    int width;  // what the window manager gives, at least
    int height;
  };
  for (const Ask ask :
       {Ask{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", 600, 500},
        Ask{"_NET_WM_STATE_FULLSCREEN", nullptr, 1024, 768}}) {
    observer_->AddWmState(w, ask.state, ask.second);
    const auto end = std::chrono::steady_clock::now() + 5s;
    auto g = observer_->Geometry(w);
    while ((g.Width < ask.width || g.Height < ask.height) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      g = observer_->Geometry(w);
    }
    ASSERT_GE(g.Width, ask.width) << ask.state;
    ASSERT_GE(g.Height, ask.height) << ask.state;
    std::this_thread::sleep_for(300ms);
    int width = 0;
    int height = 0;
    const auto shown = observer_->Capture(w, width, height);
    test::WriteRgbPng(dir_.Path() + "/enlarged.png", shown, width, height);
    int margin_wrong = 0;
    int lit = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t p =
            shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
        if (x >= 8 && x < 520 && y >= 8 && y < 392) {
          lit += p != 0 ? 1 : 0;
        } else {
          margin_wrong += p != kButtonFace ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(margin_wrong, 0) << ask.state << " " << width << " x " << height;
    EXPECT_GE(lit, 60) << ask.state;  // the stars, not what was there before
    EXPECT_LE(lit, 100) << ask.state;
  }
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

TEST_F(EndToEndTest, TellsTheWindowManagerWhatItIsAndAnswersItsPing) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  EXPECT_TRUE(observer_->NormalHints(w).UserPosition);
  EXPECT_EQ(observer_->IconSizes(w),
            (std::vector<std::pair<long, long>>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
  EXPECT_EQ(observer_->Text(w, "WM_CLASS"), std::string("velmira\0Velmira\0", 16));
  std::array<char, 256> host{};
  ASSERT_EQ(::gethostname(host.data(), host.size() - 1), 0);
  EXPECT_EQ(observer_->Text(w, "WM_CLIENT_MACHINE"), host.data());
  EXPECT_EQ(observer_->Numbers(w, "_NET_WM_PID"), std::vector<long>{pid_});
  // Motif: functions and decorations given; move, minimise and close, not resize or maximise.
  const auto motif = observer_->Numbers(w, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5U);
  EXPECT_EQ(motif[0] & 3, 3);
  EXPECT_EQ(motif[1], 4 | 8 | 32);
  EXPECT_EQ(motif[2] & (4 | 64), 0);  // no resize handles, no maximise button
  const auto protocols = observer_->Numbers(w, "WM_PROTOCOLS");
  EXPECT_EQ(protocols.size(), 2U);
  EXPECT_TRUE(observer_->Ping(w, 2s));
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

// The separator of a locale whose numbers have a decimal comma, built for the test.
TEST_F(EndToEndTest, TheRateTitleHasTheLocalesDecimalComma) {
  const test::TempDir locales{"locales"};
  const auto made = test::RunProgram(
      "/usr/bin/localedef", {"-i", "de_DE", "-f", "UTF-8", locales.Path() + "/de_DE.UTF-8"});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  const Window w = Start({"LOCPATH=" + locales.Path(), "LC_ALL=de_DE.UTF-8"});
  ASSERT_NE(w, 0U);
  test::ExpectTheRateNearTwenty(*observer_, w, ",");
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
}

// No session bus: nothing is started to make one, nor anything else.
TEST_F(EndToEndTest, StartsNoOtherProcess) {
  const std::string mark =
      "VELMIRA_TEST_MARK=" + std::to_string(::getpid()) + "-" + server_->Display();
  const Window w = Start({"DBUS_SESSION_BUS_ADDRESS", mark});
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(1s);
  // Whatever it started carries its environment, wherever the process went since.
  EXPECT_EQ(test::ProcessesWith(mark), std::vector<int>{pid_});
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(test::ProcessesWith(mark), std::vector<int>{});
}

TEST_F(EndToEndTest, LosingTheDisplayIsOneLineAndCode1) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  std::this_thread::sleep_for(300ms);
  observer_->KillClient(w);
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(Slurp(log_),
            "velmira: lost the connection to X display '" + server_->Display() + "'\n");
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

// On a desktop of twice the density (Xft.dpi 192, as xrdb loads it), everything twice as
// large: the client area, its place, its hints, every pixel a 2 × 2 block; the mouse still
// finds the stars.
class ScaledTest : public EndToEndTest {
 protected:
  std::vector<std::string> ServerArguments() const override {
    return {"-screen", "0", "1600x1200x24"};
  }
};

TEST_F(ScaledTest, ShowsEveryPixelAsATwoByTwoBlockWhereXftDpiIs192) {
  std::ofstream{dir_.Path() + "/resources"} << "Xft.dpi:\t192\n";
  const auto loaded = test::RunProgram("/usr/bin/xrdb", {"-display", server_->Display(), "-nocpp",
                                                         "-load", dir_.Path() + "/resources"});
  ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
  const Window w = Start();
  ASSERT_NE(w, 0U);
  const auto g = observer_->Geometry(w);
  EXPECT_EQ(g.X, 388);
  EXPECT_EQ(g.Y, 234);
  const auto hints = observer_->NormalHints(w);
  EXPECT_EQ(hints.MinWidth, 1058);
  EXPECT_EQ(hints.MaxHeight, 802);
  std::this_thread::sleep_for(1s);
  int width = 0;
  int height = 0;
  const auto shown = observer_->Capture(w, width, height);
  test::WriteRgbPng(dir_.Path() + "/scaled.png", shown, width, height);
  ASSERT_EQ(width, 1058);
  ASSERT_EQ(height, 802);
  const auto at = [&](int x, int y) {
    return shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
  };
  int torn = 0;
  int margin_wrong = 0;
  int lit = 0;
  int star_x = -1;
  int star_y = -1;
  for (int y = 0; y < height; y += 2) {
    for (int x = 0; x < width; x += 2) {
      const std::uint32_t p = at(x, y);
      torn += p != at(x + 1, y) || p != at(x, y + 1) || p != at(x + 1, y + 1) ? 1 : 0;
      if (x >= 16 && x < 1040 && y >= 16 && y < 784) {
        if (p != 0) {
          ++lit;
          star_x = x;
          star_y = y;
        }
      } else {
        margin_wrong += p != kButtonFace ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(margin_wrong, 0);
  EXPECT_GE(lit, 60);
  EXPECT_LE(lit, 100);
  ASSERT_GE(star_x, 0);

  observer_->MovePointer(g.X + star_x, g.Y + star_y);
  observer_->Button(1, true);
  EXPECT_TRUE(test::IsPoints(observer_->WaitForTitle(w, 2s, test::IsPoints)));
  observer_->Button(1, false);
  EXPECT_TRUE(test::IsRate(observer_->WaitForTitle(w, 2s, test::IsRate)));
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

// Xft.dpi as a desktop may hold it, through the program: read as Windows reads its dpi, 1 for
// anything that is no finite positive number, and never a window larger than the work area
// (the screen's 1280 x 1024, or what the window manager says is left of it).
TEST(ProgramAtAnyDpi, TakesTheScaleThatFitsTheWorkArea) {
  const test::XvfbServer server{{"-screen", "0", "1280x1024x24"}};
  ASSERT_TRUE(server.Running());
  test::XObserver observer{server.Display()};
  const test::TempDir dir{"dpi"};
  struct TCase {
    const char* Dpi;
    const char* Scale;       // VELMIRA_SCALE, or null
    std::vector<long> Area;  // _NET_WORKAREA, or none
    int Width;
    int Height;
    int X;
    int Y;
  };
  const TCase cases[] = {
      {"96", nullptr, {}, 529, 401, 194, 117},
      {"144", nullptr, {}, 793, 601, 291, 175},
      {"192", nullptr, {}, 1058, 802, 222, 222},  // moved in to stay on the screen
      {"nan", nullptr, {}, 529, 401, 194, 117},
      {"NaN", nullptr, {}, 529, 401, 194, 117},
      {"-nan", nullptr, {}, 529, 401, 194, 117},
      {"inf", nullptr, {}, 529, 401, 194, 117},
      {"-192", nullptr, {}, 529, 401, 194, 117},
      {"0", nullptr, {}, 529, 401, 194, 117},
      {"9600", nullptr, {}, 1058, 802, 222, 222},
      {"96", "16", {}, 1058, 802, 222, 222},
      {"192", nullptr, {0, 24, 1280, 700}, 529, 401, 194, 117},
      {"96", "2", {100, 0, 1100, 1024}, 1058, 802, 142, 222},
  };
  for (const TCase& c : cases) {
    const std::string what = std::string{"Xft.dpi "} + c.Dpi +
                             (c.Scale != nullptr ? std::string{", VELMIRA_SCALE="} + c.Scale : "");
    std::ofstream{dir.Path() + "/resources"} << "Xft.dpi:\t" << c.Dpi << "\n";
    const auto loaded = test::RunProgram("/usr/bin/xrdb", {"-display", server.Display(), "-nocpp",
                                                           "-load", dir.Path() + "/resources"});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
    if (!c.Area.empty()) observer.SetNumbers(observer.Root(), "_NET_WORKAREA", c.Area);
    const std::string log = dir.Path() + "/log";
    const pid_t pid = test::StartProgram(
        kVelmira, {},
        {"DISPLAY=" + server.Display(), "WAYLAND_DISPLAY", "VELMIRA_BACKEND", "VELMIRA_PRESENT",
         c.Scale != nullptr ? std::string{"VELMIRA_SCALE="} + c.Scale : "VELMIRA_SCALE"},
        log);
    const auto w = observer.FindWindowOf(pid, 10s);
    ASSERT_TRUE(w) << what << ": " << Slurp(log);
    const auto g = observer.Geometry(*w);
    EXPECT_EQ(g.Width, c.Width) << what;
    EXPECT_EQ(g.Height, c.Height) << what;
    EXPECT_EQ(g.X, c.X) << what;
    EXPECT_EQ(g.Y, c.Y) << what;
    observer.RequestClose(*w);
    EXPECT_EQ(test::WaitProgram(pid, 5000), 0) << what;
    EXPECT_EQ(Slurp(log), "") << what;
  }
}

// With its X server stopped, a program blocks in a request once the connection's buffers are
// full; SIGTERM must still end it at once (a screen saver's hack by the signal itself).
struct TStopped {
  const char* Name;
  std::vector<std::string> Args;
  const char* Present;  // VELMIRA_PRESENT
  int Code;
};

void PrintTo(const TStopped& stopped, std::ostream* out) {
  *out << stopped.Name;
}

class StoppedServerTest : public EndToEndTest, public ::testing::WithParamInterface<TStopped> {};

TEST_P(StoppedServerTest, EndsOnSigtermWithinASecond) {
  pid_ = test::StartProgram(
      kVelmira, GetParam().Args,
      {"DISPLAY=" + server_->Display(), "WAYLAND_DISPLAY", "VELMIRA_BACKEND",
       std::string{"VELMIRA_PRESENT="} + GetParam().Present, "XSCREENSAVER_WINDOW"},
      log_);
  ASSERT_GT(pid_, 0);
  std::this_thread::sleep_for(1s);  // drawing
  struct TStop {
    pid_t Server;
    explicit TStop(pid_t server) : Server(server) { ::kill(Server, SIGSTOP); }
    ~TStop() { ::kill(Server, SIGCONT); }
    TStop(const TStop&) = delete;
    TStop& operator=(const TStop&) = delete;
  } stop{server_->Pid()};
  // Until it waits inside a request: in XCB's own poll (its wait between frames is a ppoll).
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (test::SleepingIn(pid_) != SYS_poll && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(test::SleepingIn(pid_), SYS_poll) << "never blocked in a request";
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(1000), GetParam().Code) << Slurp(log_);
}

INSTANTIATE_TEST_SUITE_P(Ways, StoppedServerTest,
                         ::testing::Values(TStopped{"SharedMemory", {}, "", 0},
                                           TStopped{"PutImage", {}, "put-image", 0},
                                           TStopped{"Root", {"--root"}, "", 128 + SIGTERM}),
                         [](const auto& tp) { return std::string{tp.param.Name}; });

// Standard error a pipe nobody reads, full: the program blocks in its write of an X error's
// line, and SIGTERM must still end it there.
TEST(ProgramWithAFullStandardError, EndsOnSigtermWhileItWaitsToSayAnError) {
  const test::XvfbServer server;
  ASSERT_TRUE(server.Running());
  test::XObserver observer{server.Display()};
  const test::TempDir dir{"fullpipe"};
  const std::string pipe = dir.Path() + "/stderr";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Held open to keep the pipe, and filled; never read.
  const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  const std::array<char, 4096> block{};
  while (::write(held, block.data(), block.size()) > 0) {
  }
  const int pid = test::StartProgram(
      kVelmira, {},
      {"DISPLAY=" + server.Display(), "WAYLAND_DISPLAY", "VELMIRA_BACKEND", "VELMIRA_SCALE"}, pipe);
  ASSERT_GT(pid, 0);
  const auto window = observer.FindWindowOf(pid, 10s);
  ASSERT_TRUE(window);
  observer.FreeGraphicsContextsOf(*window);  // an error to say, every frame
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (test::SleepingIn(pid) != SYS_write && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(test::SleepingIn(pid), SYS_write) << "never blocked in its write";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(test::WaitProgram(pid, 1000), 0);
  ::close(held);
}

// On screens of other depths and visuals: the same window, its margin and stars each the
// nearest colour the visual holds (0xF0F0F0 is 0xEFEFEF in five or six bits a channel).
struct TScreen {
  const char* Name;
  std::vector<std::string> Server;
  std::uint32_t Margin;  // as the colour map shows it, eight bits a channel
};

void PrintTo(const TScreen& screen, std::ostream* out) {
  *out << screen.Name;
}

class ScreenTest : public EndToEndTest, public ::testing::WithParamInterface<TScreen> {
 protected:
  std::vector<std::string> ServerArguments() const override { return GetParam().Server; }
};

TEST_P(ScreenTest, DrawsMovingStarsInsideTheMarginInTheNearestColours) {
  const Window w = Start();
  ASSERT_NE(w, 0U);
  // The first read-out comes after frames were shown.
  ASSERT_TRUE(test::IsRate(observer_->WaitForTitle(w, 5s, test::IsRate)));
  int width = 0;
  int height = 0;
  const auto first = observer_->Capture(w, width, height);
  std::this_thread::sleep_for(300ms);
  const auto second = observer_->Capture(w, width, height);
  test::WriteRgbPng(dir_.Path() + "/window.png", second, width, height);
  // A grey's channels apart by at most a step of five bits.
  test::ExpectMovingGreyStarsInsideTheMargin(first, second, width, height, GetParam().Margin, 8);
  observer_->RequestClose(w);
  EXPECT_EQ(Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Visuals, ScreenTest,
    ::testing::Values(TScreen{"Depth30", {"-screen", "0", "1024x768x30"}, 0xF0F0F0},
                      TScreen{"Depth16", {"-screen", "0", "1024x768x16"}, 0xEFEFEF},
                      TScreen{"Depth15PutImage",
                              {"-screen", "0", "1024x768x15", "-extension", "MIT-SHM"},
                              0xEFEFEF},
                      TScreen{"PseudoColor", {"-screen", "0", "1024x768x8"}, 0xF0F0F0},
                      TScreen{"StaticGrayPutImage",
                              {"-screen", "0", "1024x768x8", "-cc", "0", "-extension", "MIT-SHM"},
                              0xF0F0F0}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

// A window larger than the memory the program may have: one line, code 1, never an abort.
TEST(ProgramOnAHugeWindow, SaysThePictureItCouldNotMakeAndExitsWithCode1) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit gives";
#endif
  const test::XvfbServer server;
  ASSERT_TRUE(server.Running());
  test::XObserver observer{server.Display()};
  const Window w = observer.MakeWindow(0, 0, 30000, 30000);
  const test::TempDir dir{"huge"};
  const std::string log = dir.Path() + "/log";
  // Its picture would take 3.6 GB.
  const int pid = test::StartProgram(
      "/usr/bin/prlimit", {"--as=1000000000", kVelmira, "--window-id", std::to_string(w)},
      {"DISPLAY=" + server.Display(), "VELMIRA_PRESENT"}, log);
  EXPECT_EQ(test::WaitProgram(pid, 10'000), 1);
  EXPECT_EQ(Slurp(log), "velmira: not enough memory for a picture of 30000 x 30000 pixels\n");
}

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
       {std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "VELMIRA_BACKEND"},
        {"DISPLAY=:999", "WAYLAND_DISPLAY", "VELMIRA_BACKEND"},
        // Wayland asked for where no compositor is, nor a runtime folder to look for one in.
        {"DISPLAY=:999", "WAYLAND_DISPLAY=wayland-99", "VELMIRA_BACKEND=wayland",
         "XDG_RUNTIME_DIR"}}) {
    const int pid = test::StartProgram(kVelmira, {}, env, log);
    EXPECT_EQ(test::WaitProgram(pid, 10'000), 1);
    const std::string said = Slurp(log);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("velmira: no display", 0), 0U) << said;
  }
  const int pid = test::StartProgram(kVelmira, {}, {"VELMIRA_BACKEND=sdl"}, log);
  EXPECT_EQ(test::WaitProgram(pid, 10'000), 1);
  EXPECT_EQ(Slurp(log), "velmira: VELMIRA_BACKEND is x11 or wayland, not 'sdl'\n");
}

// VELMIRA_SCALE is read before anything connects: a value it refuses is refused in one line with
// code 1, with no display to reach, for a window of its own and a screen saver's alike.
TEST(ProgramWithABadScale, RefusesItBeforeLookingForADisplay) {
  const test::TempDir dir{"badscale"};
  const std::string log = dir.Path() + "/log";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--root"}, {"--window-id", "0x200001"}}) {
    for (const char* value : {"abc", "0", "17"}) {
      const int pid = test::StartProgram(
          kVelmira, args,
          {"DISPLAY", "WAYLAND_DISPLAY", "VELMIRA_BACKEND", std::string{"VELMIRA_SCALE="} + value},
          log);
      EXPECT_EQ(test::WaitProgram(pid, 10'000), 1) << value;
      EXPECT_EQ(Slurp(log), "velmira: VELMIRA_SCALE is a whole number from 1 to 16, not '" +
                                std::string{value} + "'\n")
          << value;
    }
  }
}

// Every value it echoes, from its arguments or its environment, is quoted as a shell would read
// it back: a control character in one (an escape that colours the terminal, a bell, a line
// break) is written as $'\ooo', never raw.
TEST(ProgramEchoes, EveryValueQuotedNeverItsControlCharactersRaw) {
  const test::XvfbServer server;
  ASSERT_TRUE(server.Running());
  const test::TempDir dir{"echoes"};
  const test::TempDir runtime{"echoes-runtime"};
  struct TCase {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int code;
    std::string said;
  };
  const std::vector<std::string> x{"DISPLAY=" + server.Display(), "WAYLAND_DISPLAY",
                                   "VELMIRA_BACKEND"};
  for (const TCase& c : {
           TCase{{"\x1b[31mx\a"},
                 x,
                 2,
                 "velmira: unexpected argument $'\\033''[31mx'$'\\007' (try --help)"},
           TCase{{"it's\n"}, x, 2, "velmira: unexpected argument 'it'\\''s'$'\\n' (try --help)"},
           TCase{{"--root",
                  "\x9b"
                  "2J"},
                 x,
                 2,
                 "velmira: unexpected argument $'\\233''2J' (try --help)"},
           TCase{{"--window-id", "0x1\x1b]0;t\a"},
                 x,
                 2,
                 "velmira: invalid window id '0x1'$'\\033'']0;t'$'\\007' (try --help)"},
           TCase{{"--root"},
                 {"DISPLAY=" + server.Display(), "XSCREENSAVER_WINDOW=1\x1b[2J"},
                 1,
                 "velmira: XSCREENSAVER_WINDOW is not a window id: '1'$'\\033''[2J'"},
           TCase{{},
                 {"DISPLAY=:9\x1b[2J", "WAYLAND_DISPLAY", "VELMIRA_BACKEND"},
                 1,
                 "velmira: no display: cannot open X display ':9'$'\\033''[2J'"},
           TCase{{},
                 {"WAYLAND_DISPLAY=w\x1b[2J", "XDG_RUNTIME_DIR=" + runtime.Path(), "DISPLAY",
                  "VELMIRA_BACKEND=wayland"},
                 1,
                 "velmira: no display: no Wayland compositor at 'w'$'\\033''[2J': No such file or "
                 "directory"},
           TCase{{},
                 {"VELMIRA_BACKEND=x11\x1b[2J"},
                 1,
                 "velmira: VELMIRA_BACKEND is x11 or wayland, not 'x11'$'\\033''[2J'"},
       }) {
    const std::string log = dir.Path() + "/log";
    const int pid = test::StartProgram(kVelmira, c.args, c.env, log);
    EXPECT_EQ(test::WaitProgram(pid, 10'000), c.code) << c.said;
    EXPECT_EQ(Slurp(log), c.said + "\n");
  }
}

}  // namespace
}  // namespace velmira
