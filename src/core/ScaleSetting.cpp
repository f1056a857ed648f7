// SPDX-License-Identifier: MIT
// ScaleSetting.cpp: digits only, 1 to kLargestWindowScale.
#include "ScaleSetting.h"

#include "ShellQuote.h"

namespace velmira {

TScaleSetting ReadScaleSetting(const char* value) {
  if (value == nullptr || *value == '\0') return {};
  const std::string_view text{value};
  int scale = 0;
  bool plain = text.front() != '0';
  for (const char c : text) {
    if (!plain || c < '0' || c > '9') {
      plain = false;
      break;
    }
    scale = scale * 10 + (c - '0');
    if (scale > kLargestWindowScale) plain = false;
  }
  if (plain && scale >= 1) return {.Scale = scale, .Refusal = {}};
  // The value as given may hold anything: its start is echoed, quoted.
  return {.Scale = std::nullopt,
          .Refusal = "VELMIRA_SCALE is a whole number from 1 to " +
                     std::to_string(kLargestWindowScale) + ", not " +
                     ShellQuoted(text.substr(0, 32))};
}

}  // namespace velmira
