// SPDX-License-Identifier: MIT
// TimerScheduleTest.cpp: absolute deadlines, ties, disabled timers and dropped ticks.
#include <gtest/gtest.h>

#include "TimerSchedule.h"

namespace velmira {
namespace {

class TimerScheduleTest : public ::testing::Test {
 protected:
  TForm form_;
  TTimer fast_{form_};
  TTimer slow_{form_};
  TTimerSchedule schedule_;

  void SetUp() override {
    fast_.Interval = 50;
    slow_.Interval = 100;
    schedule_.Start(form_.Timers(), 1'000'000);
  }
};

TEST_F(TimerScheduleTest, KeepsAbsoluteDeadlinesWhateverTheHandlersTake) {
  EXPECT_EQ(schedule_.Next()->At, 1'050'000U);
  schedule_.Delivered(&fast_, 1'050'000);
  EXPECT_EQ(schedule_.Next()->At, 1'100'000U);
  EXPECT_EQ(schedule_.Next()->Timer, &fast_);  // a tie goes to the timer created first
  schedule_.Delivered(&fast_, 1'104'000);      // 4 ms late: the next deadline does not move
  EXPECT_EQ(schedule_.Next()->Timer, &slow_);
  schedule_.Delivered(&slow_, 1'104'000);
  EXPECT_EQ(schedule_.Next()->At, 1'150'000U);
}

TEST_F(TimerScheduleTest, DropsTicksOverrunByASlowHandler) {
  schedule_.Delivered(&fast_, 1'230'000);  // 180 ms late: 100, 150 and 200 ms are dropped
  slow_.Enabled = false;
  EXPECT_EQ(schedule_.Next()->At, 1'250'000U);
  fast_.Enabled = false;
  EXPECT_FALSE(schedule_.Next());
}

}  // namespace
}  // namespace velmira
