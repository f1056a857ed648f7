// SPDX-License-Identifier: MIT
// VideoDriver.cpp: the X11 or Wayland display from the environment, or SDL_VIDEODRIVER's choice.
#include "VideoDriver.h"

#include <SDL.h>

namespace velmira {

bool StartVideo(std::string& error) {
  // Being set is enough, even to an empty string, whereas an empty DISPLAY or WAYLAND_DISPLAY
  // below counts as absent.
  if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
    error = std::string{"no display: "} + SDL_GetError();
    return false;
  }
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool has_x11 = x11 != nullptr && *x11 != '\0';
  const bool has_wayland = wayland != nullptr && *wayland != '\0';
  if (!has_x11 && !has_wayland) {
    error = "no display: neither DISPLAY (X11) nor WAYLAND_DISPLAY (Wayland) is set";
    return false;
  }
  // Must precede SDL_Init, which picks the driver from this hint. With both displays present, SDL
  // tries X11 first and Wayland if that fails.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x11 && has_wayland ? "x11,wayland"
                                    : has_x11              ? "x11"
                                                           : "wayland");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  error = "no display: cannot open ";
  // Names each display that was tried: ":1" and "wayland-0" give "cannot open X11 display ':1' nor
  // Wayland display 'wayland-0'", then SDL's reason in brackets.
  if (has_x11) error += std::string{"X11 display '"} + x11 + "'";
  if (has_x11 && has_wayland) error += " nor ";
  if (has_wayland) error += std::string{"Wayland display '"} + wayland + "'";
  error += std::string{" ("} + SDL_GetError() + ")";
  return false;
}

}  // namespace velmira
