// SPDX-License-Identifier: MIT
// StandardOutput.cpp: output that could not be written is an error, even at the very end.
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace velmira {

int CloseStandardOutput(const char* program, int code) {
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int error = errno;
  if ((std::fclose(stdout) != 0 || failed) && code == 0) {
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(failed ? error : errno));
    return 1;
  }
  return code;
}

}  // namespace velmira
