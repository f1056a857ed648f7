// SPDX-License-Identifier: MIT
// SaverPreviewHost.cpp: a Windows program for the end-to-end tests that plays the Control
// Panel's part for a screen saver's preview. It makes a window with a 152 × 112 client area and
// prints "window HWND"; once a child of another program appears in it, "child W×H" (or after
// WAIT_MS without one, "no child"); and DELAY_MS later it destroys its window and prints
// "destroyed".
//   usage: saver_preview_host DELAY_MS [WAIT_MS, 30000 if not given]
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

void Say(const char* format, unsigned long long a, unsigned long long b = 0) {
  std::printf(format, a, b);
  std::fflush(stdout);
}

// Dispatches messages until `done` or `until`; the saver's window sends its parent messages.
template <class Done>
bool PumpUntil(Clock::time_point until, Done done) {
  while (!done()) {
    if (Clock::now() >= until) return false;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int delay = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int wait = argc > 2 ? std::atoi(argv[2]) : 30'000;
  HWND window = CreateWindowExW(0, L"STATIC", L"Preview host", WS_POPUP | WS_VISIBLE, 100, 100, 152,
                                112, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return 1;
  Say("window %llu\n", reinterpret_cast<std::uintptr_t>(window));
  HWND child = nullptr;
  if (PumpUntil(Clock::now() + std::chrono::milliseconds{wait}, [&] {
        child = FindWindowExW(window, nullptr, nullptr, nullptr);
        return child != nullptr;
      })) {
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    RECT client{};
    GetClientRect(child, &client);
    Say(owner != GetCurrentProcessId() ? "child %llux%llu\n" : "own child %llux%llu\n",
        static_cast<unsigned long long>(client.right),
        static_cast<unsigned long long>(client.bottom));
  } else {
    Say("no child\n", 0);
  }
  PumpUntil(Clock::now() + std::chrono::milliseconds{delay}, [] { return false; });
  DestroyWindow(window);
  Say("destroyed\n", 0);
  return 0;
}
