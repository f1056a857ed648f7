// SPDX-License-Identifier: MIT
// velmira_record.cpp: records the star field to a GIF or to PNG frames, without a window.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "RecordOptions.h"
#include "Recorder.h"
#include "RunTime.h"
#include "StandardOutput.h"

namespace {
std::atomic<int> stopped_by{0};
extern "C" void Stop(int signal) {
  stopped_by = signal;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const velmira::TParsedRecordArgs parsed = velmira::ParseRecordArgs(args);
  if (std::holds_alternative<velmira::TUsageRequest>(parsed)) {
    std::cout << velmira::kRecordUsage;
    return 0;
  }
  if (std::holds_alternative<velmira::TVersionRequest>(parsed)) {
    std::cout << "velmira-record " << VELMIRA_VERSION << "\n";
    return 0;
  }
  if (const auto* error = std::get_if<velmira::TUsageError>(&parsed)) {
    std::cerr << "velmira-record: " << error->Message << " (try --help)\n";
    return 2;
  }
  const auto& options = std::get<velmira::TRecordOptions>(parsed);
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  const std::uint32_t start =
      options.StartTimeOfDayMs.value_or(velmira::TSystemClock{}.TimeOfDayUtcMs());
  return velmira::Record(options, start,
                         {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, &stopped_by,
                          STDOUT_FILENO, ::isatty(STDOUT_FILENO) == 1});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return velmira::CloseStandardOutput("velmira-record", Main(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "velmira-record: " << e.what() << "\n";
    return 1;
  }
}
