// SPDX-License-Identifier: MIT
// WaylandApplicationTest.cpp: the Wayland back end in this process on a private headless
// weston, at scale 1 and 2: the output read back pixel by pixel and compared with the form's
// own picture, each pixel a scale × scale block, after many frames of damage alone and after
// frames the compositor made wait because it held every buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "LiveApplication.h"
#include "QuitSignals.h"
#include "WaylandApplication.h"
#include "WestonServer.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

// The environment a test's own client needs to reach `weston`, set in this process.
void UseCompositor(const test::WestonServer& weston) {
  for (const std::string& entry : weston.ClientEnvironment()) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) {
      ::unsetenv(entry.c_str());
    } else {
      ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
  }
}

class WaylandApplicationTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    TQuitSignals::InstallBlocked();
    weston_ = std::make_unique<test::WestonServer>("", true, Scale());
    ASSERT_TRUE(weston_->Running()) << weston_->Log();
    UseCompositor(*weston_);
    ::unsetenv("VELMIRA_SCALE");
    app_ = std::make_unique<TLiveApplication>(back_end_, TNumberFormat{});
    const TEnding opened = app_->Open();
    ASSERT_FALSE(opened.Unreachable) << opened.Failure;
    ASSERT_EQ(opened.Failure, "");
  }
  void TearDown() override {
    app_.reset();
    TQuitSignals::Restore();
  }
  static int Scale() { return GetParam(); }

  // The pixels of the window's client area on the output that differ from the form's picture.
  int Differing() {
    // What the last frame sent goes out with the next wait, which the loop would do next.
    back_end_.WaitAndDispatch(std::chrono::steady_clock::now());
    std::this_thread::sleep_for(100ms);  // weston repaints what was committed last
    int width = 0;
    int height = 0;
    std::string error;
    const auto shot = test::Screenshot(*weston_, width, height, error);
    EXPECT_FALSE(shot.empty()) << error;
    if (shot.empty()) return -1;
    const int s = Scale();
    EXPECT_EQ(width, test::WestonServer::kWidth * s);
    int x = 0;
    int y = 0;
    if (!test::FindClientArea(shot, width, height, clBtnFace, x, y, s)) {
      ADD_FAILURE() << "no window of 529 × 401 at scale " << s << " on the output";
      return -1;
    }
    const auto shown = test::Crop(shot, width, x, y, s);
    const TBitmap* drawn = app_->MainForm().RenderAreaImage.Picture();
    int differing = 0;
    for (int dy = 0; dy < 401 * s; ++dy) {
      for (int dx = 0; dx < 529 * s; ++dx) {
        const int lx = dx / s;
        const int ly = dy / s;
        const bool on_surface = drawn != nullptr && lx >= 8 && lx < 520 && ly >= 8 && ly < 392;
        const TColor colour = on_surface ? drawn->Pixel(lx - 8, ly - 8) : clBtnFace;
        const std::uint32_t rgb = RedOf(colour) << 16U | GreenOf(colour) << 8U | BlueOf(colour);
        const auto at = static_cast<std::size_t>(dy) * static_cast<std::size_t>(529 * s) +
                        static_cast<std::size_t>(dx);
        differing += shown[at] != rgb ? 1 : 0;
      }
    }
    return differing;
  }

  std::unique_ptr<test::WestonServer> weston_;
  TWaylandApplication back_end_;
  std::unique_ptr<TLiveApplication> app_;
};

TEST_P(WaylandApplicationTest, TheOutputShowsEveryPixelAsDrawn) {
  const TEnding ran = app_->Run(back_end_, 1500ms);
  EXPECT_EQ(ran.Code, 0) << ran.Failure;
  ASSERT_TRUE(back_end_.Shown());
  EXPECT_EQ(back_end_.Shown()->DeviceWidth, 529 * Scale());
  EXPECT_EQ(back_end_.Shown()->BufferScale, Scale());
  EXPECT_EQ(Differing(), 0);
}

TEST_P(WaylandApplicationTest, FramesRefusedWhileEveryBufferIsHeldAreShownOnceOneIsFree) {
  ASSERT_EQ(app_->Run(back_end_, 500ms).Code, 0);
  // Frames with no wait between them: the compositor's releases are not read, so the buffers
  // run out, and a frame must be refused rather than lost.
  TMainForm& form = app_->MainForm();
  int refused = 0;
  for (std::size_t frame = 0; frame < TBufferRing::kCount + 1; ++frame) {
    form.RenderTimerTimer();
    TFrameDamage damage;
    damage.Take(form, false);
    if (!back_end_.Present(form, damage).IsOk()) {
      ++refused;
      app_->Loop().Repaint();  // as the loop does after a refusal
    }
  }
  EXPECT_GE(refused, 1);
  ASSERT_EQ(app_->Run(back_end_, 500ms).Code, 0);
  EXPECT_EQ(Differing(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandApplicationTest, ::testing::Values(1, 2),
                         [](const auto& tp) { return "Scale" + std::to_string(tp.param); });

}  // namespace
}  // namespace velmira
