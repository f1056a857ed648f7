// SPDX-License-Identifier: MIT
// UserLocale.h: the title's number format in the user's locale, as a POSIX system gives it.
#pragma once

#include "RunTime.h"

namespace velmira {

// The decimal separator of the user's LC_NUMERIC locale; "." if it cannot be read.
TNumberFormat UserNumberFormat();

}  // namespace velmira
