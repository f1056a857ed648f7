// SPDX-License-Identifier: MIT
// ReportOnce.cpp: a short list of the kinds already said.
#include "ReportOnce.h"

#include <algorithm>

namespace velmira {

bool TReportOnce::First(std::uint64_t kind) {
  auto* const end = seen_.begin() + static_cast<std::ptrdiff_t>(count_);
  if (std::find(seen_.begin(), end, kind) != end) return false;
  if (count_ == seen_.size()) return false;
  seen_[count_++] = kind;
  return true;
}

}  // namespace velmira
