// SPDX-License-Identifier: MIT
// X11ApplicationTest.cpp: the X11 back end in this process on a private Xvfb server, on each
// of its ways to show a frame, read back from the server pixel by pixel and compared with the
// form's own picture: after the first frame, after many frames of damage alone, and after
// another client's window covered half of it and went away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "X11Application.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

struct TPath {
  const char* Name;
  const char* Present;  // VELMIRA_PRESENT, or null
  bool ServerHasShm;
  const char* Expected;  // the presenter the back end chooses
};

void PrintTo(const TPath& path, std::ostream* out) {
  *out << path.Name;
}

class X11ApplicationTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    std::vector<std::string> extra;
    if (!GetParam().ServerHasShm) extra = {"-extension", "MIT-SHM"};
    server_ = std::make_unique<test::XvfbServer>(extra);
    ASSERT_TRUE(server_->Running());
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    if (GetParam().Present != nullptr) {
      ::setenv("VELMIRA_PRESENT", GetParam().Present, 1);
    } else {
      ::unsetenv("VELMIRA_PRESENT");
    }
    observer_ = std::make_unique<test::XObserver>(server_->Display());
    app_ = std::make_unique<TX11Application>();
    std::string error;
    ASSERT_TRUE(app_->Open(error)) << error;
    ASSERT_TRUE(app_->CreateMainForm(error)) << error;
    EXPECT_STREQ(app_->PresenterName(), GetParam().Expected);
    const auto window = observer_->FindWindowOf(::getpid(), 2s);
    ASSERT_TRUE(window);
    window_ = *window;
  }
  void TearDown() override {
    app_.reset();
    observer_.reset();
    ::unsetenv("VELMIRA_PRESENT");
    ::unsetenv("DISPLAY");
  }

  // The pixels of the window that differ from the form's picture inside its margin.
  int Differing() {
    std::this_thread::sleep_for(100ms);  // the server takes the last frame's requests
    int width = 0;
    int height = 0;
    const auto shown = observer_->Capture(window_, width, height);
    EXPECT_EQ(width, 529);
    EXPECT_EQ(height, 401);
    const TBitmap* drawn = app_->MainForm()->RenderAreaImage.Picture();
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
    return differing;
  }

  std::unique_ptr<test::XvfbServer> server_;
  std::unique_ptr<test::XObserver> observer_;
  std::unique_ptr<TX11Application> app_;
  Window window_ = 0;
};

TEST_P(X11ApplicationTest, TheWindowShowsEveryPixelAsDrawn) {
  // Before the first frame, after it, and after many frames of damage only.
  for (const auto run : {0ms, 60ms, 900ms}) {
    app_->Run(run);
    EXPECT_EQ(Differing(), 0) << "after " << run.count() << " ms";
  }
}

TEST_P(X11ApplicationTest, AnUncoveredPartShowsThePictureAgain) {
  app_->Run(300ms);
  // No window manager and no backing store: the server forgets what the cover hid.
  observer_->Cover(window_, 0, 0, 265, 401);
  app_->Run(150ms);
  EXPECT_EQ(Differing(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, X11ApplicationTest,
                         ::testing::Values(TPath{"SharedMemory", nullptr, true, "shared-memory"},
                                           TPath{"PutImageAsked", "put-image", true, "put-image"},
                                           TPath{"PutImageWithoutShm", nullptr, false,
                                                 "put-image"}),
                         [](const auto& tp) { return std::string{tp.param.Name}; });

// A held button's grab ends when the window leaves the screen (minimised, say): no release
// comes, and the form must not wait for one.
TEST(X11Application, ATakenAwayWindowReleasesTheHeldButton) {
  test::XvfbServer server;
  ASSERT_TRUE(server.Running());
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  test::XObserver observer{server.Display()};
  TX11Application app;
  std::string error;
  ASSERT_TRUE(app.Open(error)) << error;
  ASSERT_TRUE(app.CreateMainForm(error)) << error;
  const auto window = observer.FindWindowOf(::getpid(), 2s);
  ASSERT_TRUE(window);
  const auto g = observer.Geometry(*window);
  observer.MovePointer(g.X + 200, g.Y + 150);
  observer.Button(1, true);
  app.Run(100ms);
  EXPECT_TRUE(app.MainForm()->ShowPointCount);
  observer.Unmap(*window);
  app.Run(100ms);
  EXPECT_FALSE(app.MainForm()->ShowPointCount);
  observer.Button(1, false);
  ::unsetenv("DISPLAY");
}

TEST(X11Application, WithoutAServerSaysWhichDisplay) {
  ::setenv("DISPLAY", ":999", 1);
  TX11Application app;
  std::string error;
  EXPECT_FALSE(app.Open(error));
  EXPECT_EQ(error, "cannot open X display ':999'");
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(app.Open(error));
  EXPECT_EQ(error, "DISPLAY is not set");
}

}  // namespace
}  // namespace velmira
