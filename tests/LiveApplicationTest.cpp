// SPDX-License-Identifier: MIT
// LiveApplicationTest.cpp: the live shell on a back end the test scripts: how each failure
// leaves it, the seed of a copy set apart from others, and the hook that slows its frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Environment.h"
#include "LiveApplication.h"

namespace velmira {
namespace {

using std::chrono::milliseconds;

using test::SetVariable;

// A clock that moves on by a millisecond each time it is read, so that a busy wait on it ends.
TClockTime g_now;
TClockTime CreepingNow() {
  g_now += milliseconds{1};
  return g_now;
}
class TCreepingClock final : public TLiveClock {
 public:
  TClockTime Now() const override { return CreepingNow(); }
  std::uint32_t TimeOfDayUtcMs() const override { return 0; }
};

// More turns than any test here takes: a loop past them is one that never ends.
constexpr int kMostWaits = 100'000;

class ScriptedBackEnd final : public TLiveBackEnd, public TLiveWait {
 public:
  TOutcome Connect() override {
    return connect_fails ? TOutcome::Failed("no display") : TOutcome::Ok();
  }
  TOutcome Show(TMainForm& /*form*/, TLiveLoop& loop) override {
    loop_ = &loop;
    return show_fails ? TOutcome::Failed("cannot make the window") : TOutcome::Ok();
  }
  std::uint64_t SeedSalt() const override { return salt; }
  void WaitAndDispatch(std::optional<TClockTime> until) override {
    ++waits;
    if (waits > kMostWaits) {
      ADD_FAILURE() << "the loop went on past " << kMostWaits << " waits";
      loop_->Quit(99);
      return;
    }
    if (waits == fail_at_wait) loop_->Fail("the connection was lost");
    if (until && *until > g_now) g_now = *until;
  }
  TOutcome ShowCaption(const std::string& /*caption*/) override { return TOutcome::Ok(); }
  TOutcome Present(const TForm& /*form*/, const TFrameDamage& /*damage*/) override {
    return TOutcome::Ok();
  }
  const TLiveClock& Clock() const override { return clock_; }

  bool connect_fails = false;
  bool show_fails = false;
  std::uint64_t salt = 0;
  int fail_at_wait = 0;
  int waits = 0;

 private:
  TLiveLoop* loop_ = nullptr;
  TCreepingClock clock_;
};

TEST(LiveApplication, EachFailureLeavesAsTheEndingItMeans) {
  {
    ScriptedBackEnd back_end;
    back_end.connect_fails = true;
    TLiveApplication app{back_end, TNumberFormat{}};
    const TEnding ending = app.Run(back_end, milliseconds{500});
    EXPECT_TRUE(ending.Unreachable) << "another window system may be tried";
    EXPECT_EQ(ending.Failure, "no display");
    EXPECT_EQ(back_end.waits, 0);
  }
  {
    ScriptedBackEnd back_end;
    back_end.show_fails = true;
    TLiveApplication app{back_end, TNumberFormat{}};
    const TEnding ending = app.Run(back_end, milliseconds{500});
    EXPECT_FALSE(ending.Unreachable);
    EXPECT_EQ(ending.Code, 1);
    EXPECT_EQ(ending.Failure, "cannot make the window");
    EXPECT_EQ(back_end.waits, 0);
  }
  {
    ScriptedBackEnd back_end;
    back_end.fail_at_wait = 3;
    TLiveApplication app{back_end, TNumberFormat{}};
    const TEnding ending = app.Run(back_end, milliseconds{10'000});
    EXPECT_FALSE(ending.Unreachable);
    EXPECT_EQ(ending.Code, 1);
    EXPECT_EQ(ending.Failure, "the connection was lost");
    EXPECT_EQ(back_end.waits, 3) << "it ends at the failure, not at the limit";
  }
  {
    ScriptedBackEnd back_end;
    TLiveApplication app{back_end, TNumberFormat{}};
    const TEnding ending = app.Run(back_end, milliseconds{500});
    EXPECT_EQ(ending.Code, 0);
    EXPECT_TRUE(ending.Failure.empty());
    EXPECT_GT(app.MainForm().PointCount, 0);
  }
}

TEST(LiveApplication, ACopySetApartByItsBackEndMixesThatIntoItsSeed) {
  for (const std::uint64_t salt : {std::uint64_t{0}, std::uint64_t{0x2A00007}}) {
    ScriptedBackEnd back_end;
    back_end.salt = salt;
    TLiveApplication app{back_end, TNumberFormat{}};
    ASSERT_FALSE(app.Open().Unreachable);
    EXPECT_EQ(app.RunTime().Random.SeedMix, SeedMixOf(salt));
    EXPECT_EQ(app.RunTime().Random.SeedMix != 0, salt != 0);
  }
}

// The time a tick of `timer` takes on the loop's clock, less the millisecond of reading it.
milliseconds TickTime(const TTimer& timer) {
  const TClockTime before = CreepingNow();
  timer.Tick();
  return std::chrono::duration_cast<milliseconds>(CreepingNow() - before) - milliseconds{1};
}

TEST(LiveApplication, TheFrameDelayHookSlowsEachFrameByItsMillisecondsAndNothingElse) {
  struct Setting {
    const char* Value;  // null: not set
    int FrameMs;        // what a frame then takes, at the least
  };
  for (const Setting s : {Setting{nullptr, 0}, Setting{"80", 80}, Setting{"0", 0}, Setting{"-5", 0},
                          Setting{"12ms", 0}, Setting{"", 0}}) {
    SetVariable("VELMIRA_TEST_FRAME_DELAY_MS", s.Value);
    ScriptedBackEnd back_end;
    TLiveApplication app{back_end, TNumberFormat{}};
    SetVariable("VELMIRA_TEST_FRAME_DELAY_MS", nullptr);  // read once, when made
    ASSERT_FALSE(app.Open().Unreachable);
    const std::int64_t points = app.MainForm().PointCount;
    const milliseconds frame = TickTime(app.MainForm().RenderTimer);
    EXPECT_GE(frame.count(), s.FrameMs) << (s.Value != nullptr ? s.Value : "unset");
    EXPECT_LE(frame.count(), s.FrameMs + 1) << (s.Value != nullptr ? s.Value : "unset");
    EXPECT_EQ(app.MainForm().PointCount, points + 100) << "the frame step still ran";
    EXPECT_EQ(TickTime(app.MainForm().SetTickTimer).count(), 0);
  }
}

}  // namespace
}  // namespace velmira
