// SPDX-License-Identifier: MIT
// ReportOnce.h: a failure that may recur every frame is said once for each kind: the first
// time, and never again. A kind is a number the caller makes from what tells the failures
// apart (an X error's code and request, say), or a text's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmira {

class TReportOnce {
 public:
  // The most kinds told apart; failures of kinds beyond them are not said at all, so that a
  // flood of new kinds cannot fill the user's terminal.
  static constexpr std::size_t kKinds = 32;

  // True the first time `kind` is seen (and there was room to remember it).
  bool First(std::uint64_t kind);
  bool First(std::string_view kind) { return First(KindOf(kind)); }

  // FNV-1a over the text.
  static constexpr std::uint64_t KindOf(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : text) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001B3ULL;
    }
    return hash;
  }

 private:
  std::array<std::uint64_t, kKinds> seen_{};
  std::size_t count_ = 0;
};

}  // namespace velmira
