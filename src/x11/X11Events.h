// SPDX-License-Identifier: MIT
// X11Events.h: what an event from the X server asks of the back end: a mouse button for the
// form, the window to paint again, a close, a ping to answer, the window's new size, its end,
// an error to report, or that it was taken off the screen (which ends a held button's grab).
#pragma once

#include <xcb/xcb.h>

#include <optional>

#include "Components.h"
#include "X11Connection.h"

namespace velmira {

struct TX11Event {
  enum class TKind {
    Other,
    ButtonDown,
    ButtonUp,
    Expose,
    Close,
    Ping,
    Resized,
    Unmapped,
    Destroyed,
    Error
  };
  TKind Kind = TKind::Other;
  TMouseButton Button = TMouseButton::mbLeft;  // ButtonDown, ButtonUp
  int X = 0;                                   // in the window, ButtonDown, ButtonUp
  int Y = 0;
  int Width = 0;  // Resized
  int Height = 0;
};

// Buttons 4 to 7 are the wheel's: none of ours.
std::optional<TMouseButton> ButtonOf(xcb_button_t button);

// `event` as it concerns `window`. A size is taken only from the server: a ConfigureNotify
// another client sent says nothing. An error that finds no such window means it went
// (Destroyed), before or without its DestroyNotify.
TX11Event Translate(const xcb_generic_event_t& event, xcb_window_t window, const TX11Atoms& atoms);

}  // namespace velmira
