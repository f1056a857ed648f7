// SPDX-License-Identifier: MIT
// WestonServer.cpp: weston started and watched through its socket; its screenshots read back.
#include "WestonServer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "WindowChecks.h"

namespace velmira::test {

namespace {
// The surface starts 8 pixels in and is 512 × 384, so 529 - 8 - 512 and 401 - 8 - 384 leave a
// margin of 9 at the right and at the bottom.
constexpr int kClientWidth = 529;
constexpr int kClientHeight = 401;
constexpr int kMarginWidth = 8;  // at the left and the top; the surface is 512 × 384
}  // namespace

// Each early return leaves running_ false, so a caller asks Running() before using the server.
WestonServer::WestonServer(const std::string& x_display, bool debug, int scale, int width,
                           int height, const std::string& shell)
    : width_(width), height_(height) {
  const std::string& dir = runtime_.Path();
  if (dir.empty() || ::chmod(dir.c_str(), 0700) != 0) return;
  // No panel, no idle blanking and no animation (a window that zooms in or a screen that fades
  // in shows other pixels for a while); the background is a colour no star or margin has.
  {
    // The block closes the stream, and so writes the file out, before weston starts and reads it.
    std::ofstream ini{dir + "/weston.ini"};
    ini << "[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff204080\n"
           "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
  }
  std::vector<std::string> args{
      x_display.empty() ? "--backend=headless-backend.so" : "--backend=x11-backend.so",
      "--use-pixman",
      std::string{"--socket="} + kSocket,
      "--config=" + dir + "/weston.ini",
      "--log=" + dir + "/weston.log",
      "--width=" + std::to_string(width),
      "--height=" + std::to_string(height),
      "--shell=" + shell};
  if (scale != 1) args.push_back("--scale=" + std::to_string(scale));
  if (debug) args.emplace_back("--debug");
  // An entry is NAME=value or a bare name; DISPLAY is bare exactly when `x_display` is empty.
  std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
  env.push_back(x_display.empty() ? "DISPLAY" : "DISPLAY=" + x_display);
  pid_ = StartProgram("/usr/bin/weston", args, env, dir + "/weston.out");
  if (pid_ <= 0) return;
  // It listens once its back end and shell are up; a weston that ends early has failed.
  const std::string socket = dir + "/" + kSocket;
  // At most 2000 rounds of 10 ms, so about 20 seconds. When they run out, running_ stays false but
  // pid_ is kept, and the destructor still ends the process.
  for (int waited = 0; waited < 20'000; waited += 10) {
    int status = 0;
    // Asked before the socket is looked for, so that a weston that has ended is not taken for a
    // running one because of a socket file it left. This call also reaps the process; its number
    // may then be given to another, hence pid_ = -1.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::error_code ec;
    if (std::filesystem::exists(socket, ec)) {
      running_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

WestonServer::~WestonServer() {
  // The test matters beyond tidiness: kill() with -1 would signal every process this user may
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // SIGTERM lets weston shut down by itself; SIGKILL follows only if the wait of 5 seconds gives
    // a negative result.
    if (WaitProgram(pid_, 5000) < 0) ::kill(pid_, SIGKILL);
  }
}

std::vector<std::string> WestonServer::ClientEnvironment() const {
  // No X display: a client that fell back to X11 would not be tested here, and libdecor's
  // settings look-up must not start a session bus for it.
  return {"XDG_RUNTIME_DIR=" + RuntimeDir(), std::string{"WAYLAND_DISPLAY="} + kSocket, "DISPLAY",
          "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS"};
}

std::string WestonServer::Log() const {
  return ReadText(RuntimeDir() + "/weston.out") + ReadText(RuntimeDir() + "/weston.log");
}

// Running() still answers true afterwards, since it tells how the start went. With pid_ at -1, a
// second Kill() and the destructor do nothing.
void WestonServer::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  WaitProgram(pid_, 5000);
  pid_ = -1;
}

// Mode 0711 lets other users pass through the folder to a name they know, without listing it;
// connecting to a Unix socket takes write permission on the socket itself.
std::string WestonServer::OpenToEveryone() const {
  std::string socket = RuntimeDir() + "/" + kSocket;
  ::chmod(RuntimeDir().c_str(), 0711);
  ::chmod(socket.c_str(), 0777);
  return socket;
}

std::vector<std::uint32_t> Screenshot(const WestonServer& weston, int& width, int& height,
                                      std::string& error) {
  const TempDir dir{"screenshot"};
  // It writes its picture into the folder it runs in.
  std::vector<std::string> env = weston.ClientEnvironment();
  // The folder reaches the script as $0, so no character in its path needs escaping. With exec the
  // screenshooter takes the shell's place, and the code waited for is its own; a failed cd gives a
  // non-zero code too.
  const int pid =
      StartProgram("/bin/sh", {"-c", "cd \"$0\" && exec weston-screenshooter", dir.Path()}, env,
                   dir.Path() + "/log");
  const int code = WaitProgram(pid, 10'000);
  std::string png;
  std::error_code ec;
  // The picture is found by its extension, whatever its name. With `ec`, a folder that cannot be
  // opened gives an empty loop instead of an exception, and `png` stays empty.
  for (const auto& entry : std::filesystem::directory_iterator{dir.Path(), ec}) {
    if (entry.path().extension() == ".png") png = entry.path().string();
  }
  std::vector<std::uint32_t> pixels;
  if (code != 0 || png.empty()) {
    error =
        "weston-screenshooter: code " + std::to_string(code) + ": " + ReadText(dir.Path() + "/log");
    return pixels;
  }
  // The picture is read before `dir` is destroyed, as the result is made first.
  return ReadPicture(png, width, height, error);
}

std::vector<std::uint32_t> ReadPicture(const std::string& png, int& width, int& height,
                                       std::string& error) {
  const TempDir dir{"picture"};
  std::vector<std::uint32_t> pixels;
  // ImageMagick gives its pixels as they are stored (libpng's simple reader would apply the
  // file's gamma): 8-bit red, green and blue.
  const std::string rgb = dir.Path() + "/shot.rgb";
  const int size_pid =
      StartProgram("/usr/bin/identify", {"-format", "%w %h", png}, {}, dir.Path() + "/size");
  // convert starts only after identify has ended with 0; otherwise -1 leads to the same failure
  // branch.
  const int convert_pid =
      size_pid > 0 && WaitProgram(size_pid, 10'000) == 0
          ? StartProgram("/usr/bin/convert", {png, "rgb:" + rgb}, {}, dir.Path() + "/convert.log")
          : -1;
  if (convert_pid <= 0 || WaitProgram(convert_pid, 10'000) != 0) {
    error = "cannot read the screenshot: " + ReadText(dir.Path() + "/convert.log");
    return pixels;
  }
  std::istringstream{ReadText(dir.Path() + "/size")} >> width >> height;
  const std::string bytes = ReadText(rgb);
  // The two programs' answers must agree: 1000 × 700 needs exactly 2,100,000 bytes. Samples of 16
  // bits would give twice that and be refused.
  if (width <= 0 || height <= 0 ||
      bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    error = "cannot read the screenshot's pixels";
    return pixels;
  }
  pixels.reserve(bytes.size() / 3);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const auto byte = [&](std::size_t k) {
      // Through unsigned char, since a signed char of 0x80 would widen to 0xFFFFFF80 and overwrite
      // the other colours.
      return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    // Bytes 0x20, 0x40, 0x80 become 0x204080.
    pixels.push_back(byte(i) << 16U | byte(i + 1) << 8U | byte(i + 2));
  }
  return pixels;
}

// Takes the first match, row by row from the top; `x` and `y` are left alone when there is none.
bool FindClientArea(const std::vector<std::uint32_t>& pixels, int width, int height,
                    std::uint32_t margin, int& x, int& y, int scale) {
  const auto at = [&](int px, int py) {
    return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(px)];
  };
  const int client_width = kClientWidth * scale;
  const int client_height = kClientHeight * scale;
  const int margin_width = kMarginWidth * scale;
  const int inner_right = margin_width + 512 * scale;
  const int inner_bottom = margin_width + 384 * scale;
  // These bounds keep every probe inside the picture; one smaller than the client area gives no
  // round at all.
  for (int top = 0; top + client_height <= height; ++top) {
    for (int left = 0; left + client_width <= width; ++left) {
      // Six probes on each candidate. At scale 1, from its corner: (0, 0), (528, 400), (7, 7) and
      // (520, 392) must be margin, (8, 8) and (519, 391) must not.
      if (at(left, top) != margin ||
          at(left + client_width - 1, top + client_height - 1) != margin ||
          at(left + margin_width - 1, top + margin_width - 1) != margin ||
          at(left + margin_width, top + margin_width) == margin ||
          at(left + inner_right - 1, top + inner_bottom - 1) == margin ||
          at(left + inner_right, top + inner_bottom) != margin) {
        continue;
      }
      x = left;
      y = top;
      return true;
    }
  }
  return false;
}

// The area must lie wholly inside the picture, as a corner from FindClientArea does; nothing here
// checks it.
std::vector<std::uint32_t> Crop(const std::vector<std::uint32_t>& pixels, int width, int x, int y,
                                int scale) {
  const int client_width = kClientWidth * scale;
  const int client_height = kClientHeight * scale;
  std::vector<std::uint32_t> area;
  area.reserve(static_cast<std::size_t>(client_width) * static_cast<std::size_t>(client_height));
  for (int row = 0; row < client_height; ++row) {
    const auto start = pixels.begin() + static_cast<std::ptrdiff_t>(y + row) * width + x;
    area.insert(area.end(), start, start + client_width);
  }
  return area;
}

// The result tells only whether the area was found: the checks after that record test failures,
// yet it still returns true.
bool ExpectCrispWindow(const std::vector<std::uint32_t>& pixels, int width, int height, int scale,
                       std::uint32_t margin, bool filled, int& x, int& y) {
  if (!FindClientArea(pixels, width, height, margin, x, y, scale)) {
    ADD_FAILURE() << "no client area of " << kClientWidth * scale << " × " << kClientHeight * scale
                  << " with its margin";
    return false;
  }
  const auto at = [&](int px, int py) {
    return pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(px)];
  };
  // Counted over the whole area and judged once, so a bad picture gives one message of each kind,
  // not one a pixel.
  int blurred = 0;
  int off_margin = 0;
  int not_grey = 0;
  int lit = 0;
  for (int ly = 0; ly < kClientHeight; ++ly) {
    for (int lx = 0; lx < kClientWidth; ++lx) {
      // The block's top-left device pixel stands for all of it in the colour checks; `blurred`
      // catches a block where the others differ.
      const std::uint32_t first = at(x + lx * scale, y + ly * scale);
      for (int j = 0; j < scale; ++j) {
        for (int i = 0; i < scale; ++i) {
          blurred += at(x + lx * scale + i, y + ly * scale + j) != first ? 1 : 0;
        }
      }
      const bool field = lx >= kMarginWidth && lx < kMarginWidth + 512 && ly >= kMarginWidth &&
                         ly < kMarginWidth + 384;
      if (!field) {
        off_margin += first != margin ? 1 : 0;
        continue;
      }
      const std::uint32_t red = first >> 16U & 0xFFU;
      // The conditional applies to the whole `||`: 0x808080 adds nothing, 0x808081 adds one.
      not_grey += red != (first >> 8U & 0xFFU) || red != (first & 0xFFU) ? 1 : 0;
      lit += first != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(blurred, 0) << "device pixels that differ from the rest of their block";
  EXPECT_EQ(off_margin, 0) << "margin pixels of another colour";
  EXPECT_EQ(not_grey, 0) << "field pixels that are not grey";
  EXPECT_GT(lit, 0) << "no star";
  if (!filled) return true;
  const int right = x + kClientWidth * scale;
  const int bottom = y + kClientHeight * scale;
  const int reach = 64 * scale;
  int beyond = 0;
  int not_margin = 0;
  for (int py = y; py < std::min(height, bottom + reach); ++py) {
    for (int px = x; px < std::min(width, right + reach); ++px) {
      // What remains is an L-shaped strip to the right and below. With x = 0, scale 1 and a
      // picture 1000 wide, it runs to column 592.
      if (px < right && py < bottom) continue;
      ++beyond;
      not_margin += at(px, py) != margin ? 1 : 0;
    }
  }
  // Without this, a client area that touches the picture's right and bottom edges would pass with
  // no pixel looked at.
  EXPECT_GT(beyond, 0) << "nothing of the window beyond its client area in the picture";
  EXPECT_EQ(not_margin, 0) << "pixels beyond the client area that are not margin";
  return true;
}

}  // namespace velmira::test
