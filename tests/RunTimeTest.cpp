// SPDX-License-Identifier: MIT
// RunTimeTest.cpp: the pseudo-random generator, truncation and the title formatter.
#include <gtest/gtest.h>

#include <numbers>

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
