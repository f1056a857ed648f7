// SPDX-License-Identifier: MIT
// ScaleSetting.h: VELMIRA_SCALE, read the same way on every platform. Set, it fixes how many
// device pixels across a pixel of the window is, whatever the desktop says (1 keeps one device
// pixel per pixel); a value that is no such factor is refused rather than guessed at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmira {

// The largest factor a window is shown at, asked for or read from the desktop: the window must
// fit a window system's 16-bit coordinates, and its picture the memory of a machine of today.
constexpr int kLargestWindowScale = 16;

struct TScaleSetting {
  // The factor asked for; nothing when the variable is unset or empty.
  std::optional<int> Scale;
  // For any other value: why it is refused, in a few words for the user.
  std::string Refusal;
};

// What VELMIRA_SCALE's value (null when unset) asks for: a whole number from 1 to
// kLargestWindowScale, written plainly (no sign, space or leading zero).
TScaleSetting ReadScaleSetting(const char* value);

}  // namespace velmira
