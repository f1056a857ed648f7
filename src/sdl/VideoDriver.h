// SPDX-License-Identifier: MIT
// VideoDriver.h: starts SDL's video on a display a user can see.
#pragma once

#include <string>

namespace velmira {

// Starts SDL's video. Unless SDL_VIDEODRIVER names a driver, only X11 and Wayland will do:
// SDL would otherwise fall back to its offscreen driver, a window nobody can see. False, with
// `error` set, when no display can be opened.
bool StartVideo(std::string& error);

}  // namespace velmira
