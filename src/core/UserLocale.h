// SPDX-License-Identifier: MIT
// UserLocale.h: the title's number format in the user's locale. Each platform reads the
// locale its own way, in a UserLocale.cpp of its folder (POSIX's LC_NUMERIC, Windows' user
// default locale, the browser's Intl.NumberFormat).
#pragma once

#include "RunTime.h"

namespace velmira {

// The user's decimal separator; "." if it cannot be read.
TNumberFormat UserNumberFormat();

}  // namespace velmira
