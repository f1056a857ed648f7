// SPDX-License-Identifier: MIT
// WaylandEndToEndTest.cpp: the real velmira on a private weston, watched from outside: through
// its protocol log (WAYLAND_DEBUG=client) for the titles and the window's description, the
// compositor's pixels for what it shows, and X11 input into weston's window for the mouse;
// on weston's headless back end, which has no seat at all, it must run all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "CompositorServer.h"
#include "TestSupport.h"
#include "WestonServer.h"
#include "WindowChecks.h"
#include "XObserver.h"  // Xlib too

namespace velmira {
namespace {

using namespace std::chrono_literals;

const std::string kVelmira = VELMIRA_PATH;
constexpr std::uint32_t kButtonFace = 0xF0F0F0;

// Every title the program gave its toplevel so far, in order, from its protocol log.
std::vector<std::string> Titles(const std::string& log) {
  static const std::regex kSetTitle{R"re(xdg_toplevel@\d+\.set_title\("([^"]*)"\))re"};
  const std::string text = test::ReadText(log);
  std::vector<std::string> titles;
  for (std::sregex_iterator m{text.begin(), text.end(), kSetTitle}, end; m != end; ++m) {
    titles.push_back((*m)[1]);
  }
  return titles;
}

// Waits up to `timeout` for a title after the first `seen` that satisfies `pred`; the last title.
template <class Pred>
std::string WaitForTitle(const std::string& log, std::size_t seen,
                         std::chrono::milliseconds timeout, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto titles = Titles(log);
    for (std::size_t i = seen; i < titles.size(); ++i) {
      if (pred(titles[i])) return titles[i];
    }
    if (std::chrono::steady_clock::now() >= end) return titles.empty() ? "" : titles.back();
    std::this_thread::sleep_for(20ms);
  }
}

// Waits until the program blocks SIGINT and SIGTERM, as its first act; before, the signals'
// default action would end it whatever it does.
bool WaitUntilSignalsBlocked(int pid) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  do {
    const std::string status = test::ReadText("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("SigBlk:");
    if (at != std::string::npos) {
      const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
      const unsigned long long quit = 1ULL << (SIGINT - 1) | 1ULL << (SIGTERM - 1);
      if ((blocked & quit) == quit) return true;
    }
    std::this_thread::sleep_for(1ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

int Threads(int pid) {
  std::error_code ec;
  const std::filesystem::directory_iterator tasks{"/proc/" + std::to_string(pid) + "/task", ec};
  return ec ? -1 : static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// The program's threads once they settle: pango, which libdecor draws the title with, reads the
// fonts in a thread of its own for a moment after the start. Waits up to 5 s for one thread.
int SettledThreads(int pid) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  int threads = Threads(pid);
  while (threads != 1 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
    threads = Threads(pid);
  }
  return threads;
}

class WaylandTest : public ::testing::Test {
 protected:
  explicit WaylandTest(bool seat) : dir_(seat ? "wayland-seat" : "wayland") {}

  void TearDown() override {
    if (pid_ > 0) test::WaitProgram(pid_, 0);
    if (HasFailure()) {
      dir_.Keep();
      std::cerr << "velmira's output (kept in " << dir_.Path() << "):\n"
                << test::ReadText(log_).substr(0, 20'000) << "\nweston's:\n"
                << (weston_ ? weston_->Log() : "") << "\n";
    }
  }

  // Starts velmira on the compositor, with its protocol logged when `debug`.
  void Start(bool debug) {
    ASSERT_TRUE(weston_ && weston_->Running())
        << "weston did not start: " << (weston_ ? weston_->Log() : "");
    std::vector<std::string> env = weston_->ClientEnvironment();
    env.emplace_back(debug ? "WAYLAND_DEBUG=client" : "WAYLAND_DEBUG");
    env.emplace_back("VELMIRA_BACKEND");
    pid_ = test::StartProgram(kVelmira, {}, env, log_);
    ASSERT_GT(pid_, 0);
  }
  int Finish(int timeout_ms = 5000) {
    const int code = test::WaitProgram(pid_, timeout_ms);
    pid_ = -1;
    return code;
  }

  test::TempDir dir_;
  std::string log_ = dir_.Path() + "/velmira.log";
  std::unique_ptr<test::WestonServer> weston_;
  int pid_ = -1;
};

// weston on its headless back end: no seat, no input, only outputs in memory.
class SeatlessTest : public WaylandTest {
 protected:
  SeatlessTest() : WaylandTest(false) { weston_ = std::make_unique<test::WestonServer>("", true); }
};

TEST_F(SeatlessTest, RunsAndDrawsWithoutASeatOnOneThread) {
  Start(true);
  EXPECT_TRUE(test::IsRate(WaitForTitle(log_, 0, 5s, test::IsRate)));
  const std::string said = test::ReadText(log_);
  ASSERT_EQ(said.find("\"wl_seat\""), std::string::npos) << "this weston has a seat";
  EXPECT_EQ(SettledThreads(pid_), 1);

  int width = 0;
  int height = 0;
  std::string error;
  const auto first = test::Screenshot(*weston_, width, height, error);
  ASSERT_FALSE(first.empty()) << error;
  std::this_thread::sleep_for(300ms);
  const auto second = test::Screenshot(*weston_, width, height, error);
  ASSERT_FALSE(second.empty()) << error;
  test::WriteRgbPng(dir_.Path() + "/output.png", second, width, height);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(test::FindClientArea(second, width, height, kButtonFace, x, y));
  test::ExpectMovingGreyStarsInsideTheMargin(
      test::Crop(first, width, x, y), test::Crop(second, width, x, y), 529, 401, kButtonFace);

  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
}

// weston's headless output at scale 2, as on a high-density screen.
class ScaledSeatlessTest : public WaylandTest {
 protected:
  ScaledSeatlessTest() : WaylandTest(false) {
    weston_ = std::make_unique<test::WestonServer>("", true, 2);
  }
};

TEST_F(ScaledSeatlessTest, DrawsEveryPixelAsATwoByTwoBlock) {
  Start(true);
  EXPECT_TRUE(test::IsRate(WaitForTitle(log_, 0, 5s, test::IsRate)));
  int width = 0;
  int height = 0;
  std::string error;
  const auto shot = test::Screenshot(*weston_, width, height, error);
  ASSERT_FALSE(shot.empty()) << error;
  EXPECT_EQ(width, test::WestonServer::kWidth * 2);
  test::WriteRgbPng(dir_.Path() + "/output.png", shot, width, height);
  int x = 0;
  int y = 0;
  EXPECT_TRUE(test::ExpectCrispWindow(shot, width, height, 2, kButtonFace, false, x, y));
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
}

class SeatlessSignalTest : public SeatlessTest, public ::testing::WithParamInterface<int> {};

TEST_P(SeatlessSignalTest, EndsWithCodeZeroAndSaysNothing) {
  // At once, while it connects, and once it runs.
  for (const auto delay : {0ms, 5ms, 500ms}) {
    Start(false);
    ASSERT_TRUE(WaitUntilSignalsBlocked(pid_));
    std::this_thread::sleep_for(delay);
    ::kill(pid_, GetParam());
    ASSERT_EQ(Finish(), 0) << delay.count() << " ms";
    ASSERT_EQ(test::ReadText(log_), "") << delay.count() << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SeatlessSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& tp) { return tp.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// With its protocol logged to a standard error nobody reads, libwayland's writes block once the
// pipe is full, wherever the program is; SIGTERM must end it all the same.
TEST_F(SeatlessTest, EndsOnSIGTERMWhileItsProtocolLogFillsAPipeNobodyReads) {
  ASSERT_TRUE(weston_ && weston_->Running()) << (weston_ ? weston_->Log() : "");
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  for (const std::string& change : weston_->ClientEnvironment()) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  environment.emplace_back("WAYLAND_DEBUG=client");
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = kVelmira;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  pid_ = pid;
  // Frames are logged on every turn: the pipe fills within a few.
  int queued = 0;
  const int capacity = ::fcntl(pipe_fds[0], F_GETPIPE_SZ);
  const auto end = std::chrono::steady_clock::now() + 10s;
  // A line that does not fit waits whole (up to PIPE_BUF).
  while (queued <= capacity - PIPE_BUF && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(20ms);
    ::ioctl(pipe_fds[0], FIONREAD, &queued);
  }
  EXPECT_GT(queued, capacity - PIPE_BUF) << "the log never filled the pipe";
  std::this_thread::sleep_for(200ms);  // blocked in a write by now
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(3000), 0);
  ::close(pipe_fds[0]);
}

// Without a session bus, nothing on its behalf may start one (dbus-launch would, for libdbus,
// where an X display is named): a dbus-launch found first on the PATH says if it was asked.
TEST_F(SeatlessTest, StartsNoSessionBusWithoutOne) {
  const std::string bin = dir_.Path() + "/bin";
  const std::string asked = dir_.Path() + "/dbus-launch-was-asked";
  std::filesystem::create_directory(bin);
  {
    std::ofstream fake{bin + "/dbus-launch"};
    fake << "#!/bin/sh\ntouch '" << asked << "'\nexit 1\n";
  }
  std::filesystem::permissions(bin + "/dbus-launch", std::filesystem::perms::owner_all);
  ASSERT_TRUE(weston_ && weston_->Running()) << (weston_ ? weston_->Log() : "");
  std::vector<std::string> env = weston_->ClientEnvironment();
  env.emplace_back("DISPLAY=:424242");
  env.emplace_back("PATH=" + bin + ":/usr/bin:/bin");
  env.emplace_back("VELMIRA_BACKEND=wayland");
  env.emplace_back("WAYLAND_DEBUG=client");
  pid_ = test::StartProgram(kVelmira, {}, env, log_);
  ASSERT_GT(pid_, 0);
  EXPECT_TRUE(test::IsRate(WaitForTitle(log_, 0, 5s, test::IsRate)));
  EXPECT_FALSE(std::filesystem::exists(asked));
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
}

TEST_F(SeatlessTest, LosingTheCompositorIsOneLineAndCode1) {
  Start(false);
  std::this_thread::sleep_for(500ms);
  weston_->Kill();
  EXPECT_EQ(Finish(), 1);
  EXPECT_EQ(test::ReadText(log_), std::string{"velmira: lost the connection to the Wayland "
                                              "compositor '"} +
                                      test::WestonServer::kSocket + "'\n");
}

TEST_F(SeatlessTest, NoCompositorIsOneLineAndCode1) {
  weston_.reset();
  const test::TempDir runtime{"no-compositor"};
  pid_ = test::StartProgram(kVelmira, {},
                            {"XDG_RUNTIME_DIR=" + runtime.Path(), "WAYLAND_DISPLAY=nowhere",
                             "VELMIRA_BACKEND=wayland", "DISPLAY"},
                            log_);
  EXPECT_EQ(Finish(), 1);
  const std::string said = test::ReadText(log_);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("velmira: no display: no Wayland compositor at 'nowhere'", 0), 0U) << said;
}

// Started from a shell with standard input, output or error closed (`velmira 2>&-`), it finds
// /dev/null there, so neither the compositor's socket nor X's takes the number: its protocol log
// (WAYLAND_DEBUG), written to standard error, would otherwise go into weston's socket, and
// weston would drop it. It shows its window and ends with code 0 on SIGTERM, as ever.
TEST(ClosedStandardDescriptors, AreDevNullAndTheProgramRunsAsEver) {
  struct TCase {
    std::string closing;  // the shell's redirections
    std::vector<int> closed;
    bool wayland;
  };
  for (const TCase& c : {TCase{"2>&-", {2}, true}, TCase{"1>&- 2>&-", {1, 2}, true},
                         TCase{"0<&-", {0}, true}, TCase{"0<&- 1>&- 2>&-", {0, 1, 2}, true},
                         TCase{"2>&-", {2}, false}, TCase{"0<&- 1>&- 2>&-", {0, 1, 2}, false}}) {
    SCOPED_TRACE(std::string{"velmira "} + c.closing + (c.wayland ? " on weston" : " on X"));
    const test::TempDir dir{"closed"};
    std::unique_ptr<test::WestonServer> weston;
    std::unique_ptr<test::XvfbServer> xvfb;
    std::vector<std::string> env;
    if (c.wayland) {
      weston = std::make_unique<test::WestonServer>("", true);
      ASSERT_TRUE(weston->Running()) << weston->Log();
      env = weston->ClientEnvironment();
      env.emplace_back("VELMIRA_BACKEND=wayland");
    } else {
      xvfb = std::make_unique<test::XvfbServer>();
      ASSERT_TRUE(xvfb->Running());
      env = {"DISPLAY=" + xvfb->Display(), "WAYLAND_DISPLAY", "VELMIRA_BACKEND"};
    }
    env.emplace_back("WAYLAND_DEBUG=client");
    const int pid = test::StartProgram("/bin/sh", {"-c", R"(exec "$0" )" + c.closing, kVelmira},
                                       env, dir.Path() + "/log");
    ASSERT_GT(pid, 0);
    if (c.wayland) {
      bool shown = false;
      for (const auto end = std::chrono::steady_clock::now() + 10s;
           !shown && std::chrono::steady_clock::now() < end;) {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
        std::string error;
        const auto shot = test::Screenshot(*weston, width, height, error);
        shown = !shot.empty() && test::FindClientArea(shot, width, height, kButtonFace, x, y);
      }
      EXPECT_TRUE(shown) << "no window on weston";
    } else {
      test::XObserver observer{xvfb->Display()};
      const std::optional<Window> window = observer.FindWindowOf(pid, 10s);
      ASSERT_TRUE(window) << "no window on X";
      EXPECT_TRUE(test::IsRate(observer.WaitForTitle(*window, 5s, test::IsRate)));
    }
    for (const int fd : c.closed) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(
          "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
      EXPECT_EQ(target.string(), "/dev/null") << "descriptor " << fd;
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(test::WaitProgram(pid, 5000), 0);
  }
}

// weston as a window of a private Xvfb, whose pointer XTest moves and presses.
class SeatTest : public WaylandTest {
 protected:
  // weston's output `width` × `height` on an X screen large enough for it.
  explicit SeatTest(int width = test::WestonServer::kWidth,
                    int height = test::WestonServer::kHeight)
      : WaylandTest(true),
        width_(width),
        height_(height),
        xvfb_({"-screen", "0",
               std::to_string(std::max(width + 24, 1024)) + "x" +
                   std::to_string(std::max(height + 68, 768)) + "x24"}) {}
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Running()) << "Xvfb did not start";
    weston_ = std::make_unique<test::WestonServer>(xvfb_.Display(), false, 1, width_, height_);
    observer_ = std::make_unique<test::XObserver>(xvfb_.Display());
    ASSERT_TRUE(observer_->Connected());
    ASSERT_TRUE(weston_->Running()) << weston_->Log();
  }
  void TearDown() override {
    WaylandTest::TearDown();
    observer_.reset();
  }

  // weston's output window on the X server.
  Window OutputWindow() {
    ::Display* d = XOpenDisplay(xvfb_.Display().c_str());
    if (d == nullptr) return 0;
    Window found = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (found == 0 && std::chrono::steady_clock::now() < end) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
          XWindowAttributes a;
          if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable &&
              a.width == width_) {
            found = children[i];
          }
        }
        if (children != nullptr) XFree(children);
      }
      if (found == 0) std::this_thread::sleep_for(10ms);
    }
    XCloseDisplay(d);
    return found;
  }

  // Waits for velmira's window on the output: the client area's place on the X screen.
  bool FindWindow(Window output, int& x, int& y) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    int width = 0;
    int height = 0;
    do {
      const auto pixels = observer_->Capture(output, width, height);
      if (!pixels.empty() && test::FindClientArea(pixels, width, height, kButtonFace, x, y)) {
        const auto g = observer_->Geometry(output);
        x += g.X;
        y += g.Y;
        // weston's X11 back end follows the X pointer once it has entered its window. Its
        // cursor waits in the output's corner farthest from the window, out of the pictures.
        observer_->MovePointer(g.X + g.Width + 10, g.Y + g.Height + 10);
        const bool left = x - g.X + 529 / 2 > g.Width / 2;
        const bool top = y - g.Y + 401 / 2 > g.Height / 2;
        observer_->MovePointer(g.X + (left ? 5 : g.Width - 30), g.Y + (top ? 5 : g.Height - 30));
        std::this_thread::sleep_for(200ms);  // for weston to draw it there
        return true;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  void Click(int x, int y, unsigned button = 1) {
    observer_->MovePointer(x, y);
    observer_->Button(button, true);
    observer_->Button(button, false);
  }

  int width_;
  int height_;
  test::XvfbServer xvfb_;
  std::unique_ptr<test::XObserver> observer_;
};

TEST_F(SeatTest, DescribesItsWindowDrawsItAndClosesFromTheTitleBar) {
  const Window output = OutputWindow();
  ASSERT_NE(output, 0U);
  Start(true);
  EXPECT_TRUE(test::IsRate(WaitForTitle(log_, 0, 5s, test::IsRate)));
  const auto titles = Titles(log_);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), "MainForm");
  const std::string said = test::ReadText(log_);
  EXPECT_NE(said.find("set_app_id(\"org.velmira.velmira\")"), std::string::npos);
  // Whatever the decorations add, the least and the greatest size are one.
  static const std::regex kSizes{R"(set_(min|max)_size\((\d+), (\d+)\))"};
  std::string last_min;
  std::string last_max;
  for (std::sregex_iterator m{said.begin(), said.end(), kSizes}, end; m != end; ++m) {
    ((*m)[1] == "min" ? last_min : last_max) = (*m)[2].str() + "x" + (*m)[3].str();
  }
  EXPECT_FALSE(last_min.empty());
  EXPECT_EQ(last_min, last_max);

  int x = 0;
  int y = 0;
  ASSERT_TRUE(FindWindow(output, x, y));
  int width = 0;
  int height = 0;
  const auto g = observer_->Geometry(output);
  const auto first = observer_->Capture(output, width, height);
  std::this_thread::sleep_for(300ms);
  const auto second = observer_->Capture(output, width, height);
  test::WriteRgbPng(dir_.Path() + "/output.png", second, width, height);
  test::ExpectMovingGreyStarsInsideTheMargin(test::Crop(first, width, x - g.X, y - g.Y),
                                             test::Crop(second, width, x - g.X, y - g.Y), 529, 401,
                                             kButtonFace);
  EXPECT_EQ(SettledThreads(pid_), 1);

  // The close button is the title bar's last, at its right end above the client area.
  Click(x + 529 - 12, y - 12);
  EXPECT_EQ(Finish(), 0);
}

TEST_F(SeatTest, HoldingTheLeftButtonOnTheStarsShowsThePointCount) {
  const Window output = OutputWindow();
  ASSERT_NE(output, 0U);
  Start(true);
  ASSERT_TRUE(test::IsRate(WaitForTitle(log_, 0, 5s, test::IsRate)));
  int x = 0;
  int y = 0;
  ASSERT_TRUE(FindWindow(output, x, y));

  // The margin is not the surface, nor does the right button count.
  observer_->MovePointer(x + 3, y + 3);
  observer_->Button(1, true);
  std::size_t seen = Titles(log_).size();
  EXPECT_FALSE(test::IsPoints(WaitForTitle(log_, seen, 700ms, test::IsPoints)));
  observer_->Button(1, false);
  observer_->MovePointer(x + 200, y + 150);
  observer_->Button(3, true);
  EXPECT_FALSE(test::IsPoints(WaitForTitle(log_, seen, 700ms, test::IsPoints)));
  observer_->Button(3, false);

  seen = Titles(log_).size();
  observer_->Button(1, true);
  const std::string points = WaitForTitle(log_, seen, 2s, test::IsPoints);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(points, m, test::kPointsTitle)) << points;
  EXPECT_EQ(std::stoll(m[1]) % 100, 0);
  // Released outside weston's window altogether, the release still reaches the surface: weston
  // keeps the held pointer for it, and leaving does not end the hold.
  observer_->MovePointer(test::WestonServer::kWidth + 15, test::WestonServer::kHeight + 40);
  seen = Titles(log_).size();
  EXPECT_TRUE(test::IsPoints(WaitForTitle(log_, seen, 700ms, test::IsRate)));
  seen = Titles(log_).size();
  observer_->Button(1, false);
  EXPECT_TRUE(test::IsRate(WaitForTitle(log_, seen, 2s, test::IsRate)));
  // And it stays so.
  seen = Titles(log_).size();
  EXPECT_FALSE(test::IsPoints(WaitForTitle(log_, seen, 1s, test::IsPoints)));

  ::kill(pid_, SIGTERM);
  EXPECT_EQ(Finish(), 0);
}

// cage, a kiosk, as a window of weston on the X server, which gives it weston's seat. cage keeps
// no held pointer for the surface it was pressed on: leaving the surface ends the hold, so a
// release elsewhere gives the rate title back.
class CageTest : public SeatTest {
 protected:
  // Room on weston's output for cage's window of 1280 × 720.
  CageTest() : SeatTest(1400, 820) {}
};

TEST_F(CageTest, ReleasingTheButtonOutsideTheWindowGivesTheRateTitleBack) {
  if (!std::filesystem::exists("/usr/bin/cage")) GTEST_SKIP() << "cage is not installed";
  const Window output = OutputWindow();
  ASSERT_NE(output, 0U);
  test::CompositorServer cage{test::CompositorServer::TKind::Cage, 1, kVelmira,
                              weston_->OpenToEveryone()};
  ASSERT_TRUE(cage.Running()) << cage.Log();
  struct TKeepOnFailure {
    test::CompositorServer& Server;
    ~TKeepOnFailure() {
      if (::testing::Test::HasFailure()) {
        Server.Keep();
        std::cerr << "cage's output and velmira's are kept in " << Server.Folder() << "\n";
      }
    }
  } keep{cage};
  const auto rate_since = [&cage](std::size_t seen, std::chrono::milliseconds timeout) {
    return WaitForTitle(cage.Folder() + "/compositor.log", seen, timeout, test::IsRate);
  };
  ASSERT_TRUE(test::IsRate(rate_since(0, 10s))) << cage.Log().substr(0, 20'000);
  int x = 0;
  int y = 0;
  ASSERT_TRUE(FindWindow(output, x, y));
  const std::string log = cage.Folder() + "/compositor.log";

  // cage as weston's client moves its cursor to where weston says and then again by the motion
  // weston reports as relative: a last step of one pixel puts it one pixel past the point.
  const auto move = [&](int to_x, int to_y) {
    observer_->MovePointer(to_x - 2, to_y - 2);
    observer_->MovePointer(to_x - 1, to_y - 1);
  };
  move(x + 200, y + 150);
  std::size_t seen = Titles(log).size();
  observer_->Button(1, true);
  ASSERT_TRUE(test::IsPoints(WaitForTitle(log, seen, 2s, test::IsPoints)));
  // cage shows the maximised window below its title bar, which is above the output: the last
  // rows of cage's output are no surface of velmira's.
  move(x + 200, y + 720 - 8);
  std::this_thread::sleep_for(200ms);
  seen = Titles(log).size();
  observer_->Button(1, false);
  EXPECT_TRUE(test::IsRate(rate_since(seen, 2s)));
}

}  // namespace
}  // namespace velmira
