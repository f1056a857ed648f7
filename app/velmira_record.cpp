// SPDX-License-Identifier: MIT
// velmira_record.cpp: records the star field to a GIF or to PNG frames, without a window.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "QuitSignals.h"
#include "RecordOptions.h"
#include "Recorder.h"
#include "RunTime.h"
#include "StandardDescriptors.h"
#include "StandardOutput.h"

namespace {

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
  // From here on SIGINT and SIGTERM wait, blocked, for the recorder to look at them: between
  // frames, in every wait for room to write, and before an output is given its name. SIGPIPE
  // keeps the disposition it came with: by default a closed pipe ends the program quietly, as it
  // does any filter; where it is ignored, the write's EPIPE is reported.
  velmira::TQuitSignals::InstallBlocked(velmira::TSignalEnding::Raise);
  const std::uint32_t start =
      options.StartTimeOfDayMs.value_or(velmira::TSystemClock{}.TimeOfDayUtcMs());
  return velmira::Record(options, start,
                         {STDERR_FILENO, ::isatty(STDERR_FILENO) == 1, true, STDOUT_FILENO,
                          ::isatty(STDOUT_FILENO) == 1});
}

}  // namespace

int main(int argc, char** argv) {
  velmira::OpenClosedStandardDescriptors();
  return velmira::CloseStandardOutput("velmira-record", Main(argc, argv));
}
