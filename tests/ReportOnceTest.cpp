// SPDX-License-Identifier: MIT
// ReportOnceTest.cpp: each kind of failure said once, kinds told apart, and a cap on kinds.
#include <gtest/gtest.h>

#include <string>

#include "ReportOnce.h"

namespace velmira {
namespace {

TEST(ReportOnce, SaysEachKindTheFirstTimeOnlyAndTellsKindsApart) {
  TReportOnce once;
  EXPECT_TRUE(once.First("cannot set the title"));
  EXPECT_FALSE(once.First("cannot set the title"));
  EXPECT_FALSE(once.First(std::string{"cannot set the "} + "title")) << "by content, not address";
  EXPECT_TRUE(once.First("cannot show the window"));
  EXPECT_TRUE(once.First("cannot hide the window")) << "as long, and another kind";
  // Numbered kinds, as an X error's code and request: each pair its own.
  EXPECT_TRUE(once.First(std::uint64_t{3} << 8U | 72U));
  EXPECT_TRUE(once.First(std::uint64_t{72} << 8U | 3U));
  EXPECT_FALSE(once.First(std::uint64_t{3} << 8U | 72U));
}

TEST(ReportOnce, StopsSayingNewKindsOnceItsListIsFullAndNeverRepeatsOne) {
  TReportOnce once;
  for (std::uint64_t kind = 1; kind <= TReportOnce::kKinds; ++kind) {
    ASSERT_TRUE(once.First(kind)) << kind;
  }
  EXPECT_FALSE(once.First(TReportOnce::kKinds + 1)) << "a flood of new kinds is not said";
  EXPECT_FALSE(once.First(TReportOnce::kKinds + 1));
  for (std::uint64_t kind = 1; kind <= TReportOnce::kKinds; ++kind) {
    EXPECT_FALSE(once.First(kind)) << kind;
  }
}

}  // namespace
}  // namespace velmira
