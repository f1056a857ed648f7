// SPDX-License-Identifier: MIT
// MainFormTest.cpp: the window's state, the frame step on hand-worked pictures and the title.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "MainForm_unit.h"
#include "TestSupport.h"

namespace velmira {
namespace {

constexpr TStarPoint kCentre{255, 191};

class MainFormTest : public ::testing::Test {
 protected:
  test::FixedClock clock_{43'200'000};
  TRunTime run_time_{clock_, TRandom{}, TNumberFormat{}};
  TMainForm form_{run_time_};

  const TBitmap& Surface() const { return *form_.RenderAreaImage.Picture(); }
  std::uint32_t GreyAt(int x, int y) const {
    const TColor c = Surface().Pixel(x, y);
    EXPECT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c))
        << "not grey at " << x << "," << y;
    return GreenOf(c);
  }
  int CountGrey(std::uint32_t level) const {
    int n = 0;
    for (const TColor c : Surface().Pixels()) n += c == Grey(level) ? 1 : 0;
    return n;
  }
  // The next frame ages the store, so this is the star it draws as star `number` (1 to 99).
  void PlaceForNextFrame(int number, TStarPoint star) {
    form_.Stars[static_cast<std::size_t>(number)] = star;
  }
  // Draws one frame with the field turned by `angle`.
  void FrameAt(double angle) {
    form_.Angle = angle;
    form_.RenderFrame();
  }
};

TEST_F(MainFormTest, StartsFromItsDefinitionWithZeroedState) {
  EXPECT_EQ(form_.PointCount, 0);
  EXPECT_EQ(form_.TickCount, 1);
  EXPECT_EQ(form_.Phase, 0.0);
  EXPECT_EQ(form_.Angle, 0.0);
  EXPECT_FALSE(form_.ShowPointCount);
  for (const TStarPoint& s : form_.Stars) EXPECT_TRUE(s.X == 0 && s.Y == 0);
  EXPECT_EQ(form_.Caption(), "MainForm");
  EXPECT_FALSE(form_.RenderAreaImage.HasPicture());

  EXPECT_EQ(form_.ClientWidth, 529);
  EXPECT_EQ(form_.ClientHeight, 401);
  EXPECT_EQ(form_.BorderStyle, TBorderStyle::bsSingle);
  EXPECT_FALSE(form_.Maximisable);
  EXPECT_TRUE(form_.Minimisable);
  const TImage& image = form_.RenderAreaImage;
  EXPECT_TRUE(image.Left == 8 && image.Top == 8 && image.Width == 512 && image.Height == 384);
  EXPECT_TRUE(form_.RenderTimer.Enabled && form_.RenderTimer.Interval == 50);
  EXPECT_TRUE(form_.SetTickTimer.Enabled && form_.SetTickTimer.Interval == 100);
}

TEST_F(MainFormTest, FirstFrameDrawsTheUnbornStarsAsALineTowardTheTopLeft) {
  form_.RenderTimerTimer();
  ASSERT_TRUE(form_.RenderAreaImage.HasPicture());
  EXPECT_EQ(GreyAt(38, 28), 216U);   // star 1: 255 - 255 × 0.849485, 191 - 191 × 0.849485
  EXPECT_EQ(GreyAt(60, 45), 194U);   // star 2
  EXPECT_EQ(GreyAt(127, 95), 127U);  // star 9, half way
  EXPECT_EQ(GreyAt(132, 99), 122U);  // star 10
  EXPECT_EQ(GreyAt(255, 191), 0U);   // star 99, on the centre, black
  int lit = 0;
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      if (Surface().Pixel(x, y) == clBlack) continue;
      ++lit;
      EXPECT_TRUE(x >= 38 && x <= 255 && std::abs(y - (191 - (255 - x) * 191 / 255)) <= 1)
          << "off the line at " << x << "," << y;
    }
  }
  EXPECT_GT(lit, 80);  // stars 1 to 97 are lit, a few share a pixel near the centre
}

TEST_F(MainFormTest, NewStarIsBlackForThreeFramesAndGreyOneInItsFourth) {
  form_.RenderFrame();
  form_.Stars.back() = {767, 575};  // as if born at the bottom-right corner of the field
  EXPECT_EQ(form_.Stars.back().X, 767);
  FrameAt(0);  // star 99: exactly on the centre, black
  EXPECT_EQ(GreyAt(255, 191), 0U);
  FrameAt(0);  // star 98: (256.1, 191.8), still black
  EXPECT_EQ(GreyAt(256, 191), 0U);
  EXPECT_EQ(GreyAt(257, 192), 0U);
  FrameAt(0);  // star 97: (257.2, 192.7), grey 1
  EXPECT_EQ(GreyAt(257, 192), 1U);
  EXPECT_EQ(CountGrey(1), 2);  // it and the unborn star 96, near the centre
}

struct PlacedStar {
  const char* name;
  TStarPoint star;
  double angle;
  int x, y;  // where star 1 lands, or -1 for nowhere on the surface
};
void PrintTo(const PlacedStar& c, std::ostream* os) {
  *os << c.name;
}

class StarPlacementTest : public MainFormTest, public ::testing::WithParamInterface<PlacedStar> {};

TEST_P(StarPlacementTest, LandsOnItsPixelWithGrey216) {
  const PlacedStar p = GetParam();
  PlaceForNextFrame(1, p.star);
  FrameAt(p.angle);
  if (p.x < 0) {
    EXPECT_EQ(CountGrey(216), 0);
  } else {
    EXPECT_EQ(GreyAt(p.x, p.y), 216U);
    EXPECT_EQ(CountGrey(216), 1);
  }
}

constexpr double kQuarter = std::numbers::pi / 2;

INSTANTIATE_TEST_SUITE_P(
    Stars, StarPlacementTest,
    ::testing::Values(PlacedStar{"RightUnturned", {355, 191}, 0, 339, 191},
                      // Every star turns clockwise, whichever side of the centre it is on.
                      PlacedStar{"RightQuarter", {355, 191}, kQuarter, 255, 275},
                      PlacedStar{"LeftQuarter", {155, 191}, kQuarter, 255, 106},
                      PlacedStar{"AboveQuarter", {255, 91}, kQuarter, 339, 191},
                      PlacedStar{"BelowQuarter", {255, 291}, kQuarter, 170, 191},
                      // Projected values between -1 and 0 truncate onto the first column or row.
                      PlacedStar{"FirstColumn", {-46, 191}, 0, 0, 191},
                      PlacedStar{"LeftOfTheSurface", {-47, 191}, 0, -1, -1},
                      PlacedStar{"FirstRow", {255, -35}, 0, 255, 0},
                      PlacedStar{"AboveTheSurface", {255, -36}, 0, -1, -1},
                      PlacedStar{"RightOfTheSurface", {767, 191}, 0, -1, -1},
                      PlacedStar{"BelowTheSurface", {255, 575}, 0, -1, -1},
                      // A star on the centre is never turned, so no 0/0 sends it elsewhere: it
                      // lands on the centre, where star 99 always paints black after it.
                      PlacedStar{"OnTheCentre", kCentre, 1.0, -1, -1}),
    [](const auto& tp) { return tp.param.name; });

TEST_F(MainFormTest, LaterStarWinsASharedPixelEvenWhenItDrawsBlack) {
  PlaceForNextFrame(9, {0, 0});  // half way to the corner: (127, 95), grey 127
  FrameAt(0);
  EXPECT_EQ(GreyAt(127, 95), 127U);
  // Star 50 at the point that projects to the same pixel as star 9 does, drawn later.
  form_.Stars = {};
  const double f50 = 1.0 - std::log(51.0) / std::log(100.0);
  PlaceForNextFrame(9, {0, 0});
  PlaceForNextFrame(50, {std::round(255 - 127.7 / f50), std::round(191 - 95.7 / f50)});
  FrameAt(0);
  EXPECT_EQ(GreyAt(127, 95), 37U);
  // Stars 98 and 99 land on the centre in black, over star 9 there.
  PlaceForNextFrame(9, kCentre);
  FrameAt(0);
  EXPECT_EQ(GreyAt(255, 191), 0U);
}

TEST_F(MainFormTest, PhaseTurnsOnceEvery200FramesAndWrapsSeamlessly) {
  std::vector<int> wraps;
  for (int frame = 1; frame <= 600; ++frame) {
    const double before = form_.Phase;
    form_.RenderFrame();
    if (form_.Phase < before) wraps.push_back(frame);
    ASSERT_EQ(form_.Angle, form_.Phase * std::numbers::pi);
    ASSERT_GE(form_.Phase, -2.0);
    ASSERT_LT(form_.Phase, 2.0);
  }
  EXPECT_EQ(wraps, (std::vector<int>{200, 600}));
  EXPECT_EQ(form_.PointCount, 600 * 100);
}

struct ReadOut {
  const char* name;
  std::int64_t points_before;
  std::int64_t ticks;
  bool held;
  const char* title;
};
void PrintTo(const ReadOut& c, std::ostream* os) {
  *os << c.name;
}

class ReadOutTest : public MainFormTest, public ::testing::WithParamInterface<ReadOut> {};

TEST_P(ReadOutTest, ChoosesAndFormatsTheTitle) {
  const ReadOut r = GetParam();
  form_.PointCount = r.points_before;
  form_.TickCount = r.ticks;
  form_.ShowPointCount = r.held;
  form_.RenderFrame();
  EXPECT_EQ(form_.Caption(), r.title);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, ReadOutTest,
    ::testing::Values(
        ReadOut{"PointsAfter40Frames", 3900, 21, true, "4000 renderized points (2.1 sec)"},
        ReadOut{"PointsOnTheFirstFrame", 0, 1, true, "100 renderized points (0.1 sec)"},
        ReadOut{"PointsEvenOnAMultipleOfFive", 1900, 10, true, "2000 renderized points (1.0 sec)"},
        ReadOut{"RateOnAMultipleOfFive", 1900, 10, false, "Velmira (20.0 fps) 3.1415926536"},
        ReadOut{"RateBelowTarget", 1500, 10, false, "Velmira (16.0 fps) 3.1415926536"},
        ReadOut{"NoRateOffAMultipleOfFive", 1900, 11, false, "MainForm"}),
    [](const auto& tp) { return tp.param.name; });

TEST_F(MainFormTest, MouseButtonsSwitchThePointsTitle) {
  form_.RenderAreaImageMouseDown(TMouseButton::mbRight, 10, 10);
  form_.RenderAreaImageMouseDown(TMouseButton::mbMiddle, 10, 10);
  EXPECT_FALSE(form_.ShowPointCount);
  form_.RenderAreaImageMouseDown(TMouseButton::mbLeft, 10, 10);
  EXPECT_TRUE(form_.ShowPointCount);
  form_.RenderAreaImageMouseUp(TMouseButton::mbRight, 10, 10);  // any release ends it
  EXPECT_FALSE(form_.ShowPointCount);

  form_.TickCount = 10;
  form_.ShowPointCount = true;
  form_.RenderFrame();
  EXPECT_EQ(form_.Caption(), "100 renderized points (1.0 sec)");
  form_.ShowPointCount = false;
  form_.TickCount = 11;
  form_.RenderFrame();  // the points title stands until the next multiple of five
  EXPECT_EQ(form_.Caption(), "100 renderized points (1.0 sec)");
  form_.TickCount = 15;
  form_.RenderFrame();
  EXPECT_EQ(form_.Caption(), "Velmira (2.0 fps) 3.1415926536");
}

TEST_F(MainFormTest, TickTimerCountsTicks) {
  form_.SetTickTimer.Tick();
  form_.SetTickTimer.Tick();
  EXPECT_EQ(form_.TickCount, 3);
  form_.SetTickTimer.Enabled = false;
  form_.SetTickTimer.Tick();
  EXPECT_EQ(form_.TickCount, 3);
}

// Every pixel of long runs of frames, folded into one number that was worked out on Linux, where
// the recorder's frames are checked against an independent computation of the field: a
// platform whose mathematics library rounds one result differently draws a star elsewhere.
TEST(MainFormFrames, AreTheSameOnEveryPlatform) {
  struct Run {
    std::uint32_t start_ms;
    std::uint64_t digest;
  };
  for (const Run run : {Run{0, 0xcaee92bbc4e9632a}, Run{56'527'123, 0xc9de5c60b786f601},
                        Run{86'370'000, 0x5b76a089d2535b2d}}) {
    test::FixedClock clock{run.start_ms};
    TRunTime run_time{clock, TRandom{}, TNumberFormat{}};
    TMainForm form{run_time};
    std::uint64_t digest = 0xcbf29ce484222325;  // FNV-1a over each frame's changed pixels
    auto fold = [&digest](std::uint64_t value) { digest = (digest ^ value) * 0x100000001b3; };
    for (int frame = 0; frame < 3000; ++frame) {
      form.RenderFrame();
      TBitmap& surface = *form.RenderAreaImage.Picture();
      if (surface.WhollyDamaged()) {
        for (const TColor c : surface.Pixels()) fold(c);
      }
      for (const TPixelPos p : surface.DamagedPixels()) {
        fold(static_cast<std::uint64_t>(p.X) << 40U | static_cast<std::uint64_t>(p.Y) << 24U |
             surface.Pixel(p.X, p.Y));
      }
      surface.ClearDamage();
      clock.Ms = (clock.Ms + 50) % kMsPerDay;
    }
    EXPECT_EQ(digest, run.digest) << "from " << run.start_ms << " ms: 0x" << std::hex << digest;
  }
}

}  // namespace
}  // namespace velmira
