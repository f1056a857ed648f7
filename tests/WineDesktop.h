// SPDX-License-Identifier: MIT
// WineDesktop.h: the test run's Windows desktop (tests/wine-env.sh), as the end-to-end tests of
// the Windows programs use it (and a second one of two monitors): its X display, running a
// program in it, and a registry value changed for one test and put back however the test ends.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace velmira::test {

inline const std::string kWineEnv = VELMIRA_WINE_ENV;
inline const std::string kWineDir = VELMIRA_WINE_DIR;
// A desktop of two monitors side by side: 1280 × 1024, and 1024 × 768 right of it.
inline const std::string kWineTwoMonitorsDir = VELMIRA_WINE_TWO_MONITORS_DIR;

// ":N", or "" when the desktop in `dir` was not started.
inline std::string WineDisplay(const std::string& dir = kWineDir) {
  std::ifstream in{dir + "/display"};
  std::string number;
  std::getline(in, number);
  return number.empty() ? "" : ":" + number;
}

// Runs a Windows program on the desktop and waits for it.
inline ProgramResult RunInWine(std::vector<std::string> args, const std::string& stdout_path = "") {
  args.insert(args.begin(), {"run", kWineDir});
  return RunProgram(kWineEnv, args, stdout_path);
}

// What a value of the desktop's registry holds, as `reg query` prints it ("245 245 245", "0xc0"),
// or "" without one.
inline std::string RegistryValue(const std::string& key, const std::string& name) {
  const auto result = RunInWine({"reg", "query", key, "/v", name});
  const auto line = result.Out.find("    " + name + "    ");
  if (line == std::string::npos) return "";
  const auto type = result.Out.find("REG_", line);
  if (type == std::string::npos) return "";
  const auto gap = result.Out.find(' ', type);
  const auto begin = gap == std::string::npos ? gap : result.Out.find_first_not_of(' ', gap);
  if (begin == std::string::npos) return "";
  const auto end = result.Out.find_first_of("\r\n", begin);
  return result.Out.substr(begin, end - begin);
}

// Sets a value of the registry (a string, or of `type`: "REG_DWORD"), as a user may in the
// Control Panel, for as long as the object lives: what it held before (or its absence) comes
// back when the test ends, whether it passed or an assertion left it early, so the next test
// sees the desktop as it was.
class RegistryChange {
 public:
  RegistryChange(std::string key, std::string name, const std::string& value,
                 std::string type = "REG_SZ")
      : key_(std::move(key)),
        name_(std::move(name)),
        type_(std::move(type)),
        before_(RegistryValue(key_, name_)) {
    set_ =
        RunInWine({"reg", "add", key_, "/v", name_, "/t", type_, "/d", value, "/f"}).ExitCode == 0;
  }
  ~RegistryChange() {
    if (before_.empty()) {
      RunInWine({"reg", "delete", key_, "/v", name_, "/f"});
    } else {
      RunInWine({"reg", "add", key_, "/v", name_, "/t", type_, "/d", before_, "/f"});
    }
  }
  RegistryChange(const RegistryChange&) = delete;
  RegistryChange& operator=(const RegistryChange&) = delete;
  RegistryChange(RegistryChange&&) = delete;
  RegistryChange& operator=(RegistryChange&&) = delete;

  bool Set() const { return set_; }

 private:
  std::string key_;
  std::string name_;
  std::string type_;
  std::string before_;
  bool set_ = false;
};

}  // namespace velmira::test
