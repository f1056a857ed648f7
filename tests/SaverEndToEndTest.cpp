// SPDX-License-Identifier: MIT
// SaverEndToEndTest.cpp: velmira as a screen saver hack, watched from outside on a private
// Xvfb server: run by the xscreensaver daemon itself, and on windows the test makes (of the
// default visual and of a 32-bit ARGB one), read back pixel by pixel.
// GoogleTest before Xlib, whose macros (None, Bool) would rename its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "WindowChecks.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

const std::string kVelmira = VELMIRA_PATH;
constexpr int kFieldWidth = 512;
constexpr int kFieldHeight = 384;

// Calls `done` every 20 ms until it is true or `timeout` has passed; its last answer.
bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

// The processes of our velmira on `display`, by /proc: the program file and DISPLAY.
std::vector<pid_t> VelmiraOn(const std::string& display, std::string* saver_window = nullptr) {
  std::vector<pid_t> found;
  std::error_code ec;
  const std::filesystem::path ours = std::filesystem::canonical(kVelmira, ec);
  for (const auto& entry : std::filesystem::directory_iterator{"/proc", ec}) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry.path() / "exe", link_error) != ours) continue;
    std::ifstream in{entry.path() / "environ", std::ios::binary};
    bool on_display = false;
    std::string window;
    for (std::string var; std::getline(in, var, '\0');) {
      // The daemon names the screen too.
      if (var == "DISPLAY=" + display || var.starts_with("DISPLAY=" + display + ".")) {
        on_display = true;
      }
      if (var.starts_with("XSCREENSAVER_WINDOW=")) window = var.substr(var.find('=') + 1);
    }
    if (on_display && saver_window != nullptr) *saver_window = window;
    if (on_display) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// A window's pixels as the server holds them, every bit of each.
struct TShot {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int x, int y) const {
    return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                  static_cast<std::size_t>(x)];
  }
};

bool IsGrey(std::uint32_t p) {
  return (p & 0xFFU) == ((p >> 8U) & 0xFFU) && (p & 0xFFU) == ((p >> 16U) & 0xFFU);
}
bool IsLit(std::uint32_t p) {
  return (p & 0xFFFFFFU) != 0;
}

// Every lit pixel lies in the field's place on the screen and in a `scale` × `scale` block of
// one grey; the number of such blocks.
int ExpectScaledBlocks(const TShot& shot, int scale, std::ostream& why) {
  const int width = kFieldWidth * scale;
  const int height = kFieldHeight * scale;
  const int left = (shot.Width - width) / 2;
  const int top = (shot.Height - height) / 2;
  int blocks = 0;
  int wrong = 0;
  for (int y = 0; y < shot.Height; ++y) {
    for (int x = 0; x < shot.Width; ++x) {
      const std::uint32_t p = shot.At(x, y) & 0xFFFFFFU;
      if (!IsLit(p)) continue;
      if (x < left || x >= left + width || y < top || y >= top + height) {
        if (wrong++ < 5) why << "lit outside the field at " << x << "," << y << "\n";
        continue;
      }
      const int bx = left + (x - left) / scale * scale;
      const int by = top + (y - top) / scale * scale;
      if (x != bx || y != by) continue;  // checked with its block's corner
      ++blocks;
      bool same = IsGrey(p);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx)
          same = same && (shot.At(x + dx, y + dy) & 0xFFFFFFU) == p;
      }
      if (!same && wrong++ < 5) why << "a block of more than one grey at " << x << "," << y << "\n";
    }
  }
  // A lit pixel that is no block's corner belongs to the block checked at its corner; one
  // whose corner is dark was counted wrong there.
  return wrong == 0 ? blocks : -1;
}

// The test's own connection, to make windows and read them.
// The test's connection finds windows gone (a screen saver's, say) without ending the test.
int IgnoreXError(::Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

class TClient {
 public:
  explicit TClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(IgnoreXError);
  }
  ~TClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;
  TClient(TClient&&) = delete;
  TClient& operator=(TClient&&) = delete;

  ::Display* Get() const { return display_; }
  Window Root() const { return DefaultRootWindow(display_); }

  // A mapped window at (x, y) of the given size and background, of the default visual or,
  // with `argb`, of a 32-bit TrueColor one.
  Window MakeWindow(int x, int y, int width, int height, unsigned long background, bool argb) {
    XVisualInfo info{};
    XSetWindowAttributes a{};
    a.background_pixel = background;
    a.border_pixel = 0;
    unsigned long mask = CWBackPixel | CWBorderPixel;
    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    if (argb) {
      if (XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &info) == 0) return 0;
      visual = info.visual;
      depth = 32;
      a.colormap = XCreateColormap(display_, Root(), visual, AllocNone);
      mask |= CWColormap;
    }
    const Window w =
        XCreateWindow(display_, Root(), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, depth, InputOutput, visual, mask, &a);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
  }

  TShot Shot(Window w) {
    TShot shot;
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, w, &a) == 0) return shot;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.Width = a.width;
    shot.Height = a.height;
    shot.Pixels.reserve(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        shot.Pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
      }
    }
    XDestroyImage(image);
    return shot;
  }

  XWindowAttributes Attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, w, &a);
    return a;
  }

  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  ::Display* display_;
};

class SaverTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) test::WaitProgram(pid_, 0);
    if (HasFailure()) {
      dir_.Keep();
      std::cerr << "velmira's output (kept in " << dir_.Path() << "):\n"
                << test::ReadText(Log()) << "\n";
    }
    client_.reset();
  }

  // The server, `size` as Xvfb's -screen takes it, and a connection of our own to it.
  void Serve(const std::string& size) {
    server_ = std::make_unique<test::XvfbServer>(std::vector<std::string>{"-screen", "0", size});
    ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    client_ = std::make_unique<TClient>(server_->Display());
    ASSERT_NE(client_->Get(), nullptr);
  }

  std::string Log() const { return dir_.Path() + "/velmira.log"; }
  void StartVelmira(const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {"XSCREENSAVER_WINDOW"}) {
    std::vector<std::string> changes = {"DISPLAY=" + server_->Display(), "VELMIRA_PRESENT"};
    changes.insert(changes.end(), env.begin(), env.end());
    pid_ = test::StartProgram(kVelmira, args, changes, Log());
    ASSERT_GT(pid_, 0);
  }
  int FinishVelmira(int timeout_ms) {
    const int code = test::WaitProgram(pid_, timeout_ms);
    pid_ = -1;
    return code;
  }

  // Waits until all of `w` shows the field, every pixel grey and some lit: the shot that
  // does, or the last one taken.
  TShot WaitForField(Window w) {
    TShot shot;
    WaitUntil(10s, [&] {
      shot = client_->Shot(w);
      return std::any_of(shot.Pixels.begin(), shot.Pixels.end(), IsLit) &&
             std::all_of(shot.Pixels.begin(), shot.Pixels.end(), IsGrey);
    });
    return shot;
  }
  // Waits until a shot of `w` has the field in `scale` blocks (see ExpectScaledBlocks), some
  // lit. A fill the server reads from our shared memory while velmira writes the next frame
  // can show a block half new for one frame, so a shot that fails is taken again; a fault that
  // lasts fails every one. The last shot, its blocks and what was wrong in it.
  TShot WaitForBlocks(Window w, int scale, int& blocks, std::string& why) {
    TShot shot;
    WaitUntil(3s, [&] {
      shot = client_->Shot(w);
      std::ostringstream said;
      blocks = shot.Pixels.empty() ? -1 : ExpectScaledBlocks(shot, scale, said);
      why = said.str();
      return blocks > 10;
    });
    return shot;
  }
  void Keep(const TShot& shot, const std::string& name) {
    std::vector<std::uint32_t> rgb;
    rgb.reserve(shot.Pixels.size());
    for (const std::uint32_t p : shot.Pixels) rgb.push_back(p & 0xFFFFFFU);
    test::WriteRgbPng(dir_.Path() + "/" + name, rgb, shot.Width, shot.Height);
  }

  test::TempDir dir_{"saver"};
  std::unique_ptr<test::XvfbServer> server_;
  std::unique_ptr<TClient> client_;
  pid_t pid_ = -1;
};

// The xscreensaver daemon, as a user runs it, with velmira --root as its only hack. It refuses
// to run hacks as root, so as root the test runs it as nobody, in a home of nobody's.
class XScreenSaverTest : public SaverTest {
 protected:
  void SetUp() override {
    Serve("1920x1080x24");
    if (HasFatalFailure()) return;
    home_ = dir_.Path() + "/home";
    std::filesystem::create_directory(home_);
    std::ofstream{home_ + "/.xscreensaver"} << "mode: one\n"
                                               "selected: 0\n"
                                               "timeout: 1:00:00\n"
                                               "cycle: 0:00:00\n"
                                               "lock: False\n"
                                               "fade: False\n"
                                               "unfade: False\n"
                                               "splash: False\n"
                                               "dpmsEnabled: False\n"
                                               "pointerHysteresis: 10\n"
                                               "programs: "
                                            << kVelmira << " --root \\n\n";
    // Should the test die, the daemon ends with it, and ends its hack.
    std::vector<std::string> args = {"setpriv",         "--pdeathsig", "TERM",
                                     XSCREENSAVER_PATH, "-no-splash",  "-verbose"};
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr) << "no user nobody to run the daemon as";
      // Up the tree as far as the home, the daemon must find its way as nobody.
      ASSERT_EQ(::chown(dir_.Path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(::chown(home_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(::chown((home_ + "/.xscreensaver").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      args.insert(args.begin() + 1,
                  {"--reuid=" + std::to_string(nobody->pw_uid),
                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    StartDaemon(args);
  }

  void TearDown() override {
    // The daemon and whatever it started, in a process group of their own.
    if (daemon_ > 0) {
      ::kill(-daemon_, SIGTERM);
      test::WaitProgram(daemon_, 2000);
      ::kill(-daemon_, SIGKILL);
    }
    for (const pid_t left : VelmiraOn(server_ ? server_->Display() : "")) ::kill(left, SIGKILL);
    if (HasFailure()) std::cerr << "the daemon's log:\n" << test::ReadText(DaemonLog()) << "\n";
    SaverTest::TearDown();
  }

  std::string DaemonLog() const { return dir_.Path() + "/xscreensaver.log"; }

  void StartDaemon(const std::vector<std::string>& args) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (!var.starts_with("HOME=") && !var.starts_with("DISPLAY=") &&
          !var.starts_with("XSCREENSAVER_WINDOW=") && !var.starts_with("VELMIRA_PRESENT=")) {
        environment.push_back(var);
      }
    }
    environment.push_back("HOME=" + home_);
    environment.push_back("DISPLAY=" + server_->Display());
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, DaemonLog().c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(failed, 0) << "cannot start " << args[0];
    daemon_ = pid;
  }

  // Asks the daemon to blank the screen with the first hack, as soon as it listens.
  bool Select() {
    const std::string display = "DISPLAY=" + server_->Display();
    return WaitUntil(10s, [&] {
      const std::string log = dir_.Path() + "/command.log";
      const pid_t pid =
          test::StartProgram(XSCREENSAVER_COMMAND_PATH, {"-select", "1"}, {display}, log);
      return pid > 0 && test::WaitProgram(pid, 5000) == 0;
    });
  }

  std::string home_;
  pid_t daemon_ = -1;
};

TEST_F(XScreenSaverTest, RunsTheHackOnItsWindowAtTwiceTheSizeAndEndsItOnAKey) {
  ASSERT_TRUE(Select()) << "xscreensaver-command -select 1 failed";
  std::string named;
  std::vector<pid_t> running;
  ASSERT_TRUE(WaitUntil(20s, [&] {
    running = VelmiraOn(server_->Display(), &named);
    return !running.empty() && !named.empty();
  })) << "the daemon started no velmira";
  EXPECT_EQ(running.size(), 1U);
  // The daemon names its window in upper-case hexadecimal.
  ASSERT_TRUE(std::regex_match(named, std::regex{"0x[0-9A-F]+"})) << named;
  const Window w = std::stoul(named, nullptr, 16);

  WaitForField(w);
  int blocks = -1;
  std::string why;
  const TShot shot = WaitForBlocks(w, 2, blocks, why);
  Keep(shot, "xscreensaver.png");
  EXPECT_EQ(shot.Width, 1920);
  EXPECT_EQ(shot.Height, 1080);
  EXPECT_GT(blocks, 10) << why;

  // The daemon lets input pass for a moment after it blanks (the key that asked for it), so
  // a key it ignored is pressed again; once it takes one, velmira must be gone within a second.
  bool taken = false;
  bool gone = false;
  for (int attempt = 0; attempt < 10 && !taken; ++attempt) {
    const std::size_t said = test::ReadText(DaemonLog()).size();
    client_->Key(XK_a);
    gone = WaitUntil(1s, [&] { return VelmiraOn(server_->Display()).empty(); });
    taken = test::ReadText(DaemonLog()).find("ungrabbing keyboard", said) != std::string::npos;
  }
  ASSERT_TRUE(taken) << "the daemon took no key";
  EXPECT_TRUE(gone) << "velmira still runs a second after the key";
}

class WindowIdTest : public SaverTest {
 protected:
  void SetUp() override {
    Serve("1024x768x24");
    if (HasFatalFailure()) return;
    // A root of a colour of its own, so that anything drawn outside the window shows.
    XSetWindowBackground(client_->Get(), client_->Root(), kRootColour);
    XClearWindow(client_->Get(), client_->Root());
    XSync(client_->Get(), False);
  }

  // Outside (x, y, width, height), the root shows its own colour alone.
  void ExpectNothingOutside(int x, int y, int width, int height) {
    const TShot root = client_->Shot(client_->Root());
    int outside = 0;
    for (int ry = 0; ry < root.Height; ++ry) {
      for (int rx = 0; rx < root.Width; ++rx) {
        const bool inside = rx >= x && rx < x + width && ry >= y && ry < y + height;
        if (!inside && (root.At(rx, ry) & 0xFFFFFFU) != kRootColour) ++outside;
      }
    }
    EXPECT_EQ(outside, 0) << "pixels drawn outside the window";
  }

  static constexpr unsigned long kRootColour = 0x336699;
  static constexpr unsigned long kBackground = 0x203040;
};

TEST_F(WindowIdTest, ShrinksTheFieldOntoASmallWindowAndFollowsItsNewSize) {
  const Window w = client_->MakeWindow(100, 120, 320, 240, kBackground, false);
  ASSERT_NE(w, 0U);
  StartVelmira({"--window-id", Hex(w)});

  // Shrunk to fit, with its shape kept: 320 x 240 exactly, all of it the field's greys.
  TShot shot = WaitForField(w);
  Keep(shot, "small.png");
  ASSERT_EQ(shot.Width, 320);
  EXPECT_TRUE(std::any_of(shot.Pixels.begin(), shot.Pixels.end(), IsLit)) << "no stars";
  EXPECT_TRUE(std::all_of(shot.Pixels.begin(), shot.Pixels.end(), IsGrey))
      << "the window is not all field";
  ExpectNothingOutside(100, 120, 320, 240);
  // Left where it was and as it was, with no input taken from whoever owns it.
  const XWindowAttributes a = client_->Attributes(w);
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, 120);
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(a.all_event_masks & ~(StructureNotifyMask | ExposureMask), 0L);

  // Twice the field on 1024 x 768: drawn anew at the new size, every pixel of it.
  XMoveResizeWindow(client_->Get(), w, 0, 0, 1024, 768);
  XSync(client_->Get(), False);
  std::ostringstream why;
  int blocks = -1;
  WaitUntil(10s, [&] {
    shot = client_->Shot(w);
    why.str("");
    blocks = ExpectScaledBlocks(shot, 2, why);
    return shot.Width == 1024 && blocks > 10 &&
           std::all_of(shot.Pixels.begin(), shot.Pixels.end(), IsGrey);
  });
  Keep(shot, "resized.png");
  EXPECT_EQ(shot.Width, 1024);
  EXPECT_GT(blocks, 10) << why.str();
  EXPECT_TRUE(std::all_of(shot.Pixels.begin(), shot.Pixels.end(), IsGrey))
      << "not repainted whole at the new size";

  // A screen saver's end: by the signal itself.
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(FinishVelmira(5000), 128 + SIGTERM);
}

TEST_F(WindowIdTest, DrawsAnArgbWindowOpaque) {
  const Window w = client_->MakeWindow(50, 40, 600, 400, 0x80000000 | kBackground, true);
  ASSERT_NE(w, 0U) << "the server has no 32-bit TrueColor visual";
  ASSERT_EQ(client_->Attributes(w).depth, 32);
  StartVelmira({"--window-id", std::to_string(w)});

  const TShot shot = WaitForField(w);
  Keep(shot, "argb.png");
  std::ostringstream why;
  EXPECT_GT(ExpectScaledBlocks(shot, 1, why), 10) << why.str();
  EXPECT_TRUE(std::all_of(shot.Pixels.begin(), shot.Pixels.end(), [](std::uint32_t p) {
    return p >> 24U == 0xFFU && IsGrey(p);
  })) << "a pixel is not opaque grey";
  ExpectNothingOutside(50, 40, 600, 400);

  ::kill(pid_, SIGINT);
  EXPECT_EQ(FinishVelmira(5000), 128 + SIGINT);
}

TEST_F(WindowIdTest, DrawsOnTheWindowXScreenSaverNamesOrElseOnTheRoot) {
  const Window w = client_->MakeWindow(10, 10, 200, 100, kBackground, false);
  char upper[32];
  std::snprintf(upper, sizeof upper, "0x%lX", w);
  StartVelmira({"--root"}, {std::string{"XSCREENSAVER_WINDOW="} + upper});
  const TShot shot = WaitForField(w);
  EXPECT_TRUE(std::any_of(shot.Pixels.begin(), shot.Pixels.end(), IsLit)) << "no stars";
  ExpectNothingOutside(10, 10, 200, 100);
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(FinishVelmira(5000), 128 + SIGTERM);

  XDestroyWindow(client_->Get(), w);
  XSync(client_->Get(), False);
  StartVelmira({"--root"});
  WaitForField(client_->Root());
  int blocks = -1;
  std::string why;
  const TShot root = WaitForBlocks(client_->Root(), 2, blocks, why);
  Keep(root, "root.png");
  EXPECT_GT(blocks, 10) << why;
}

TEST_F(WindowIdTest, EndsWithTheWindowAndSaysWhatElseWentWrong) {
  // The window destroyed under it: the end, code 0.
  const Window w = client_->MakeWindow(0, 0, 400, 300, kBackground, false);
  StartVelmira({"--window-id", Hex(w)});
  WaitForField(w);
  XDestroyWindow(client_->Get(), w);
  XSync(client_->Get(), False);
  EXPECT_EQ(FinishVelmira(1000), 0);
  EXPECT_EQ(test::ReadText(Log()), "");

  // No such window: one line, code 1.
  StartVelmira({"--window-id", Hex(w)});
  EXPECT_EQ(FinishVelmira(5000), 1);
  EXPECT_EQ(test::ReadText(Log()), "velmira: there is no window " + Hex(w) + "\n");

  // A bad id: refused, code 2.
  StartVelmira({"--window-id", "0x12G"});
  EXPECT_EQ(FinishVelmira(5000), 2);
  EXPECT_EQ(test::ReadText(Log()), "velmira: invalid window id '0x12G' (try --help)\n");

  // The display lost: one line, code 1.
  const Window v = client_->MakeWindow(0, 0, 400, 300, kBackground, false);
  StartVelmira({"--window-id", Hex(v)});
  WaitForField(v);
  // The window outlives our connection, and the server ends at once, with no time to destroy
  // it: the connection breaks under velmira.
  XSetCloseDownMode(client_->Get(), RetainPermanent);
  client_.reset();
  ::kill(server_->Pid(), SIGKILL);
  server_.reset();
  EXPECT_EQ(FinishVelmira(5000), 1);
  const std::string said = test::ReadText(Log());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("lost the connection"), std::string::npos) << said;
}

}  // namespace
}  // namespace velmira
