// SPDX-License-Identifier: MIT
// ScaleSettingTest.cpp: which values of VELMIRA_SCALE fix a factor, and the refusal of others.
#include <gtest/gtest.h>

#include "ScaleSetting.h"

namespace velmira {
namespace {

TEST(ScaleSetting, TakesAPlainWholeFactorAndRefusesAnythingElse) {
  struct TCase {
    const char* Value;
    std::optional<int> Scale;
    bool Refused;
  };
  for (const TCase c :
       {TCase{nullptr, std::nullopt, false}, TCase{"", std::nullopt, false}, TCase{"1", 1, false},
        TCase{"2", 2, false}, TCase{"16", 16, false}, TCase{"17", std::nullopt, true},
        TCase{"0", std::nullopt, true}, TCase{"02", std::nullopt, true},
        TCase{"-1", std::nullopt, true}, TCase{"2x", std::nullopt, true},
        TCase{" 2", std::nullopt, true}, TCase{"1.5", std::nullopt, true},
        TCase{"99999999999", std::nullopt, true}}) {
    const TScaleSetting read = ReadScaleSetting(c.Value);
    const std::string shown = c.Value != nullptr ? c.Value : "unset";
    EXPECT_EQ(read.Scale, c.Scale) << shown;
    EXPECT_EQ(!read.Refusal.empty(), c.Refused) << shown;
  }
  EXPECT_EQ(ReadScaleSetting("1.5").Refusal,
            "VELMIRA_SCALE is a whole number from 1 to 16, not '1.5'");
  // A control character in the value never reaches the terminal.
  EXPECT_EQ(ReadScaleSetting("2\n\x1b[31m").Refusal,
            "VELMIRA_SCALE is a whole number from 1 to 16, not '2'$'\\n\\033''[31m'");
}

}  // namespace
}  // namespace velmira
