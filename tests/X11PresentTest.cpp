// SPDX-License-Identifier: MIT
// X11PresentTest.cpp: the live back end in this process on a private Xvfb server, on both of
// its ways to show a frame on X11, read back from the server pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "SdlApplication.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

class X11PresentTest : public ::testing::TestWithParam<const char*> {};

TEST_P(X11PresentTest, TheWindowShowsEveryPixelAsDrawn) {
  test::XvfbServer server;
  ASSERT_TRUE(server.Running());
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  ::setenv("VELMIRA_PRESENT", GetParam(), 1);
  test::XObserver observer{server.Display()};
  {
    TSdlApplication app;
    ASSERT_TRUE(app.Initialize()) << app.Error();
    ASSERT_TRUE(app.CreateMainForm()) << app.Error();
    EXPECT_STREQ(app.Presenter()->Name(),
                 std::string{GetParam()}.empty() ? "x11-shm" : "sdl-surface");
    const auto window = observer.FindWindowOf(::getpid(), 0ms);
    ASSERT_TRUE(window);
    const TMainForm& form = *app.MainForm();
    // Several moments: before the first frame, after it, and after many frames of damage only.
    for (const auto run : {0ms, 60ms, 900ms}) {
      app.Run(run);
      std::this_thread::sleep_for(100ms);  // the server takes the last frame's requests
      int width = 0;
      int height = 0;
      const auto shown = observer.Capture(*window, width, height);
      ASSERT_EQ(width, 529);
      ASSERT_EQ(height, 401);
      const TBitmap* drawn = form.RenderAreaImage.Picture();
      int differing = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const bool on_surface = drawn != nullptr && x >= 8 && x < 520 && y >= 8 && y < 392;
          const TColor colour = on_surface ? drawn->Pixel(x - 8, y - 8) : clBtnFace;
          const std::uint32_t rgb = RedOf(colour) << 16U | GreenOf(colour) << 8U | BlueOf(colour);
          differing += shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)] != rgb
                           ? 1
                           : 0;
        }
      }
      EXPECT_EQ(differing, 0) << "after " << run.count() << " ms";
    }
  }
  ::unsetenv("VELMIRA_PRESENT");
  ::unsetenv("DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(Paths, X11PresentTest, ::testing::Values("", "surface"),
                         [](const auto& tp) {
                           return std::string{tp.param}.empty() ? "SharedMemory" : "SdlSurface";
                         });

}  // namespace
}  // namespace velmira
