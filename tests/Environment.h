// SPDX-License-Identifier: MIT
// Environment.h: an environment variable set or removed for a test, on POSIX and on Windows
// alike; header-only, as the Windows and the browser builds of the core's tests take nothing
// else from the test support.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmira::test {

// Sets an environment variable, or with null removes it.
inline void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ASSERT_EQ(_putenv_s(name, value != nullptr ? value : ""), 0);  // empty removes it there
#else
  ASSERT_EQ(value != nullptr ? setenv(name, value, 1) : unsetenv(name), 0);
#endif
}

}  // namespace velmira::test
