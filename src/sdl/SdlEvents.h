// SPDX-License-Identifier: MIT
// SdlEvents.h: SDL's events as the component layer's: which mouse button, and what a window
// event asks of the loop.
#pragma once

#include <SDL.h>

#include <optional>

#include "Components.h"

namespace velmira {

std::optional<TMouseButton> ButtonOf(Uint8 sdl_button);

enum class TWindowRequest { None, Close, ShowEverything };
TWindowRequest RequestOf(const SDL_WindowEvent& event);

}  // namespace velmira
