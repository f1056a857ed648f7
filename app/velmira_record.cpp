// velmira_record.cpp: records the star field to a GIF or to PNG frames, without a window.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "RecordOptions.h"
#include "Recorder.h"
#include "RunTime.h"

namespace {
std::atomic<bool> interrupted{false};
extern "C" void Interrupt(int /*signal*/) {
  interrupted = true;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const velmira::TParsedRecordArgs parsed = velmira::ParseRecordArgs(args);
  if (std::holds_alternative<velmira::TUsageRequest>(parsed)) {
    std::cout << velmira::kRecordUsage;
    return 0;
  }
  if (const auto* error = std::get_if<velmira::TUsageError>(&parsed)) {
    std::cerr << "velmira-record: " << error->Message << " (try --help)\n";
    return 2;
  }
  const auto& options = std::get<velmira::TRecordOptions>(parsed);
  std::signal(SIGINT, Interrupt);
  std::signal(SIGTERM, Interrupt);
  const std::uint32_t start =
      options.StartTimeOfDayMs.value_or(velmira::TSystemClock{}.TimeOfDayUtcMs());
  return velmira::Record(options, start,
                         {std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, &interrupted});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "velmira-record: " << e.what() << "\n";
    return 1;
  }
}
