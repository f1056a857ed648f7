// SPDX-License-Identifier: MIT
// SdlEvents.cpp: translation of SDL's mouse buttons and window events.
#include "SdlEvents.h"

namespace velmira {

std::optional<TMouseButton> ButtonOf(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return TMouseButton::mbLeft;
    case SDL_BUTTON_RIGHT:
      return TMouseButton::mbRight;
    case SDL_BUTTON_MIDDLE:
      return TMouseButton::mbMiddle;
    case SDL_BUTTON_X1:
      return TMouseButton::mbExtra1;
    case SDL_BUTTON_X2:
      return TMouseButton::mbExtra2;
    default:
      return std::nullopt;
  }
}

TWindowRequest RequestOf(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return TWindowRequest::Close;
    // What the window showed may be gone: shown again, uncovered, restored or resized.
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return TWindowRequest::ShowEverything;
    default:
      return TWindowRequest::None;
  }
}

}  // namespace velmira
