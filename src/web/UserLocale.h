// SPDX-License-Identifier: MIT
// UserLocale.h: the title's number format in the browser's locale.
#pragma once

#include "RunTime.h"

namespace velmira {

// The decimal separator that Intl.NumberFormat gives for the browser's locale; "." if none.
TNumberFormat UserNumberFormat();

}  // namespace velmira
