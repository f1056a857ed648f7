// velmira.cpp: the program: the star field in its window until the window is closed.
#include <cstdio>
#include <string_view>

#include "SdlApplication.h"

namespace {
constexpr std::string_view kVersion = VELMIRA_VERSION;
constexpr std::string_view kUsage =
    "usage: velmira [--help | --version]\n"
    "Shows a rotating star field in a window until it is closed. Hold the left mouse button\n"
    "on the stars to see the number of points drawn; release it to see the frame rate again.\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view arg{argv[1]};
    if (argc == 2 && (arg == "--help" || arg == "-h")) {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::printf("velmira %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
      return 0;
    }
    std::fprintf(stderr, "velmira: unexpected argument '%s' (try --help)\n",
                 argc == 2 ? argv[1] : argv[argc - 1]);
    return 2;
  }
  velmira::TSdlApplication application;
  if (!application.Initialize() || !application.CreateMainForm()) {
    std::fprintf(stderr, "velmira: %s\n", application.Error().c_str());
    return 1;
  }
  return application.Run();
}
