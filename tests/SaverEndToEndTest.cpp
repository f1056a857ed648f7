// SPDX-License-Identifier: MIT
// SaverEndToEndTest.cpp: velmira as a screen saver hack, watched from outside on a private
// Xvfb server: run by the xscreensaver daemon and its settings window, set up as
// docs/screensaver.md says, and on windows the test makes (of the default visual, another
// TrueColor one and a 32-bit ARGB one), read back pixel by pixel.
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

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

// The processes of `program` on `display`, by /proc: the program file and DISPLAY; the window
// the last one was given in XSCREENSAVER_WINDOW and its arguments, where asked.
std::vector<pid_t> ProgramOn(const std::string& program, const std::string& display,
                             std::string* saver_window = nullptr,
                             std::vector<std::string>* args = nullptr) {
  std::vector<pid_t> found;
  std::error_code ec;
  const std::filesystem::path ours = std::filesystem::canonical(program, ec);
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
    if (!on_display) continue;
    found.push_back(static_cast<pid_t>(std::stoi(name)));
    if (saver_window != nullptr) *saver_window = window;
    if (args != nullptr) {
      args->clear();
      std::ifstream command{entry.path() / "cmdline", std::ios::binary};
      for (std::string arg; std::getline(command, arg, '\0');) args->push_back(arg);
    }
  }
  return found;
}

// The CPU time `pid` has used so far, user and system.
std::chrono::milliseconds CpuTime(pid_t pid) {
  std::ifstream in{"/proc/" + std::to_string(pid) + "/stat"};
  const std::string stat{std::istreambuf_iterator<char>{in}, {}};
  // After the name in parentheses: the state, then ten fields, then utime and stime in ticks.
  std::istringstream fields{stat.substr(stat.rfind(')') + 1)};
  std::string skipped;
  for (int i = 0; i < 11; ++i) fields >> skipped;
  long long user = 0;
  long long system = 0;
  fields >> user >> system;
  return std::chrono::milliseconds{(user + system) * 1000 / ::sysconf(_SC_CLK_TCK)};
}

// The block of docs/screensaver.md between the fences that follow the comment that starts
// with `marker`, verbatim.
std::string DocumentBlock(const std::string& marker) {
  std::ifstream in{SCREENSAVER_DOC_PATH};
  std::string block;
  bool marked = false;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line == "```") return block;
    if (inside) block += line + "\n";
    if (marked && line == "```") inside = true;
    if (line.starts_with("<!-- " + marker)) marked = true;
  }
  return "";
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

  enum class TVisual { Default, Argb, OtherTrueColor };
  // A mapped window at (x, y) of the given size and background, of the default visual, a
  // 32-bit TrueColor one, or a 24-bit TrueColor one other than the default (as a toolkit may
  // choose); 0 where the server has no such visual.
  Window MakeWindow(int x, int y, int width, int height, unsigned long background,
                    TVisual kind = TVisual::Default) {
    XSetWindowAttributes a{};
    a.background_pixel = background;
    a.border_pixel = 0;
    unsigned long mask = CWBackPixel | CWBorderPixel;
    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    if (kind != TVisual::Default) {
      XVisualInfo wanted{};
      wanted.screen = DefaultScreen(display_);
      wanted.c_class = TrueColor;
      wanted.depth = kind == TVisual::Argb ? 32 : 24;
      int count = 0;
      XVisualInfo* found = XGetVisualInfo(
          display_, VisualScreenMask | VisualClassMask | VisualDepthMask, &wanted, &count);
      const VisualID ours = XVisualIDFromVisual(DefaultVisual(display_, wanted.screen));
      for (int i = 0; i < count && visual == CopyFromParent; ++i) {
        if (found[i].visualid != ours) visual = found[i].visual;
      }
      if (found != nullptr) XFree(found);
      if (visual == CopyFromParent) return 0;
      depth = wanted.depth;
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

  // A click of the left button at (x, y) of the screen.
  void Click(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

  // A mapped top-level window whose whole name (WM_NAME) `name` matches, or 0.
  Window TopLevelNamed(const std::regex& name) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, Root(), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* title = nullptr;
      if (XFetchName(display_, children[i], &title) != 0 && title != nullptr) {
        if (std::regex_match(title, name) && Attributes(children[i]).map_state == IsViewable) {
          found = children[i];
        }
        XFree(title);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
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
    test::WaitUntil(10s, [&] {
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
    test::WaitUntil(3s, [&] {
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

// The xscreensaver daemon and its settings window, as a user runs them. Both refuse to run hacks
// as root, so as root the test runs them as nobody, in a home of nobody's, with a copy of
// velmira that nobody can reach wherever the build folder is (root's home is closed to others).
// The hacks' folder comes first in the PATH they give a hack, where an installed velmira may
// be: the settings name the copy by its path.
class XScreenSaverTest : public SaverTest {
 protected:
  void SetUp() override {
    Serve("1920x1080x24");
    if (HasFatalFailure()) return;
    home_ = dir_.Path() + "/home";
    bin_ = dir_.Path() + "/bin";
    hack_ = bin_ + "/velmira";
    std::filesystem::create_directory(home_);
    std::filesystem::create_directory(bin_);
    std::filesystem::copy_file(kVelmira, hack_);
    std::filesystem::permissions(
        hack_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                   std::filesystem::perms::others_exec);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr) << "no user nobody to run the daemon as";
      uid_ = nobody->pw_uid;
      gid_ = nobody->pw_gid;
      // Up the tree as far as the home, the daemon must find its way as nobody.
      ASSERT_EQ(::chown(dir_.Path().c_str(), uid_, gid_), 0);
      ASSERT_EQ(::chown(home_.c_str(), uid_, gid_), 0);
    }
  }

  void TearDown() override {
    // The daemon, the settings window and whatever they started, each in a process group of
    // its own.
    for (const pid_t group : groups_) {
      ::kill(-group, SIGTERM);
      test::WaitProgram(group, 2000);
      ::kill(-group, SIGKILL);
    }
    for (const pid_t left : Hacks()) ::kill(left, SIGKILL);
    if (HasFailure()) {
      std::cerr << "the daemon's log:\n" << test::ReadText(DaemonLog()) << "\n";
      std::cerr << "the settings window's log:\n" << test::ReadText(SettingsLog()) << "\n";
    }
    SaverTest::TearDown();
  }

  std::string DaemonLog() const { return dir_.Path() + "/xscreensaver.log"; }
  std::string SettingsLog() const { return dir_.Path() + "/settings.log"; }

  // Writes `text` as ~/.xscreensaver, with the copy's path for each "velmira --root".
  void WriteSettings(std::string text) {
    const std::string name = "velmira --root";
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos;) {
      text.replace(at, name.size(), hack_ + " --root");
      at += hack_.size();
    }
    const std::string file = home_ + "/.xscreensaver";
    std::ofstream{file} << text;
    if (uid_ != 0) {
      ASSERT_EQ(::chown(file.c_str(), uid_, gid_), 0);
    }
  }

  // Starts `args` as the user, with the home and the display, in a process group of its own;
  // should the test die, the program ends with it.
  void StartAsUser(std::vector<std::string> args, const std::string& log) {
    args.insert(args.begin(), {"setpriv", "--pdeathsig", "TERM"});
    if (uid_ != 0) {
      args.insert(args.begin() + 1, {"--reuid=" + std::to_string(uid_),
                                     "--regid=" + std::to_string(gid_), "--clear-groups"});
    }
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
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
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
    groups_.push_back(pid);
  }
  void StartDaemon(const std::vector<std::string>& options) {
    std::vector<std::string> args = {XSCREENSAVER_PATH};
    args.insert(args.end(), options.begin(), options.end());
    StartAsUser(args, DaemonLog());
  }

  // xscreensaver-command with `args`, as soon as the daemon listens.
  bool Command(const std::vector<std::string>& args) {
    const std::string display = "DISPLAY=" + server_->Display();
    return test::WaitUntil(10s, [&] {
      const std::string log = dir_.Path() + "/command.log";
      const pid_t pid = test::StartProgram(XSCREENSAVER_COMMAND_PATH, args, {display}, log);
      return pid > 0 && test::WaitProgram(pid, 5000) == 0;
    });
  }

  // The copies of velmira running on the display, the window the last one was given and its
  // arguments.
  std::vector<pid_t> Hacks(std::string* window = nullptr,
                           std::vector<std::string>* args = nullptr) {
    return ProgramOn(hack_, server_ ? server_->Display() : "", window, args);
  }
  // Waits until velmira runs on a window of the daemon's: that window.
  Window WaitForHack(std::vector<std::string>* args = nullptr) {
    std::string named;
    std::vector<pid_t> running;
    test::WaitUntil(20s, [&] {
      running = Hacks(&named, args);
      return !running.empty() && !named.empty();
    });
    EXPECT_EQ(running.size(), 1U) << "velmira is not running once";
    // The daemon names its window in upper-case hexadecimal.
    if (!std::regex_match(named, std::regex{"0x[0-9A-F]+"})) {
      ADD_FAILURE() << "no window named: '" << named << "'";
      return 0;
    }
    return std::stoul(named, nullptr, 16);
  }

  // The daemon runs velmira (as `velmira --root`) on a window of its own, drawing the field
  // twice its size.
  void ExpectTheDaemonRunsVelmiraTwiceItsSize() {
    std::vector<std::string> args;
    const Window w = WaitForHack(&args);
    ASSERT_NE(w, 0U) << "the daemon started no velmira";
    EXPECT_EQ(args, (std::vector<std::string>{hack_, "--root"}));
    int blocks = -1;
    std::string why;
    WaitForBlocks(w, 2, blocks, why);
    EXPECT_GT(blocks, 10) << why;
  }

  std::string home_;
  std::string bin_;
  std::string hack_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::vector<pid_t> groups_;
};

TEST_F(XScreenSaverTest, RunsTheHackOnItsWindowAtTwiceTheSizeAndEndsItOnAKey) {
  WriteSettings(
      "mode: one\n"
      "selected: 0\n"
      "timeout: 1:00:00\n"
      "cycle: 0:00:00\n"
      "lock: False\n"
      "fade: False\n"
      "unfade: False\n"
      "splash: False\n"
      "dpmsEnabled: False\n"
      "pointerHysteresis: 10\n"
      "programs: velmira --root \\n\n");
  StartDaemon({"-no-splash", "-verbose"});
  ASSERT_TRUE(Command({"-select", "1"})) << "xscreensaver-command -select 1 failed";
  const Window w = WaitForHack();
  ASSERT_NE(w, 0U) << "the daemon started no velmira";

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
    gone = test::WaitUntil(1s, [&] { return Hacks().empty(); });
    taken = test::ReadText(DaemonLog()).find("ungrabbing keyboard", said) != std::string::npos;
  }
  ASSERT_TRUE(taken) << "the daemon took no key";
  EXPECT_TRUE(gone) << "velmira still runs a second after the key";
}

// The steps of docs/screensaver.md for a new user, word for word and in its order: the whole
// ~/.xscreensaver it gives runs velmira in the mode "one" and blanks after the 10 minutes the
// page promises (the daemon's -verbose log says when it would), the settings window's preview
// shows it, and -activate then blanks with it.
TEST_F(XScreenSaverTest, TheDocumentsWholeFileRunsVelmiraAloneAndThePreviewShowsIt) {
  const std::string doc = test::ReadText(SCREENSAVER_DOC_PATH);
  std::size_t step = 0;
  for (const char* command :
       {"\n    xscreensaver -no-splash &\n", "\n    xscreensaver-command -activate\n"}) {
    step = doc.find(command, step);
    EXPECT_NE(step, std::string::npos) << "the page lost, or moved," << command;
  }
  EXPECT_NE(doc.find("blanks the screen\nafter 10 minutes of rest"), std::string::npos)
      << "the page no longer promises 10 minutes";
  const std::string file = DocumentBlock("the whole ~/.xscreensaver");
  ASSERT_NE(file, "") << "no file in " << SCREENSAVER_DOC_PATH;
  EXPECT_NE(file.find("mode:"), std::string::npos) << file;
  WriteSettings(file);
  StartDaemon({"-no-splash", "-verbose"});
  const std::regex blank_after{"blank after: ([0-9]+)"};
  std::smatch found;
  std::string log;
  test::WaitUntil(10s, [&] {
    log = test::ReadText(DaemonLog());
    return std::regex_search(log, found, blank_after);
  });
  ASSERT_FALSE(found.empty()) << "the daemon never said when it blanks";
  EXPECT_EQ(found[1], "600") << "seconds of rest before the screen blanks";

  // The settings window previews the chosen hack with --window-id appended, on a window of
  // its toolkit's (a visual other than the root's, as GTK picks it).
  StartAsUser({XSCREENSAVER_SETTINGS_PATH}, SettingsLog());
  const pid_t settings = groups_.back();
  std::vector<std::string> args;
  const Window preview = WaitForHack(&args);
  ASSERT_NE(preview, 0U) << "the settings window started no velmira";
  ASSERT_EQ(args.size(), 4U);
  EXPECT_EQ(args[0] + " " + args[1] + " " + args[2], hack_ + " --root --window-id");
  EXPECT_EQ(std::stoul(args[3], nullptr, 16), preview) << args[3];
  int blocks = -1;
  std::string why;
  const TShot shot = WaitForBlocks(preview, 1, blocks, why);
  Keep(shot, "preview.png");
  EXPECT_GT(blocks, 10) << why;
  const XWindowAttributes a = client_->Attributes(preview);
  std::cout << "the preview: " << a.width << " x " << a.height << ", visual 0x" << std::hex
            << XVisualIDFromVisual(a.visual) << ", the root's 0x"
            << XVisualIDFromVisual(DefaultVisual(client_->Get(), 0)) << std::dec << "\n";
  // Closed, it ends its preview.
  ::kill(-settings, SIGTERM);
  EXPECT_TRUE(test::WaitUntil(10s, [&] { return Hacks().empty(); })) << "the preview outlives it";

  ASSERT_TRUE(Command({"-activate"})) << "xscreensaver-command -activate failed";
  ASSERT_NO_FATAL_FAILURE(ExpectTheDaemonRunsVelmiraTwiceItsSize());
  ASSERT_TRUE(Command({"-deactivate"})) << "xscreensaver-command -deactivate failed";
  EXPECT_TRUE(test::WaitUntil(10s, [&] { return Hacks().empty(); }))
      << "velmira outlives the blank";
}

// docs/screensaver.md for one who opens the settings window first, before any daemon runs (as
// on a fresh account): it warns that the daemon is not running and offers to launch it; so
// launched, the daemon runs the whole file of the page, the page's `xscreensaver -no-splash &`
// only says that one runs, and -activate blanks with velmira.
TEST_F(XScreenSaverTest, TheSettingsWindowOpenedFirstLaunchesTheDaemonAsThePageSays) {
  const std::string doc = test::ReadText(SCREENSAVER_DOC_PATH);
  EXPECT_NE(doc.find("**If you open the settings window first**"), std::string::npos);
  WriteSettings(DocumentBlock("the whole ~/.xscreensaver"));
  StartAsUser({XSCREENSAVER_SETTINGS_PATH}, SettingsLog());
  Window warning = 0;
  test::WaitUntil(20s,
                  [&] { return (warning = client_->TopLevelNamed(std::regex("Warning"))) != 0; });
  ASSERT_NE(warning, 0U) << "the settings window warned of no stopped daemon";
  // GTK puts the buttons at the bottom right: Cancel last, Launch before it.
  const XWindowAttributes a = client_->Attributes(warning);
  client_->Click(a.x + a.width - 136, a.y + a.height - 21);
  ASSERT_TRUE(Command({"-version"})) << "Launch started no daemon";
  // The page's own start of the daemon, now: it says that one runs, and ends.
  const std::string again = dir_.Path() + "/again.log";
  StartAsUser({XSCREENSAVER_PATH, "-no-splash"}, again);
  EXPECT_EQ(test::WaitProgram(groups_.back(), 10'000), 1);
  EXPECT_NE(test::ReadText(again).find("already running"), std::string::npos)
      << test::ReadText(again);
  // The settings window, closed by its user. Not by a signal to its process group: the daemon
  // it launched may be in that group, its move to a group of its own having come too late.
  const Window settings = client_->TopLevelNamed(std::regex("XScreenSaver: .* Settings"));
  ASSERT_NE(settings, 0U) << "no settings window";
  test::XObserver{server_->Display()}.RequestClose(settings);
  EXPECT_EQ(test::WaitProgram(groups_.front(), 10'000), 0) << "the settings window, closed";
  EXPECT_TRUE(test::WaitUntil(10s, [&] { return Hacks().empty(); })) << "the preview outlives it";
  ASSERT_TRUE(Command({"-activate"})) << "xscreensaver-command -activate failed";
  ASSERT_NO_FATAL_FAILURE(ExpectTheDaemonRunsVelmiraTwiceItsSize());
}

// The line docs/screensaver.md says to add to a file the settings window wrote: velmira comes
// first, and -select 1 blanks with it whatever the mode.
TEST_F(XScreenSaverTest, TheDocumentsLineAddedToAFileRunsVelmiraOnSelect) {
  const std::string line = DocumentBlock("the line to add");
  ASSERT_NE(line, "") << "no line in " << SCREENSAVER_DOC_PATH;
  EXPECT_NE(test::ReadText(SCREENSAVER_DOC_PATH).find("\n    xscreensaver-command -select 1\n"),
            std::string::npos);
  // The head of a file as xscreensaver-settings 6.06 writes it, in the mode "random".
  std::string file =
      "# XScreenSaver Preferences File\n"
      "# Written by xscreensaver-settings 6.06 for nobody on Sat Dec 26 09:00:00 2026.\n"
      "# https://www.jwz.org/xscreensaver/\n"
      "\n"
      "timeout:\t0:10:00\n"
      "cycle:\t\t0:10:00\n"
      "lock:\t\tFalse\n"
      "mode:\t\trandom\n"
      "selected:\t-1\n"
      "\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\t  maze -root\t\t\t\t    \\n\\\n"
      "-\t\t\t\t  qix -root\t\t\t\t    \\n\\\n"
      "\t\t\t\t  attraction -root\t\t\t    \\n\n"
      "\n"
      "\n"
      "pointerHysteresis:\t10\n";
  const std::size_t under = file.find('\n', file.find("\nprograms:") + 1) + 1;
  file.insert(under, line);
  WriteSettings(file);
  StartDaemon({"-no-splash"});
  ASSERT_TRUE(Command({"-select", "1"})) << "xscreensaver-command -select 1 failed";
  ASSERT_NO_FATAL_FAILURE(ExpectTheDaemonRunsVelmiraTwiceItsSize());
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
  const Window w = client_->MakeWindow(100, 120, 320, 240, kBackground);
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
  test::WaitUntil(10s, [&] {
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
  const Window w =
      client_->MakeWindow(50, 40, 600, 400, 0x80000000 | kBackground, TClient::TVisual::Argb);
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

// xscreensaver-settings previews a hack by running its command with --window-id appended, on a
// window of its toolkit's: the later option wins, and the root is left alone.
TEST_F(WindowIdTest, TakesTheLaterOfRootAndWindowIdOnAnotherVisual) {
  const Window w =
      client_->MakeWindow(60, 50, 725, 407, kBackground, TClient::TVisual::OtherTrueColor);
  ASSERT_NE(w, 0U) << "the server has no second 24-bit TrueColor visual";
  StartVelmira({"--root", "--window-id", Hex(w)});
  WaitForField(w);
  int blocks = -1;
  std::string why;
  const TShot shot = WaitForBlocks(w, 1, blocks, why);
  Keep(shot, "later.png");
  EXPECT_GT(blocks, 10) << why;
  EXPECT_TRUE(std::all_of(shot.Pixels.begin(), shot.Pixels.end(), IsGrey))
      << "the window is not all field";
  ExpectNothingOutside(60, 50, 725, 407);
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(FinishVelmira(5000), 128 + SIGTERM);
}

TEST_F(WindowIdTest, DrawsOnTheWindowXScreenSaverNamesOrElseOnTheRoot) {
  const Window w = client_->MakeWindow(10, 10, 200, 100, kBackground);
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
  const Window w = client_->MakeWindow(0, 0, 400, 300, kBackground);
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
  const Window v = client_->MakeWindow(0, 0, 400, 300, kBackground);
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

// A window a pixel wide or high shrinks the field to next to nothing: a frame still costs
// little, and SIGTERM still ends it within a frame.
TEST_F(WindowIdTest, EndsOnSigtermAtOnceAndCostsLittleOnAThinWindow) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 384}, std::pair{512, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const Window w = client_->MakeWindow(10, 10, width, height, kBackground);
    StartVelmira({"--window-id", Hex(w)});
    std::this_thread::sleep_for(1s);
    const std::chrono::milliseconds before = CpuTime(pid_);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const auto used = CpuTime(pid_) - before;
    const auto passed = std::chrono::steady_clock::now() - start;
    // About 1 % of a core where it works as it should; a spinning loop takes all of it.
    EXPECT_LT(used * 2, passed) << "CPU for " << used.count() << " ms in 3 s";
    ::kill(pid_, SIGTERM);
    EXPECT_EQ(FinishVelmira(1000), 128 + SIGTERM) << "not ended within a second of SIGTERM";
    XDestroyWindow(client_->Get(), w);
    XSync(client_->Get(), False);
  }
}

// Every frame made 80 ms slower than its period (a test hook of the program's): the loop still
// waits every turn, so SIGTERM and the window's destruction still end it.
TEST_F(WindowIdTest, EndsOnSigtermAndWithItsWindowWhenEveryFrameRunsLate) {
  const std::vector<std::string> slow = {"XSCREENSAVER_WINDOW", "VELMIRA_TEST_FRAME_DELAY_MS=80"};
  const Window w = client_->MakeWindow(10, 10, 320, 240, kBackground);
  StartVelmira({"--window-id", Hex(w)}, slow);
  std::this_thread::sleep_for(1s);
  ::kill(pid_, SIGTERM);
  EXPECT_EQ(FinishVelmira(1000), 128 + SIGTERM) << "not ended within a second of SIGTERM";

  StartVelmira({"--window-id", Hex(w)}, slow);
  std::this_thread::sleep_for(1s);
  XDestroyWindow(client_->Get(), w);
  XSync(client_->Get(), False);
  EXPECT_EQ(FinishVelmira(1000), 0) << "not ended within a second of its window's end";
}

// A daemon starts one copy a monitor, all at once, and their frames come at the same moments:
// even with the wall clock held still, so that both read the same millisecond every frame,
// each shows stars of its own. (Every field starts from the same stars, so the two are
// compared once all of those have given way to new ones, after a star's life of 100 frames.)
TEST_F(WindowIdTest, DifferentFieldOnEachMonitor) {
  const Window left = client_->MakeWindow(0, 0, kFieldWidth, kFieldHeight, kBackground);
  const Window right = client_->MakeWindow(kFieldWidth, 0, kFieldWidth, kFieldHeight, kBackground);
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<pid_t> hacks;
  for (const Window w : {left, right}) {
    char named[32];
    std::snprintf(named, sizeof named, "0x%lX", w);
    hacks.push_back(test::StartProgram(
        kVelmira, {"--root"},
        {"DISPLAY=" + server_->Display(), "VELMIRA_PRESENT",
         std::string{"XSCREENSAVER_WINDOW="} + named, std::string{"LD_PRELOAD="} + LIBFAKETIME_PATH,
         "FAKETIME=2026-12-26 12:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1",
         // The clock comes before the sanitizers' run time in a sanitized build.
         std::string{"ASAN_OPTIONS="} + (asan != nullptr ? asan : "") +
             ":verify_asan_link_order=0"},
        dir_.Path() + "/monitor-" + std::to_string(hacks.size()) + ".log"));
    ASSERT_GT(hacks.back(), 0);
  }
  WaitForField(left);
  WaitForField(right);
  std::this_thread::sleep_for(6s);
  const TShot a = client_->Shot(left);
  const TShot b = client_->Shot(right);
  Keep(a, "left.png");
  Keep(b, "right.png");
  int lit_a = 0;
  int lit_b = 0;
  int both = 0;
  for (std::size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); ++i) {
    lit_a += IsLit(a.Pixels[i]) ? 1 : 0;
    lit_b += IsLit(b.Pixels[i]) ? 1 : 0;
    both += IsLit(a.Pixels[i]) && IsLit(b.Pixels[i]) ? 1 : 0;
  }
  EXPECT_GT(lit_a, 10);
  EXPECT_GT(lit_b, 10);
  EXPECT_LT(both * 10, std::min(lit_a, lit_b))
      << both << " of " << lit_a << " and " << lit_b << " lit pixels in the same place";
  for (const pid_t hack : hacks) {
    ::kill(hack, SIGTERM);
    EXPECT_EQ(test::WaitProgram(hack, 5000), 128 + SIGTERM);
  }
}

}  // namespace
}  // namespace velmira
