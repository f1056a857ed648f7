// SPDX-License-Identifier: MIT
// UserLocaleTest.cpp: the decimal separator as the POSIX locale gives it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "UserLocale.h"

namespace velmira {
namespace {

TEST(UserLocale, ReadsTheDecimalSeparator) {
  // The C locale, which every system has, uses a full stop.
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(UserNumberFormat().DecimalSeparator(), ".");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace velmira
