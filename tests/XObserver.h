// SPDX-License-Identifier: MIT
// XObserver.h: looks at a program's window from outside, through X11, as a user would: its
// title, geometry and size hints, its pixels, and the mouse (through XTest).
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmira::test {

// A private Xvfb server, started with a display number of its own and ended with the object;
// `extra` are more arguments for it, as "-extension", "MIT-SHM" to start it without one.
class XvfbServer {
 public:
  explicit XvfbServer(const std::vector<std::string>& extra = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  XvfbServer(XvfbServer&&) = delete;
  XvfbServer& operator=(XvfbServer&&) = delete;

  bool Running() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }  // ":N"
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct WindowGeometry {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

struct SizeHints {
  bool UserPosition = false;
  bool HasMin = false;
  bool HasMax = false;
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
};

class XObserver {
 public:
  explicit XObserver(const std::string& display);
  ~XObserver();
  XObserver(const XObserver&) = delete;
  XObserver& operator=(const XObserver&) = delete;
  XObserver(XObserver&&) = delete;
  XObserver& operator=(XObserver&&) = delete;

  bool Connected() const { return display_ != nullptr; }
  Window Root() const { return DefaultRootWindow(display_); }

  // The top-level window of the process `pid` (by _NET_WM_PID), waiting up to `timeout`; in a
  // window manager's frame too.
  std::optional<Window> FindWindowOf(pid_t pid, std::chrono::milliseconds timeout);
  std::string Title(Window w);  // _NET_WM_NAME, else WM_NAME
  // Waits until the title satisfies `pred`; returns the last title seen.
  template <class Pred>
  std::string WaitForTitle(Window w, std::chrono::milliseconds timeout, Pred pred);
  WindowGeometry Geometry(Window w);
  SizeHints NormalHints(Window w);
  // Width and height of the first image in _NET_WM_ICON, or 0 × 0 without one.
  std::pair<long, long> IconSize(Window w);
  // Each image's width and height in _NET_WM_ICON, in order, after checking that its pixels
  // are all there.
  std::vector<std::pair<long, long>> IconSizes(Window w);
  bool Exists(Window w);
  // A property of any type, as text (8-bit items) or numbers (32-bit items); empty without it.
  std::string Text(Window w, const char* property);
  std::vector<long> Numbers(Window w, const char* property);
  // Sets a property of 32-bit CARDINAL items, as a window manager sets _NET_WORKAREA.
  void SetNumbers(Window w, const char* property, const std::vector<long>& numbers);
  // Sends `w` a _NET_WM_PING as a window manager does; true when the answer comes back to the
  // root window within `timeout`.
  bool Ping(Window w, std::chrono::milliseconds timeout);

  // The window manager's frame around `w` (its child of the root), or `w` without one.
  Window FrameOf(Window w);
  // Pixels of the window's client area as 0xRRGGBB, row by row: on a visual of other than
  // eight bits a channel, each channel the top byte of what the colour map says it shows.
  std::vector<std::uint32_t> Capture(Window w, int& width, int& height);

  void MovePointer(int root_x, int root_y);
  void Button(unsigned button, bool press);
  // Presses the keys in order and releases them in reverse, as a user types Alt+F4.
  void Chord(std::initializer_list<unsigned long> keysyms);
  // What a window manager does when the close button is pressed.
  void RequestClose(Window w);
  // Takes another client's window off the screen, as a window manager does to minimise it.
  void Unmap(Window w);
  // Destroys another client's window under it, as any client may.
  void DestroyWindow(Window w);
  // Closes the connection of the client that made `w`, as xkill does.
  void KillClient(Window w);
  // Maps a window of ours over the part of `w` at (x, y), `width` × `height`, and takes it
  // away again, without a window manager's say: the server then exposes that part.
  void Cover(Window w, int x, int y, int width, int height);
  // Frees the graphics contexts of the client that made `w`, as any client may: every request
  // of its that draws with them fails from then on.
  void FreeGraphicsContextsOf(Window w);
  // Asks the window manager, as a pager does, to add the _NET_WM_STATE `state` (say
  // "_NET_WM_STATE_FULLSCREEN") to the window, and `second` with it when given.
  void AddWmState(Window w, const char* state, const char* second = nullptr);
  // A window of this client's, mapped at (x, y) on the root, as a screen saver daemon makes one
  // for its hack.
  Window MakeWindow(int x, int y, int width, int height);
  void MoveWindow(Window w, int x, int y);
  // Sends `w` a ConfigureNotify of `width` × `height` that the server never made, as any client
  // may.
  void ForgeConfigure(Window w, int width, int height);
  void Sync();

 private:
  ::Display* display_ = nullptr;
};

template <class Pred>
std::string XObserver::WaitForTitle(Window w, std::chrono::milliseconds timeout, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string title = Title(w);
  while (!pred(title) && std::chrono::steady_clock::now() < end) {
    struct timespec pause {
      0, 5'000'000
    };
    nanosleep(&pause, nullptr);
    title = Title(w);
  }
  return title;
}

// Keeps an X server busy from a connection and a thread of its own while it lives: it fills the
// root window over and over, so that the server takes what other clients send meanwhile in
// batches, in its own order rather than the order it was sent in.
class ServerLoad {
 public:
  explicit ServerLoad(const std::string& display);
  ~ServerLoad();
  ServerLoad(const ServerLoad&) = delete;
  ServerLoad& operator=(const ServerLoad&) = delete;
  ServerLoad(ServerLoad&&) = delete;
  ServerLoad& operator=(ServerLoad&&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Writes 0xRRGGBB pixels as a PNG, to look at.
bool WriteRgbPng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                 int height);

}  // namespace velmira::test
