// SPDX-License-Identifier: MIT
// OffscreenApplicationTest.cpp: the form run on simulated time: timer schedule, re-seeding
// from the simulated clock, the title over time and mouse capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Environment.h"
#include "OffscreenApplication.h"

namespace velmira {
namespace {

using test::SetVariable;

TEST(OffscreenApplication, FiresBothTimersOnTheirSchedule) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.RunUntil(1000);
  EXPECT_EQ(form.PointCount, 20 * 100);
  EXPECT_EQ(form.TickCount, 11);
  app.RunUntil(1049);
  EXPECT_EQ(form.PointCount, 20 * 100);
  app.RunUntilNextTick(form.RenderTimer);
  EXPECT_EQ(app.Clock().Ms(), 1050U);
  form.RenderTimer.Enabled = false;
  app.RunUntil(2000);
  EXPECT_EQ(form.PointCount, 21 * 100);
  EXPECT_EQ(form.TickCount, 21);
}

// A handler that turns every timer off on the way leaves the run at the time the tick was due,
// with nothing ticked there; a timer that cannot tick is not waited for at all.
TEST(OffscreenApplication, ATickWaitedForEndsAtItsTimeWhenAHandlerDisablesTheTimers) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  form.RenderTimer.OnTimer = [&form] {
    form.RenderTimer.Enabled = false;
    form.SetTickTimer.Enabled = false;
  };
  app.RunUntilNextTick(form.SetTickTimer);  // the frame timer falls due first, at 50 ms
  EXPECT_EQ(app.Clock().Ms(), 100U);
  EXPECT_EQ(form.TickCount, 1);
  app.RunUntilNextTick(form.RenderTimer);
  EXPECT_EQ(app.Clock().Ms(), 100U);
  form.RenderTimer.Enabled = true;
  form.RenderTimer.Interval = 0;
  app.RunUntilNextTick(form.RenderTimer);
  EXPECT_EQ(app.Clock().Ms(), 100U);
}

// The live shell's hook that makes frames late busies the loop's clock: a simulated one, which
// nothing moves on while a frame runs, takes no part in it, or it would never end.
TEST(OffscreenApplication, RunsOnTimeWhateverTheFrameDelayHookSays) {
  SetVariable("VELMIRA_TEST_FRAME_DELAY_MS", "60");
  TOffscreenApplication app{0};
  SetVariable("VELMIRA_TEST_FRAME_DELAY_MS", nullptr);
  TMainForm& form = app.CreateMainForm();
  app.RunUntil(1000);
  EXPECT_EQ(form.PointCount, 20 * 100);
  EXPECT_EQ(app.Clock().Ms(), 1000U);
}

// What a window would show, from the live loop: the whole window first, then each frame's
// changed pixels, and a title whenever it changes.
TEST(OffscreenApplication, ShowsTheScreenWhatTheLoopPresents) {
  struct Screen final : TLiveView {
    TOutcome ShowCaption(const std::string& caption) override {
      captions.push_back(caption);
      return TOutcome::Ok();
    }
    TOutcome Present(const TForm& /*form*/, const TFrameDamage& damage) override {
      wholes += damage.Everything() ? 1 : 0;
      ++presents;
      return TOutcome::Ok();
    }
    std::vector<std::string> captions;
    int presents = 0;
    int wholes = 0;
  } screen;
  TOffscreenApplication app{0};
  app.SetScreen(&screen);
  TMainForm& form = app.CreateMainForm();
  app.RunUntil(1000);
  EXPECT_EQ(form.PointCount, 20 * 100);
  EXPECT_EQ(screen.presents, 1 + 20);
  EXPECT_EQ(screen.wholes, 1 + 1) << "the window when shown, and the first frame's clear";
  ASSERT_FALSE(screen.captions.empty());
  EXPECT_EQ(screen.captions.front(), "MainForm");
  EXPECT_EQ(screen.captions.back(), form.Caption());
}

TEST(OffscreenApplication, ShowsTheFirstRateTitleOnceTickCountReachesFive) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  app.RunUntil(449);
  EXPECT_EQ(form.Caption(), "MainForm");
  // 9 frames over 5 ticks counted; at 400 ms the frame came before the tick.
  app.RunUntil(450);
  EXPECT_EQ(form.Caption(), "Velmira (18.0 fps) 3.1415926536");
  app.RunUntil(60'000);
  EXPECT_EQ(form.Caption(), "Velmira (20.0 fps) 3.1415926536");
}

TEST(OffscreenApplication, EachFrameReseedsFromTheSimulatedTimeOfDayAcrossMidnight) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  const std::uint32_t start = kMsPerDay - 100;  // 23:59:59.900
  app.Clock().SetTimeOfDayAt(form.RenderTimer.Interval, start);
  for (std::uint32_t k = 1; k <= 4; ++k) {
    app.RunUntilNextTick(form.RenderTimer);
    TRandom expected;
    expected.RandSeed = (start + (k - 1) * 50) % kMsPerDay;
    EXPECT_EQ(form.Stars.back().X, expected.Random(1024) - 256.0) << "frame " << k;
    EXPECT_EQ(form.Stars.back().Y, expected.Random(768) - 192.0) << "frame " << k;
  }
}

TEST(OffscreenApplication, CapturesTheMouseForTheSurfaceItWasPressedOn) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  form.MouseDown(TMouseButton::mbLeft, 4, 4);  // the grey margin
  EXPECT_FALSE(form.ShowPointCount);
  form.MouseUp(TMouseButton::mbLeft, 4, 4);

  form.MouseDown(TMouseButton::mbRight, 100, 100);
  EXPECT_FALSE(form.ShowPointCount);
  form.MouseUp(TMouseButton::mbRight, 100, 100);

  form.MouseDown(TMouseButton::mbLeft, 100, 100);
  EXPECT_TRUE(form.ShowPointCount);
  app.RunUntilNextTick(form.RenderTimer);
  EXPECT_EQ(form.Caption(), "100 renderized points (0.1 sec)");
  form.MouseUp(TMouseButton::mbLeft, 900, -50);  // released off the window
  EXPECT_FALSE(form.ShowPointCount);

  form.MouseDown(TMouseButton::mbLeft, 100, 100);
  form.MouseDown(TMouseButton::mbRight, 700, 700);
  form.MouseUp(TMouseButton::mbRight, 700, 700);  // any release ends it
  EXPECT_FALSE(form.ShowPointCount);
}

// A capture the window system takes away (another window grabs the mouse) is a release, so
// the points title cannot stick; afterwards the buttons start afresh.
TEST(OffscreenApplication, TreatsALostCaptureAsAReleaseOfEveryButton) {
  TOffscreenApplication app{0};
  TMainForm& form = app.CreateMainForm();
  form.MouseDown(TMouseButton::mbLeft, 100, 100);
  ASSERT_TRUE(form.ShowPointCount);
  form.MouseCaptureLost(600, 600);
  EXPECT_FALSE(form.ShowPointCount);
  form.MouseUp(TMouseButton::mbLeft, 100, 100);  // the late release changes nothing
  form.MouseDown(TMouseButton::mbRight, 4, 4);   // on the margin: captures nothing
  form.MouseDown(TMouseButton::mbLeft, 100, 100);
  EXPECT_FALSE(form.ShowPointCount);
  form.MouseCaptureLost(0, 0);
  form.MouseDown(TMouseButton::mbLeft, 100, 100);
  EXPECT_TRUE(form.ShowPointCount);
}

}  // namespace
}  // namespace velmira
