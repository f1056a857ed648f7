// SPDX-License-Identifier: MIT
// X11Connection.cpp: Xlib's error handlers and one ppoll on the connection's descriptor.
#include "X11Connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace velmira {

namespace {

// The kinds of error already reported: (error code, request code) pairs.
struct Reported {
  std::array<std::uint32_t, 32> kinds{};
  std::size_t count = 0;

  bool Add(std::uint32_t kind) {
    for (std::size_t i = 0; i < count; ++i) {
      if (kinds[i] == kind) return false;
    }
    if (count < kinds.size()) kinds[count++] = kind;
    return true;
  }
};
Reported reported;

// Called by Xlib while it reads the connection: it must not make requests of its own.
int ReportError(Display* display, XErrorEvent* error) {
  if (!reported.Add(static_cast<std::uint32_t>(error->error_code) << 8U | error->request_code)) {
    return 0;
  }
  std::array<char, 160> text{};
  XGetErrorText(display, error->error_code, text.data(), static_cast<int>(text.size()));
  std::fprintf(stderr, "velmira: X error: %s (request %u.%u on resource 0x%lx)\n", text.data(),
               static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
               error->resourceid);
  return 0;
}

// Xlib cannot go on after this: it ends the process if the handler returns.
int ReportLostDisplay(Display* display) {
  std::fprintf(stderr, "velmira: lost the connection to X display '%s'\n", DisplayString(display));
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void TX11Connection::InstallErrorHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(ReportError);
    XSetIOErrorHandler(ReportLostDisplay);
  });
}

std::optional<TX11Connection> TX11Connection::Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return std::nullopt;
  }
  return TX11Connection{info.info.x11.display, info.info.x11.window};
}

TX11Connection::TWake TX11Connection::Wait(std::optional<std::chrono::nanoseconds> timeout,
                                           const sigset_t* signal_mask) const {
  if (XEventsQueued(display_, QueuedAlready) > 0) return TWake::Input;
  // XFlush would also read the connection; XCB's flush only writes, Xlib's buffer included.
  xcb_flush(XGetXCBConnection(display_));
  pollfd connection{ConnectionNumber(display_), POLLIN, 0};
  timespec limit{};
  if (timeout) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(*timeout);
    limit.tv_sec = static_cast<std::time_t>(seconds.count());
    limit.tv_nsec = static_cast<long>((*timeout - seconds).count());
  }
  const int ready = ::ppoll(&connection, 1, timeout ? &limit : nullptr, signal_mask);
  if (ready == 0) return TWake::Deadline;
  if (ready < 0 && errno == EINTR) return TWake::Signal;
  // Readable, hung up or failed: reading the connection tells which.
  return TWake::Input;
}

}  // namespace velmira
