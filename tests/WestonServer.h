// SPDX-License-Identifier: MIT
// WestonServer.h: a private weston compositor for a test, with the pixman renderer and a
// runtime folder of its own: on the headless back end (no seat), or on the X11 back end as a
// window of an X server, whose core pointer is then its seat.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace velmira::test {

class WestonServer {
 public:
  static constexpr const char* kSocket = "velmira-test";
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;

  // Headless when `x_display` is empty, else a window on that X display. With `debug`, clients
  // may take screenshots (weston-screenshooter). Its output is `width` × `height` of its own
  // pixels at `scale` (headless), so width·scale × height·scale device pixels. `shell` is the
  // shell plugin weston loads (its desktop shell, unless told).
  WestonServer(const std::string& x_display, bool debug, int scale = 1, int width = kWidth,
               int height = kHeight, const std::string& shell = "desktop-shell.so");
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;
  WestonServer(WestonServer&&) = delete;
  WestonServer& operator=(WestonServer&&) = delete;

  // Whether it started and listens on its socket; else Log() says why.
  bool Running() const { return running_; }
  pid_t Pid() const { return pid_; }
  const std::string& RuntimeDir() const { return runtime_.Path(); }
  // What a client needs in its environment to reach this compositor, and nothing else.
  std::vector<std::string> ClientEnvironment() const;
  std::string Log() const;
  // Ends it at once, as a crash would.
  void Kill();
  // Lets clients of every user connect (a nested compositor run as another user, say): the
  // socket's path.
  std::string OpenToEveryone() const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  TempDir runtime_{"weston"};
  int width_;
  int height_;
  pid_t pid_ = -1;
  bool running_ = false;
};

// Takes a picture of the compositor's output with weston-screenshooter (the server must have
// been started with `debug`): 0xRRGGBB pixels row by row, empty on failure (with `error`).
std::vector<std::uint32_t> Screenshot(const WestonServer& weston, int& width, int& height,
                                      std::string& error);

// A PNG file's pixels as 0xRRGGBB, row by row; empty on failure (with `error`).
std::vector<std::uint32_t> ReadPicture(const std::string& png, int& width, int& height,
                                       std::string& error);

// Where the client area of a velmira window is in a picture of the whole output: the top-left
// corner of the 529 × 401 area (each length times `scale` on a scaled output) whose 8-pixel
// margin is `margin` around a surface that is not.
bool FindClientArea(const std::vector<std::uint32_t>& pixels, int width, int height,
                    std::uint32_t margin, int& x, int& y, int scale = 1);
// The 529 × 401 pixels at (x, y) of a picture `width` pixels wide (times `scale`).
std::vector<std::uint32_t> Crop(const std::vector<std::uint32_t>& pixels, int width, int x, int y,
                                int scale = 1);

// Checks a picture of an output that shows a velmira window at `scale`: its client area found,
// every pixel of it a uniform scale × scale block, the margin one colour (`margin`), the field
// grey with stars lit. With `filled` (a tiled or maximised window), the window beyond the client
// area is margin too, to the right and below as far as the picture or 64 pixels of the window
// go. Where the client area is, in `x` and `y`; false when there is none.
bool ExpectCrispWindow(const std::vector<std::uint32_t>& pixels, int width, int height, int scale,
                       std::uint32_t margin, bool filled, int& x, int& y);

}  // namespace velmira::test
