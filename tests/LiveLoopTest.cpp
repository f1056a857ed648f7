// SPDX-License-Identifier: MIT
// LiveLoopTest.cpp: the live loop against a scripted window on a clock the test moves: when it
// sleeps, what it ticks, what it shows, and what it does when showing fails.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LiveLoop.h"

namespace velmira {
namespace {

using std::chrono::milliseconds;

TClockTime g_now;
// The loop's time is g_now, which the test and the scripted wait move.
class TFakeClock final : public TLiveClock {
 public:
  TClockTime Now() const override { return g_now; }
  std::uint32_t TimeOfDayUtcMs() const override { return 0; }
};
const TFakeClock kFakeClock;

// Run's code: Quit's, or 1 after Fail.
int CodeOf(const TResult<int>& ran) {
  return ran.IsOk() ? ran.Value() : 1;
}

// More turns than any test here takes: a loop past them is one that never ends.
constexpr int kMostWaits = 10'000;

// Sleeping moves the clock to the deadline, plus whatever stall the test asks for; each wait
// may first run one scripted event. Past kMostWaits it fails the test and ends the loop.
class ScriptedWindow final : public TLiveView, public TLiveWait {
 public:
  struct Shown {
    bool Everything = false;
    std::size_t Pixels = 0;
  };

  void WaitAndDispatch(std::optional<TClockTime> until) override {
    ++waits;
    ticks_since_wait = 0;
    if (waits > kMostWaits) {
      ADD_FAILURE() << "the loop went on past " << kMostWaits << " waits";
      if (loop != nullptr) loop->Quit(99);
      return;
    }
    if (!events.empty()) {
      auto event = events.front();
      events.erase(events.begin());
      if (event) {
        event();
        return;
      }
    }
    ASSERT_TRUE(until.has_value()) << "a loop with timers never sleeps without a deadline";
    if (*until > g_now) g_now = *until;
    g_now += stall;
    stall = {};
  }
  TOutcome ShowCaption(const std::string& caption) override {
    captions.push_back(caption);
    return refuse_caption ? TOutcome::Failed("refused") : TOutcome::Ok();
  }
  TOutcome Present(const TForm& /*form*/, const TFrameDamage& damage) override {
    shown.push_back({damage.Everything(), damage.Pixels(0).size()});
    return fail ? TOutcome::Failed("refused") : TOutcome::Ok();
  }
  void Report(std::string_view line) override { reports.emplace_back(line); }

  TLiveLoop* loop = nullptr;                  // the one to end past kMostWaits
  std::vector<std::function<void()>> events;  // an empty one: just sleep
  TClockTime::duration stall{};
  bool fail = false;
  bool refuse_caption = false;
  int waits = 0;
  int ticks_since_wait = 0;  // of the frame timer
  std::vector<std::string> captions;
  std::vector<Shown> shown;
  std::vector<std::string> reports;
};

// A form whose 50 ms timer draws one new pixel and names the frame in the title.
class LiveLoopTest : public ::testing::Test {
 protected:
  LiveLoopTest() {
    g_now = TClockTime{} + std::chrono::hours{1};
    image_.SetBounds(8, 8, 64, 64);
    image_.Canvas().FillRect({0, 0, 64, 64});
    frame_.Interval = 50;
    frame_.OnTimer = [this] {
      ++frames_;
      image_.Canvas().SetPixel(frames_ % 64, frames_ / 64, Grey(200));
      form_.SetCaption("frame " + std::to_string(frames_));
    };
    window_.loop = &loop_;
  }

  TForm form_;
  TImage image_{form_};
  TTimer frame_{form_};
  int frames_ = 0;
  ScriptedWindow window_;
  TLiveLoop loop_{form_, window_, kFakeClock};
};

TEST_F(LiveLoopTest, TicksOnAbsoluteDeadlinesAndShowsEachFrameOnce) {
  EXPECT_EQ(CodeOf(loop_.Run(window_, milliseconds{1000})), 0);
  EXPECT_EQ(frames_, 20);
  ASSERT_EQ(window_.shown.size(), 21U) << "the whole window first, then one present a frame";
  EXPECT_TRUE(window_.shown[0].Everything);
  for (std::size_t i = 1; i < window_.shown.size(); ++i) {
    EXPECT_FALSE(window_.shown[i].Everything);
    EXPECT_EQ(window_.shown[i].Pixels, 1U) << "frame " << i;
  }
  ASSERT_EQ(window_.captions.size(), 21U);
  EXPECT_EQ(window_.captions.back(), "frame 20");
  EXPECT_TRUE(window_.reports.empty());
}

TEST_F(LiveLoopTest, AStallDeliversOneLateTickAndKeepsTheGrid) {
  window_.stall = milliseconds{730};  // the first sleep wakes at 780 ms, not 50
  EXPECT_EQ(CodeOf(loop_.Run(window_, milliseconds{1000})), 0);
  // The late tick once at 780, then 800, 850, ..., 1000: no burst, no drift.
  EXPECT_EQ(frames_, 1 + 5);
}

TEST_F(LiveLoopTest, AFailedPresentIsReportedOnceAndTheNextShowsEverything) {
  loop_.Start();
  window_.fail = true;
  for (int i = 0; i < 3; ++i) {
    g_now += milliseconds{50};
    loop_.Step();
  }
  window_.fail = false;
  g_now += milliseconds{50};
  loop_.Step();
  g_now += milliseconds{50};
  loop_.Step();
  ASSERT_EQ(window_.shown.size(), 6U);
  EXPECT_FALSE(window_.shown[1].Everything);
  EXPECT_TRUE(window_.shown[2].Everything) << "the pixels of a refused frame are shown again";
  EXPECT_TRUE(window_.shown[4].Everything);
  EXPECT_FALSE(window_.shown[5].Everything);
  ASSERT_EQ(window_.reports.size(), 1U);
  EXPECT_EQ(window_.reports[0], "velmira: cannot show the window: refused\n");
}

TEST_F(LiveLoopTest, EventsRepaintOrQuitAndNothingIsShownWhenNothingChanged) {
  window_.events = {[this] { loop_.Repaint(); },
                    [this] { form_.SetCaption("frame 0"); },
                    {},
                    [this] { loop_.Quit(3); },
                    [] { ADD_FAILURE() << "a wait after the loop was asked to quit"; }};
  EXPECT_EQ(CodeOf(loop_.Run(window_)), 3);
  EXPECT_EQ(frames_, 1);
  ASSERT_EQ(window_.shown.size(), 3U);
  EXPECT_TRUE(window_.shown[1].Everything) << "an expose shows the whole window at once";
  EXPECT_FALSE(window_.shown[2].Everything);
  EXPECT_EQ(window_.captions, (std::vector<std::string>{"", "frame 0", "frame 1"}));
}

TEST_F(LiveLoopTest, TheFirstReasonToEndStandsWhateverComesAfterItInTheSameWait) {
  struct Ending {
    const char* Name;
    std::function<void(TLiveLoop&)> Events;
    int Code;
    const char* Failure;
  };
  for (const Ending& e : {
           Ending{"two quits",
                  [](TLiveLoop& l) {
                    l.Quit(3);
                    l.Quit(4);
                  },
                  3, ""},
           Ending{"a quit, then a failure",
                  [](TLiveLoop& l) {
                    l.Quit(0);
                    l.Fail("lost");
                  },
                  0, ""},
           Ending{"a failure, then a quit",
                  [](TLiveLoop& l) {
                    l.Fail("lost");
                    l.Quit(0);
                  },
                  1, "lost"},
           Ending{"two failures",
                  [](TLiveLoop& l) {
                    l.Fail("lost");
                    l.Fail("gone");
                  },
                  1, "lost"},
       }) {
    ScriptedWindow window;
    TLiveLoop loop{form_, window, kFakeClock};
    window.loop = &loop;
    window.events = {[&] { e.Events(loop); }};
    const TResult<int> ran = loop.Run(window);
    EXPECT_EQ(CodeOf(ran), e.Code) << e.Name;
    EXPECT_EQ(ran.Why(), e.Failure) << e.Name;
    EXPECT_TRUE(loop.Quitting()) << e.Name;
  }
}

TEST_F(LiveLoopTest, ARefusedTitleIsReportedOnceAndTheNextTitlesAreStillTried) {
  window_.refuse_caption = true;
  EXPECT_EQ(CodeOf(loop_.Run(window_, milliseconds{200})), 0);
  EXPECT_EQ(frames_, 4);
  EXPECT_EQ(window_.captions.back(), "frame 4") << "every new title is tried";
  EXPECT_EQ(window_.reports,
            (std::vector<std::string>{"velmira: cannot set the title: refused\n"}));
}

TEST_F(LiveLoopTest, FramesSlowerThanTheirIntervalStillLetTheWaitInBetweenEveryTwo) {
  // Each frame takes 70 ms of a 50 ms interval, as on a machine too slow for the picture.
  frame_.OnTimer = [this] {
    ++frames_;
    image_.Canvas().SetPixel(frames_ % 64, 0, Grey(200));
    g_now += milliseconds{70};
    if (++window_.ticks_since_wait > 1) {
      ADD_FAILURE() << "frame " << frames_ << " ticked without a wait since the one before";
      frame_.Enabled = false;  // so that a loop that never waits still ends
    }
  };
  window_.events = {{}, {}, {}, {}, {}, [this] { loop_.Quit(5); }};
  EXPECT_EQ(CodeOf(loop_.Run(window_, milliseconds{10'000})), 5)
      << "the quit got in between frames";
  // Five waits that each let a frame in (the first at 50 ms, then one late frame each time),
  // and the sixth ended it: no burst made up the frames the slow ones overran.
  EXPECT_EQ(frames_, 5);
  EXPECT_EQ(window_.waits, 6);
  ASSERT_EQ(window_.shown.size(), 6U) << "the whole window, then each frame once";
}

TEST_F(LiveLoopTest, SlowFramesKeepTheRateThatFitsAndDropTheRest) {
  TTimer tick{form_};
  tick.Interval = 100;
  int ticks = 0;
  tick.OnTimer = [&] { ++ticks; };
  frame_.OnTimer = [this] {
    ++frames_;
    g_now += milliseconds{120};
    if (++window_.ticks_since_wait > 1) frame_.Enabled = false;  // a loop that never waits
  };
  EXPECT_EQ(CodeOf(loop_.Run(window_, milliseconds{1200})), 0);
  // A frame at 50 ms, then one at each turn, 120 ms apart: 50, 170, ..., 1130; the 100 ms
  // timer once in each turn from 170 on, never twice in one.
  EXPECT_EQ(frames_, 10);
  EXPECT_EQ(ticks, 9);
  EXPECT_GE(window_.waits, frames_);
}

TEST_F(LiveLoopTest, ALoopSteppedFromOutsideTicksOnceForEachLateWake) {
  TLiveLoop driven{form_, window_, kFakeClock};
  driven.Start();
  // Woken once a second, as a browser wakes a hidden page's timers: one frame each time.
  for (int i = 0; i < 3; ++i) {
    g_now += milliseconds{1000};
    driven.Step();
  }
  EXPECT_EQ(frames_, 3);
  // Shown again: the next deadline is the grid's next, and no frame it missed is made up.
  ASSERT_TRUE(driven.WakeAt().has_value());
  EXPECT_EQ(*driven.WakeAt() - g_now, milliseconds{50});
  g_now = *driven.WakeAt();
  driven.Step();
  EXPECT_EQ(frames_, 4);
  EXPECT_EQ(window_.captions.back(), "frame 4");
  EXPECT_EQ(window_.waits, 0) << "a stepped loop never waits";
}

// Timers beside the frame's, each falling due with it: what ticks, what the loop waits for, and
// how a quit from one tick ends the turn.
TEST_F(LiveLoopTest, OtherTimersDueInATurnTickUnlessTheyCannotOrAQuitCameFirst) {
  struct Case {
    const char* Name;
    bool Enabled;
    unsigned Interval;
    bool FrameQuits;  // the frame's first tick asks the loop to quit
    int Frames;
    int OtherTicks;
    int Code;
  };
  for (const Case& c : {
           Case{"beside it, on the same grid", true, 50, false, 4, 4, 0},
           Case{"enabled with an interval of 0", true, 0, false, 4, 0, 0},
           Case{"disabled", false, 50, false, 4, 0, 0},
           Case{"after a tick that quit", true, 50, true, 1, 0, 7},
       }) {
    TForm form;
    TTimer frame{form};
    TTimer other{form};
    frame.Interval = 50;
    int frames = 0;
    int other_ticks = 0;
    ScriptedWindow window;
    TLiveLoop loop{form, window, kFakeClock};
    window.loop = &loop;
    // Two timers tick at most twice in a turn: past that the turn never ends, and the timer that
    // keeps ticking is stopped so that the test does.
    const auto bounded = [&](TTimer& timer) {
      if (++window.ticks_since_wait <= 2) return;
      ADD_FAILURE() << c.Name << ": a timer ticked again and again in one turn";
      timer.Enabled = false;
    };
    frame.OnTimer = [&] {
      ++frames;
      bounded(frame);
      if (c.FrameQuits) loop.Quit(7);
    };
    other.Enabled = c.Enabled;
    other.Interval = c.Interval;
    other.OnTimer = [&] {
      ++other_ticks;
      bounded(other);
    };
    EXPECT_EQ(CodeOf(loop.Run(window, milliseconds{200})), c.Code) << c.Name;
    EXPECT_EQ(frames, c.Frames) << c.Name;
    EXPECT_EQ(other_ticks, c.OtherTicks) << c.Name;
    EXPECT_LE(window.waits, 2 * c.Frames + 1) << c.Name << ": one wait a turn, no spinning";
  }
}

}  // namespace
}  // namespace velmira
