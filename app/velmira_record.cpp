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

// No SA_RESTART: a write that blocks (on a full pipe) ends with EINTR, and the recording with it.
// SIGPIPE keeps the disposition it came with: by default a closed pipe ends the program quietly,
// as it does any filter; where it is ignored, the write's EPIPE is reported.
bool InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = Stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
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
  if (!InstallStopHandlers()) {
    std::perror("velmira-record: cannot handle SIGINT and SIGTERM");
    return 1;
  }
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
