// SPDX-License-Identifier: MIT
// RunTimeTest.cpp: the pseudo-random generator, truncation and the title formatter.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "RunTime.h"
#include "TestSupport.h"

namespace velmira {
namespace {

using test::FixedClock;

TEST(Random, ReseedsFromTheClockAndStepsTheLinearCongruence) {
  TRandom random;
  random.Randomize(FixedClock{43'200'000});  // noon
  EXPECT_EQ(random.RandSeed, 43'200'000U);
  // state = state * 134775813 + 1 mod 2^32; R(n) = (state * n) >> 32, worked out independently.
  EXPECT_EQ(random.Random(1024), 386);
  EXPECT_EQ(random.RandSeed, 1'620'567'553U);
  EXPECT_EQ(random.Random(768), 328);
  EXPECT_EQ(random.RandSeed, 1'838'678'534U);
  EXPECT_EQ(random.Random(1), 0);
}

TEST(Random, StaysBelowTheRangeAtTheTopOfTheState) {
  TRandom random;
  random.RandSeed = 0xFFFFFFFFU;
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t r = random.Random(1024);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1024);
  }
}

TEST(Trunc, CutsTowardZero) {
  EXPECT_EQ(Trunc(38.38), 38);
  EXPECT_EQ(Trunc(-0.7), 0);
  EXPECT_EQ(Trunc(-1.2), -1);
  EXPECT_EQ(Trunc(216.99), 216);
}

TEST(SystemClock, ReadsATimeOfDay) {
  EXPECT_LT(TSystemClock{}.TimeOfDayUtcMs(), kMsPerDay);
}

TEST(NumberFormat, WritesBothTitles) {
  TNumberFormat format;
  EXPECT_EQ(format.PointsTitle(4000, 2.1), "4000 renderized points (2.1 sec)");
  EXPECT_EQ(format.PointsTitle(100, 0.1), "100 renderized points (0.1 sec)");
  EXPECT_EQ(format.RateTitle(20.0, std::numbers::pi), "Velmira (20.0 fps) 3.1415926536");
  EXPECT_EQ(format.RateTitle(19.96, std::numbers::pi), "Velmira (20.0 fps) 3.1415926536");
  EXPECT_EQ(format.RateTitle(8.0 / 0.5, std::numbers::pi), "Velmira (16.0 fps) 3.1415926536");
}

// Each number as "%.1f" and "%.10f" give it: the exact binary value rounded, ties to even.
TEST(NumberFormat, RoundsTheExactValue) {
  struct Case {
    double Value;
    const char* OneDecimal;
    const char* TenDecimals;
  };
  const Case cases[] = {
      {0.25, "0.2", "0.2500000000"},           // a tie, to even
      {0.45, "0.5", "0.4500000000"},           // just above .45 in binary
      {0.35, "0.3", "0.3500000000"},           // just below
      {19.95, "19.9", "19.9500000000"},        // just below
      {9.96, "10.0", "9.9600000000"},          // a carry into a new digit
      {1.00000000005, "1.0", "1.0000000001"},  // just above the tie at the tenth decimal
      {2.5e-11, "0.0", "0.0000000000"},        // below half the last place
      {123456.75, "123456.8", "123456.7500000000"},
      {1e21, "1000000000000000000000.0", "1000000000000000000000.0000000000"},
  };
  TNumberFormat format;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.OneDecimal);
    EXPECT_EQ(format.PointsTitle(0, c.Value),
              std::string{"0 renderized points ("} + c.OneDecimal + " sec)");
    EXPECT_EQ(format.RateTitle(0.0, c.Value), std::string{"Velmira (0.0 fps) "} + c.TenDecimals);
  }
}

TEST(NumberFormat, UsesTheLocalesSeparatorAndNoGrouping) {
  TNumberFormat format{","};
  EXPECT_EQ(format.PointsTitle(123'456'700, 12'345.6), "123456700 renderized points (12345,6 sec)");
  EXPECT_EQ(format.RateTitle(20.0, std::numbers::pi), "Velmira (20,0 fps) 3,1415926536");
  // Some locales use a separator of more than one byte, such as U+066B.
  EXPECT_EQ(TNumberFormat{"\xd9\xab"}.RateTitle(2.5, 1.0),
            "Velmira (2\xd9\xab"
            "5 fps) 1\xd9\xab"
            "0000000000");
}

}  // namespace
}  // namespace velmira
