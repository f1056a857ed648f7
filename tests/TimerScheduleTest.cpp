// SPDX-License-Identifier: MIT
// TimerScheduleTest.cpp: absolute deadlines, ties, disabled timers and dropped ticks.
#include <gtest/gtest.h>

#include "TimerSchedule.h"

namespace velmira {
namespace {

// Milliseconds from the clock's epoch.
TClockTime At(int ms) {
  return TClockTime{} + std::chrono::milliseconds{ms};
}

class TimerScheduleTest : public ::testing::Test {
 protected:
  TForm form_;
  TTimer fast_{form_};
  TTimer slow_{form_};
  TTimerSchedule schedule_;

  void SetUp() override {
    fast_.Interval = 50;
    slow_.Interval = 100;
    schedule_.Start(form_.Timers(), At(1000));
  }
};

TEST_F(TimerScheduleTest, KeepsAbsoluteDeadlinesWhateverTheHandlersTake) {
  EXPECT_EQ(schedule_.Next()->At, At(1050));
  schedule_.Delivered(&fast_, At(1050));
  EXPECT_EQ(schedule_.Next()->At, At(1100));
  EXPECT_EQ(schedule_.Next()->Timer, &fast_);  // a tie goes to the timer created first
  schedule_.Delivered(&fast_, At(1104));       // 4 ms late: the next deadline does not move
  EXPECT_EQ(schedule_.Next()->Timer, &slow_);
  schedule_.Delivered(&slow_, At(1104));
  EXPECT_EQ(schedule_.Next()->At, At(1150));
}

TEST_F(TimerScheduleTest, DropsTicksOverrunByASlowHandler) {
  schedule_.Delivered(&fast_, At(1230));  // 180 ms late: 100, 150 and 200 ms are dropped
  slow_.Enabled = false;
  EXPECT_EQ(schedule_.Next()->At, At(1250));
  fast_.Enabled = false;
  EXPECT_FALSE(schedule_.Next());
}

TEST_F(TimerScheduleTest, HandsALiveLoopEachDueTimerOnceAndTellsItWhenToWake) {
  EXPECT_EQ(schedule_.WakeAt(std::nullopt), At(1050));
  EXPECT_EQ(schedule_.WakeAt(At(1020)), At(1020)) << "a limit that comes first";
  EXPECT_EQ(schedule_.TakeDue(At(1049)), nullptr);
  EXPECT_EQ(schedule_.DueAt(fast_), At(1050));
  // Woken late, at 1130: each timer once, the fast one first, and then nothing until 1150.
  EXPECT_EQ(schedule_.TakeDue(At(1130)), &fast_);
  EXPECT_EQ(schedule_.TakeDue(At(1130)), &slow_);
  EXPECT_EQ(schedule_.TakeDue(At(1130)), nullptr);
  EXPECT_EQ(schedule_.WakeAt(At(2000)), At(1150));
  fast_.Enabled = false;
  slow_.Enabled = false;
  EXPECT_EQ(schedule_.WakeAt(std::nullopt), std::nullopt) << "only events can wake it";
  EXPECT_EQ(schedule_.WakeAt(At(2000)), At(2000));
  EXPECT_EQ(schedule_.TakeDue(At(5000)), nullptr);
}

// Where each timer stands against `now`: due from its deadline on, to the nanosecond, and never
// while it cannot tick.
TEST_F(TimerScheduleTest, ATimerIsDueFromItsDeadlineExactlyAndNeverWhileItCannotTick) {
  struct Case {
    const char* Name = nullptr;
    TClockTime Now;
    bool Enabled = false;
    unsigned Interval = 0;
    bool Due = false;
  };
  for (const Case& c : {
           Case{"a nanosecond before the deadline", At(1050) - std::chrono::nanoseconds{1}, true,
                50, false},
           Case{"the deadline exactly now", At(1050), true, 50, true},
           Case{"after the deadline", At(1051), true, 50, true},
           Case{"disabled, long after", At(9000), false, 50, false},
           Case{"enabled with an interval of 0", At(9000), true, 0, false},
       }) {
    TForm form;
    TTimer timer{form};
    timer.Interval = 50;
    TTimerSchedule schedule;
    schedule.Start(form.Timers(), At(1000));
    timer.Enabled = c.Enabled;
    timer.Interval = c.Interval;
    EXPECT_EQ(schedule.TakeDue(c.Now) == &timer, c.Due) << c.Name;
    EXPECT_EQ(schedule.DueAt(timer).has_value(), c.Enabled && c.Interval != 0) << c.Name;
    if (c.Interval == 0) {
      EXPECT_EQ(schedule.WakeAt(std::nullopt), std::nullopt) << c.Name << ": never a wake";
    }
  }
}

}  // namespace
}  // namespace velmira
