// SPDX-License-Identifier: MIT
// X11Connection.h: SDL's own connection to the X server, reached for what SDL does not offer:
// a wait on the connection that leaves SDL nothing to wake, and error handling that reports
// instead of ending the process.
#pragma once

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace velmira {

class TX11Connection {
 public:
  // Xlib's own handlers print and call exit(1) on any error. These report each kind of error
  // once, as one line, and go on; the loss of the display itself is one line and exit code 1.
  // Installed before SDL opens its connections, they are the ones SDL's handlers defer to.
  static void InstallErrorHandlers();

  // The connection behind `window`, or nothing when it is not on the x11 driver.
  static std::optional<TX11Connection> Of(SDL_Window* window);
  _XDisplay* Display() const { return display_; }
  unsigned long Window() const { return window_; }

  enum class TWake { Deadline, Input, Signal };
  // Sends what is buffered, then sleeps until the server has sent something, a signal in
  // `signal_mask` arrives or `timeout` has passed (none: no limit). Events that Xlib has
  // already read count as input at once, since the descriptor no longer shows them.
  TWake Wait(std::optional<std::chrono::nanoseconds> timeout, const sigset_t* signal_mask) const;

 private:
  TX11Connection(_XDisplay* display, unsigned long window) : display_(display), window_(window) {}
  _XDisplay* display_;
  unsigned long window_;
};

}  // namespace velmira
