// SPDX-License-Identifier: MIT
// Monitors.h: where each monitor lies on the virtual screen, the desktop that spans them all.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "Components.h"

namespace velmira {

// The virtual screen, in screen coordinates (its origin may be left of or above 0, 0).
RECT VirtualScreen();
// Each monitor's rectangle relative to the virtual screen's top left corner; the whole virtual
// screen as one monitor when Windows lists none.
std::vector<TRect> MonitorsOn(const RECT& virtual_screen);
// What tells a monitor's place from every other's (its rectangle, never 0), for its field's
// seed.
std::uint64_t PlaceOf(TRect monitor);

}  // namespace velmira
