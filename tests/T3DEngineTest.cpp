// SPDX-License-Identifier: MIT
// T3DEngineTest.cpp: the star maths on the values the frame step feeds it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "T3DEngine.h"

namespace velmira {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Log2OnePlus, IsExactAtPowersOfTwoAndAccurateFarFromZero) {
  EXPECT_EQ(Log2OnePlus(0), 0.0);
  EXPECT_DOUBLE_EQ(Log2OnePlus(1), 1.0);
  EXPECT_DOUBLE_EQ(Log2OnePlus(3), 2.0);
  EXPECT_NEAR(Log2OnePlus(99), 6.643856189774724, 1e-14);
  // Near zero log2(1 + x) is x / ln 2; a naive log2(1 + x) loses every digit here.
  EXPECT_NEAR(Log2OnePlus(1e-17) / (1e-17 / std::numbers::ln2), 1.0, 1e-15);
  EXPECT_NEAR(Log2OnePlus(-0.5), -1.0, 1e-15);
}

TEST(DepthFade, FallsFromNearOneToJustBelowZeroOverTheStore) {
  struct Case {
    int index;
    double fade;
  };
  for (const Case c : {Case{1, 0.8494850}, Case{9, 0.5}, Case{10, 0.4793037}, Case{99, 0.0},
                       Case{100, -0.0021607}}) {
    EXPECT_NEAR(DepthFade(Log2OnePlus(c.index), 99), c.fade, 5e-8) << "index " << c.index;
  }
}

TEST(Approach, MovesTheFactorsFractionFromTheCentre) {
  EXPECT_EQ(Approach(10, 255, 0), 255);
  EXPECT_EQ(Approach(10, 255, 1), 10);
  EXPECT_EQ(Approach(300, 255, -0.5), 232.5);
  EXPECT_EQ(Approach(0, 255, 0.5), 127.5);
}

// The product is rounded before the difference on every processor: one fused into a single
// rounding (a multiply-add instruction) or kept to 64 bits (the x87 unit) gives the last bits
// of another value, and stars that land a pixel away from x86-64's.
TEST(Approach, RoundsTheProductBeforeTheDifference) {
  RoundToDoubles();  // as the form does
  EXPECT_EQ(Approach(-0x1.09335d7ac5aeap+8, 255, 0x1.03ce9dcdbd9d7p-1), -0x1.1efd192018ec0p+3);
  EXPECT_EQ(Approach(-0x1.7f20db288aa94p+7, 255, 0x1.29c77f248e9cdp-1), -0x1.2e31e5f3c4580p+2);
  EXPECT_EQ(Approach(-0x1.c16e139e19e70p+4, 255, 0x1.32f61e9fcc712p-2), 0x1.54473e777f81ep+7);
}

struct Turn {
  const char* name;
  double x, y, angle;
  double nx, ny;
};
void PrintTo(const Turn& c, std::ostream* os) {
  *os << c.name;
}

class RotateAroundTest : public ::testing::TestWithParam<Turn> {};

TEST_P(RotateAroundTest, TurnsAboutTheCentre) {
  const Turn t = GetParam();
  double nx = 0;
  double ny = 0;
  RotateAround(t.x, t.y, t.angle, 255, 191, nx, ny);
  EXPECT_NEAR(nx, t.nx, 1e-9);
  EXPECT_NEAR(ny, t.ny, 1e-9);
  EXPECT_NEAR(std::hypot(nx - 255, ny - 191), std::hypot(t.x - 255, t.y - 191), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Points, RotateAroundTest,
    ::testing::Values(
        Turn{"RightUnturned", 300, 150, 0, 300, 150}, Turn{"LeftUnturned", 100, 250, 0, 100, 250},
        Turn{"RightQuarterClockwise", 355, 191, kPi / 2, 255, 291},
        // The reflection reverses the sense on the left, so the same angle turns it back.
        Turn{"LeftQuarterTurnsTheOtherWay", 155, 191, kPi / 2, 255, 291},
        Turn{"LeftNegatedAngleTurnsClockwise", 155, 191, -kPi / 2, 255, 91},
        // Straight below the centre is not on the left, so it turns by +angle.
        Turn{"BelowQuarterClockwise", 255, 291, kPi / 2, 155, 191},
        Turn{"AboveQuarterClockwise", 255, 91, kPi / 2, 355, 191},
        Turn{"RightHalfTurn", 355, 241, kPi, 155, 141},
        Turn{"RightFullTurn", 300, 100, 2 * kPi, 300, 100}),
    [](const auto& tp) { return tp.param.name; });

}  // namespace
}  // namespace velmira
