// SPDX-License-Identifier: MIT
// UserLocale.cpp: LC_NUMERIC's radix character, read without changing the process's locale.
#include "UserLocale.h"

#include <langinfo.h>

#include <clocale>
#include <string_view>

namespace velmira {

TNumberFormat UserNumberFormat() {
  // Asks without changing the process's locale, which other code may rely on.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return TNumberFormat{};
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  TNumberFormat format{radix != nullptr ? std::string_view{radix} : std::string_view{}};
  freelocale(user);
  return format;
}

}  // namespace velmira
