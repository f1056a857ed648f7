// SPDX-License-Identifier: MIT
// CommandArguments.cpp: each argument narrowed once; the views made after, so none moves.
#include "CommandArguments.h"

#include "Utf16.h"

namespace velmira {

TCommandArguments::TCommandArguments(int argc, const wchar_t* const* argv) {
  for (int i = 1; i < argc; ++i) utf8_.push_back(Narrow(argv[i]));
  views_.assign(utf8_.begin(), utf8_.end());
}

}  // namespace velmira
