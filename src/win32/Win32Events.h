// SPDX-License-Identifier: MIT
// Win32Events.h: Windows' mouse messages as the form's buttons and points.
#pragma once

#include <windows.h>

#include <optional>

#include "Components.h"

namespace velmira {

struct TMouseMessage {
  TMouseButton Button;
  bool Down;
  int X;  // client coordinates; negative left of and above the client area
  int Y;
};

// A button's press or release, or nothing for any other message.
std::optional<TMouseMessage> MouseMessageOf(UINT message, WPARAM wparam, LPARAM lparam);
// True while the message's key state holds any mouse button down.
bool AnyButtonHeld(WPARAM wparam);

}  // namespace velmira
