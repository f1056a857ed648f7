// SPDX-License-Identifier: MIT
// Monitors.cpp: the SM_*VIRTUALSCREEN metrics and EnumDisplayMonitors.
#include "Monitors.h"

namespace velmira {

namespace {
struct TFound {
  RECT Origin;
  std::vector<TRect>* Rects;
};

BOOL CALLBACK AddMonitor(HMONITOR /*monitor*/, HDC /*dc*/, LPRECT rect, LPARAM data) {
  // The list rides in the callback's integer.
  auto* found = reinterpret_cast<TFound*>(data);  // NOLINT(performance-no-int-to-ptr)
  found->Rects->push_back({rect->left - found->Origin.left, rect->top - found->Origin.top,
                           rect->right - found->Origin.left, rect->bottom - found->Origin.top});
  return TRUE;
}
}  // namespace

RECT VirtualScreen() {
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::vector<TRect> MonitorsOn(const RECT& virtual_screen) {
  std::vector<TRect> rects;
  TFound found{virtual_screen, &rects};
  if (EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&found)) ==
          FALSE ||
      rects.empty()) {
    rects.assign(1, {0, 0, virtual_screen.right - virtual_screen.left,
                     virtual_screen.bottom - virtual_screen.top});
  }
  return rects;
}

std::uint64_t PlaceOf(TRect monitor) {
  const auto field = [](int value, unsigned shift) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(value)) << shift;
  };
  // Four 16-bit fields: a monitor's sides never reach 32768 pixels from the virtual screen's
  // corner. The right and bottom sides are never both 0, so neither is the place.
  return field(monitor.Left, 48) | field(monitor.Top, 32) | field(monitor.Right, 16) |
         field(monitor.Bottom, 0);
}

}  // namespace velmira
