// velmira.cpp: the program: the star field in its window until the window is closed.
#include <iostream>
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
      std::cout << kUsage;
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::cout << "velmira " << kVersion << "\n";
      return 0;
    }
    std::cerr << "velmira: unexpected argument '" << (argc == 2 ? arg : argv[argc - 1])
              << "' (try --help)\n";
    return 2;
  }
  velmira::TSdlApplication application;
  if (!application.Initialize() || !application.CreateMainForm()) {
    std::cerr << "velmira: " << application.Error() << "\n";
    return 1;
  }
  return application.Run();
}
