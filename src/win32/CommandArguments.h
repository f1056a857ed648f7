// SPDX-License-Identifier: MIT
// CommandArguments.h: a Windows program's arguments, as wmain gets them in UTF-16, in the UTF-8
// every parser of ours reads.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

class TCommandArguments {
 public:
  // `argv` as wmain gets it; the program's name (argv[0]) is left out.
  TCommandArguments(int argc, const wchar_t* const* argv);
  TCommandArguments(const TCommandArguments&) = delete;
  TCommandArguments& operator=(const TCommandArguments&) = delete;
  TCommandArguments(TCommandArguments&&) = delete;
  TCommandArguments& operator=(TCommandArguments&&) = delete;
  ~TCommandArguments() = default;

  // Valid while this object lives. An unpaired surrogate reads as U+FFFD.
  std::span<const std::string_view> Views() const { return views_; }

 private:
  std::vector<std::string> utf8_;
  std::vector<std::string_view> views_;
};

}  // namespace velmira
