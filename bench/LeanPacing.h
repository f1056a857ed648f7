// SPDX-License-Identifier: MIT
// LeanPacing.h: what the measurement's lean programs share, each the cheapest of its kind: the
// window's size, the stop on SIGTERM or SIGINT, absolute frame deadlines on the monotonic clock,
// and velmira's own titles at velmira's own moments.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace lean {

constexpr int kWidth = 529;
constexpr int kHeight = 401;
// About as many dots move as velmira's stars change pixels (186 a frame: 93 cleared, 93 drawn).
constexpr int kDots = 93;
constexpr long kFrameNs = 50'000'000;

inline volatile std::sig_atomic_t stop = 0;
extern "C" inline void Stop(int /*signal*/) {
  stop = 1;
}

// Stop on SIGTERM or SIGINT, which from now on come in only where the program waits with the
// mask this returns (a ppoll's).
inline sigset_t BlockStopSignals() {
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGINT);
  sigset_t unblocked;
  sigprocmask(SIG_BLOCK, &quit, &unblocked);
  return unblocked;
}

inline timespec Add(timespec t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
  return t;
}

// How long until `deadline`; nothing when it has passed.
inline timespec Until(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  long long ns =
      (deadline.tv_sec - now.tv_sec) * 1'000'000'000LL + (deadline.tv_nsec - now.tv_nsec);
  if (ns < 0) ns = 0;
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// velmira's read-out: its frames and its 100 ms ticks, from the same start.
class TTitles {
 public:
  // The title after frame `frame` (1, 2, ...), or null when it does not change.
  const char* After(long frame) {
    const long ticks = 1 + frame / 2;
    if (ticks % 5 != 0) return nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "Velmira (%.1f fps) 3.1415926536",
                  static_cast<double>(frame) / (static_cast<double>(ticks) / 10.0));
    if (std::strcmp(text, shown_) == 0) return nullptr;
    std::memcpy(shown_, text, sizeof text);
    return shown_;
  }

 private:
  char shown_[64] = "MainForm";
};

}  // namespace lean
