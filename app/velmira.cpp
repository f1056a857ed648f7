// SPDX-License-Identifier: MIT
// velmira.cpp: the program: the star field in its window until the window is closed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "SdlApplication.h"

namespace {
constexpr std::string_view kVersion = VELMIRA_VERSION;
constexpr std::string_view kUsage =
    "usage: velmira [--help | --version]\n"
    "Shows a rotating star field in a window, with the measured frame rate in its title.\n"
    "Hold the left mouse button on the stars to see the number of points drawn and the\n"
    "seconds counted; release it to see the frame rate again. Close the window, or press\n"
    "Ctrl-C in the terminal it was started from, to end it.\n";

// As GNU tools do: output that could not be written is an error, even at the very end.
int Written(int code) {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int error = errno;
  if (std::fclose(stdout) != 0 || failed) {
    std::fprintf(stderr, "velmira: write error: %s\n", std::strerror(failed ? error : errno));
    return 1;
  }
  return code;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg{argv[1]};
    if (argc == 2 && (arg == "--help" || arg == "-h")) {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return Written(0);
    }
    if (argc == 2 && arg == "--version") {
      std::printf("velmira %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
      return Written(0);
    }
    // The first argument that is not expected: a lone --help or --version would have been.
    std::fprintf(
        stderr, "velmira: unexpected argument '%s' (try --help)\n",
        argc > 2 && (arg == "--help" || arg == "-h" || arg == "--version") ? argv[2] : argv[1]);
    return 2;
  }
  velmira::TSdlApplication application;
  if (!application.Initialize() || !application.CreateMainForm()) {
    std::fprintf(stderr, "velmira: %s\n", application.Error().c_str());
    return 1;
  }
  return application.Run();
}
