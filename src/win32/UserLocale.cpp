// SPDX-License-Identifier: MIT
// UserLocale.cpp: LOCALE_SDECIMAL of the user's default locale, as UTF-8.
#include "UserLocale.h"

#include <windows.h>

#include <array>

#include "Utf16.h"

namespace velmira {

TNumberFormat UserNumberFormat() {
  // The longest separator Windows allows is three characters and the terminator.
  std::array<wchar_t, 4> separator{};
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator.data(),
                                static_cast<int>(separator.size()));
  if (n <= 1) return TNumberFormat{};
  return TNumberFormat{Narrow({separator.data(), static_cast<std::size_t>(n - 1)})};
}

}  // namespace velmira
