// SPDX-License-Identifier: MIT
// FrameWatch.cpp: prints, one per line, the times (microseconds from its start) at which
// anything on an X display's screen changed, as XDamage reports it, for `seconds`.
// usage: frame_watch DISPLAY SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Watches the root window through one damage object and prints the time at which each report is
// read, not when the drawing happened. The loop alternates between draining Xlib's queue and
// sleeping on its socket until the steady clock passes the deadline. Bad usage exits with 2, a
// missing display or extension with 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_watch DISPLAY SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(argv[1]);
  if (display == nullptr) {
    std::fprintf(stderr, "frame_watch: cannot open display %s\n", argv[1]);
    return 1;
  }
  int event_base = 0;
  int error_base = 0;
  if (XDamageQueryExtension(display, &event_base, &error_base) == 0) {
    std::fprintf(stderr, "frame_watch: no DAMAGE extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(std::atoi(argv[2]));
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  while (std::chrono::steady_clock::now() < end) {
    // Xlib may already hold events it has read from the socket, which poll would not see, so the
    // queue is asked first.
    if (XPending(display) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      // The cast truncates: with 0.4 ms left it gives 0, and the added 1 makes poll sleep instead
      // of spin.
      poll(&fd, 1, static_cast<int>(left.count()) + 1);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == event_base + XDamageNotify) {
      const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
      std::printf("%lld\n", static_cast<long long>(now.count()));
      // NonEmpty reports only the change from empty to damaged, so without emptying it here no
      // further event would come.
      XDamageSubtract(display, damage, None, None);
    }
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return 0;
}
