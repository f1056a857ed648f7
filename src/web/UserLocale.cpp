// SPDX-License-Identifier: MIT
// UserLocale.cpp: the separator read from JavaScript into a buffer of ours.
#include "UserLocale.h"

#include <array>
#include <string_view>

// UserLocale.js: writes the separator as UTF-8 with a terminating zero; returns its bytes.
extern "C" int velmira_decimal_separator(char* out, int size);

namespace velmira {

TNumberFormat UserNumberFormat() {
  std::array<char, 16> separator{};
  const int length =
      velmira_decimal_separator(separator.data(), static_cast<int>(separator.size()));
  if (length <= 0) return TNumberFormat{};
  return TNumberFormat{std::string_view{separator.data(), static_cast<std::size_t>(length)}};
}

}  // namespace velmira
