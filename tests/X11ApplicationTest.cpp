// SPDX-License-Identifier: MIT
// X11ApplicationTest.cpp: the X11 back end in this process on a private Xvfb server, read back
// from the server pixel by pixel and compared with the form's own picture: in a window of its
// own, on each way to show a frame and at a whole scale, and on a window it is given; its
// errors said once for each kind; the seed that sets one screen saver apart from another.
// GoogleTest before Xlib, whose macros (None, Bool) would rename its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <X11/Xatom.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "UserLocale.h"
#include "X11Application.h"
#include "X11Connection.h"
#include "X11Scale.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

std::uint32_t Rgb(TColor colour) {
  return RedOf(colour) << 16U | GreenOf(colour) << 8U | BlueOf(colour);
}

// Resident memory of this process, in bytes.
long long ResidentBytes() {
  std::ifstream statm{"/proc/self/statm"};
  long long pages = 0;
  long long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The back end and the shell it runs in, on the server `display`.
struct TRunning {
  explicit TRunning(TX11WindowSource source = TX11WindowSource::Own())
      : back_end(source), app(back_end, UserNumberFormat()) {}
  TX11Application back_end;
  TLiveApplication app;
};

struct TPath {
  const char* Name;
  const char* Present;  // VELMIRA_PRESENT, or null
  bool ServerHasShm;
  const char* Expected;  // the presenter the back end chooses
  int Scale;             // VELMIRA_SCALE
};

void PrintTo(const TPath& path, std::ostream* out) {
  *out << path.Name;
}

class X11ApplicationTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    // A screen the enlarged window fits on.
    std::vector<std::string> extra = {"-screen", "0", "2400x1800x24"};
    if (!GetParam().ServerHasShm) extra.insert(extra.end(), {"-extension", "MIT-SHM"});
    server_ = std::make_unique<test::XvfbServer>(extra);
    ASSERT_TRUE(server_->Running());
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    if (GetParam().Present != nullptr) {
      ::setenv("VELMIRA_PRESENT", GetParam().Present, 1);
    } else {
      ::unsetenv("VELMIRA_PRESENT");
    }
    ::setenv("VELMIRA_SCALE", std::to_string(GetParam().Scale).c_str(), 1);
    observer_ = std::make_unique<test::XObserver>(server_->Display());
    running_ = std::make_unique<TRunning>();
    const TEnding opened = running_->app.Open();
    ASSERT_EQ(opened.Code, 0) << opened.Failure;
    EXPECT_STREQ(running_->back_end.PresenterName(), GetParam().Expected);
    const auto window = observer_->FindWindowOf(::getpid(), 2s);
    ASSERT_TRUE(window);
    window_ = *window;
  }
  void TearDown() override {
    running_.reset();
    observer_.reset();
    ::unsetenv("VELMIRA_PRESENT");
    ::unsetenv("VELMIRA_SCALE");
    ::unsetenv("DISPLAY");
  }

  // The pixels of the window that differ from the form's picture inside its margin, each pixel
  // of it a block of Scale × Scale.
  int Differing() {
    std::this_thread::sleep_for(100ms);  // the server takes the last frame's requests
    const int s = GetParam().Scale;
    int width = 0;
    int height = 0;
    const auto shown = observer_->Capture(window_, width, height);
    EXPECT_EQ(width, 529 * s);
    EXPECT_EQ(height, 401 * s);
    const TBitmap* drawn = running_->app.MainForm().RenderAreaImage.Picture();
    int differing = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int fx = x / s - 8;
        const int fy = y / s - 8;
        const bool on_surface = drawn != nullptr && fx >= 0 && fx < 512 && fy >= 0 && fy < 384;
        const TColor colour = on_surface ? drawn->Pixel(fx, fy) : clBtnFace;
        differing += shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)] != Rgb(colour)
                         ? 1
                         : 0;
      }
    }
    return differing;
  }
  void Run(std::chrono::milliseconds limit) {
    const TEnding ended = running_->app.Run(running_->back_end, limit);
    EXPECT_EQ(ended.Code, 0) << ended.Failure;
  }

  std::unique_ptr<test::XvfbServer> server_;
  std::unique_ptr<test::XObserver> observer_;
  std::unique_ptr<TRunning> running_;
  Window window_ = 0;
};

TEST_P(X11ApplicationTest, TheWindowShowsEveryPixelAsDrawn) {
  // Before the first frame, after it, and after many frames of damage only.
  for (const auto run : {0ms, 60ms, 900ms}) {
    Run(run);
    EXPECT_EQ(Differing(), 0) << "after " << run.count() << " ms";
  }
}

TEST_P(X11ApplicationTest, AnUncoveredPartShowsThePictureAgain) {
  Run(300ms);
  // No window manager and no backing store: the server forgets what the cover hid.
  observer_->Cover(window_, 0, 0, 265 * GetParam().Scale, 401 * GetParam().Scale);
  Run(150ms);
  EXPECT_EQ(Differing(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, X11ApplicationTest,
    ::testing::Values(TPath{"SharedMemory", nullptr, true, "shared-memory", 1},
                      TPath{"PutImageAsked", "put-image", true, "put-image", 1},
                      TPath{"PutImageWithoutShm", nullptr, false, "put-image", 1},
                      TPath{"SharedMemoryAtScale2", nullptr, true, "shared-memory", 2},
                      TPath{"PutImageAtScale3", "put-image", true, "put-image", 3}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

class X11Application : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running());
    ::setenv("DISPLAY", server_.Display().c_str(), 1);
    ::unsetenv("VELMIRA_SCALE");
    ::unsetenv("VELMIRA_PRESENT");
  }
  void TearDown() override {
    ::unsetenv("DISPLAY");
    ::unsetenv("VELMIRA_SCALE");
  }
  void SetResources(const std::string& resources) {
    ::Display* d = XOpenDisplay(server_.Display().c_str());
    XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XCloseDisplay(d);
  }

  test::XvfbServer server_{{"-screen", "0", "2400x1800x24"}};
  test::XObserver observer_{server_.Display()};
};

// A held button's grab ends when the window leaves the screen (minimised, say): no release
// comes, and the form must not wait for one.
TEST_F(X11Application, ATakenAwayWindowReleasesTheHeldButton) {
  TRunning running;
  ASSERT_EQ(running.app.Open().Code, 0);
  const auto window = observer_.FindWindowOf(::getpid(), 2s);
  ASSERT_TRUE(window);
  const auto g = observer_.Geometry(*window);
  observer_.MovePointer(g.X + 200, g.Y + 150);
  observer_.Button(1, true);
  static_cast<void>(running.app.Run(running.back_end, 100ms));
  EXPECT_TRUE(running.app.MainForm().ShowPointCount);
  observer_.Unmap(*window);
  static_cast<void>(running.app.Run(running.back_end, 100ms));
  EXPECT_FALSE(running.app.MainForm().ShowPointCount);
  observer_.Button(1, false);
}

TEST_F(X11Application, WithoutAServerSaysWhichDisplay) {
  for (const char* display : {":999", static_cast<const char*>(nullptr)}) {
    if (display != nullptr) {
      ::setenv("DISPLAY", display, 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    TRunning running;
    const TEnding ended = running.app.Run(running.back_end);
    EXPECT_TRUE(ended.Unreachable);
    EXPECT_EQ(ended.Failure,
              display != nullptr ? "cannot open X display ':999'" : "DISPLAY is not set");
  }
}

// The scale from Xft.dpi, unless VELMIRA_SCALE says otherwise, and the window and its hints at
// it; the mouse on the enlarged picture lands where the user sees it.
TEST_F(X11Application, TakesItsScaleFromXftDpiOrTheVariable) {
  SetResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  struct TCase {
    const char* Variable;  // VELMIRA_SCALE, or null
    int Scale;
  };
  for (const TCase c : {TCase{nullptr, 2}, TCase{"1", 1}, TCase{"3", 3}}) {
    if (c.Variable != nullptr) {
      ::setenv("VELMIRA_SCALE", c.Variable, 1);
    } else {
      ::unsetenv("VELMIRA_SCALE");
    }
    TRunning running;
    ASSERT_EQ(running.app.Open().Code, 0);
    EXPECT_EQ(running.back_end.Scale(), c.Scale);
    const Window w = running.back_end.Window();
    observer_.Sync();
    const auto g = observer_.Geometry(w);
    EXPECT_EQ(g.X, 194 * c.Scale);
    EXPECT_EQ(g.Y, 117 * c.Scale);
    EXPECT_EQ(g.Width, 529 * c.Scale);
    EXPECT_EQ(g.Height, 401 * c.Scale);
    const auto hints = observer_.NormalHints(w);
    EXPECT_EQ(hints.MinWidth, 529 * c.Scale);
    EXPECT_EQ(hints.MaxHeight, 401 * c.Scale);
    // Inside the surface's last pixel, and just outside it, in the margin.
    observer_.MovePointer(g.X + 519 * c.Scale + c.Scale - 1, g.Y + 100 * c.Scale);
    observer_.Button(1, true);
    static_cast<void>(running.app.Run(running.back_end, 100ms));
    EXPECT_TRUE(running.app.MainForm().ShowPointCount) << c.Scale;
    observer_.Button(1, false);
    observer_.MovePointer(g.X + 520 * c.Scale, g.Y + 100 * c.Scale);
    observer_.Button(1, true);
    static_cast<void>(running.app.Run(running.back_end, 100ms));
    EXPECT_FALSE(running.app.MainForm().ShowPointCount) << c.Scale;
    observer_.Button(1, false);
  }
  ::setenv("VELMIRA_SCALE", "0", 1);
  TRunning refused;
  const TEnding ended = refused.app.Open();
  EXPECT_EQ(ended.Code, 1);
  EXPECT_EQ(ended.Failure, "VELMIRA_SCALE is a whole number from 1 to 16, not '0'");
}

// A failing request recurs every frame: each kind (the error and the request, major and minor)
// is said once.
TEST_F(X11Application, SaysEachKindOfErrorOnce) {
  std::string error;
  const auto connection = TX11Connection::Open(server_.Display().c_str(), error);
  ASSERT_TRUE(connection) << error;
  const auto make = [](std::uint8_t code, std::uint8_t major, std::uint16_t minor) {
    xcb_generic_error_t e{};
    e.error_code = code;
    e.major_code = major;
    e.minor_code = minor;
    e.resource_id = 0x200004;
    return e;
  };
  struct TCase {
    xcb_generic_error_t Error;
    bool Said;
  };
  const TCase cases[] = {
      {make(XCB_G_CONTEXT, XCB_PUT_IMAGE, 0), true},
      {make(XCB_G_CONTEXT, XCB_PUT_IMAGE, 0), false},
      {make(XCB_G_CONTEXT, XCB_POLY_FILL_RECTANGLE, 0), true},  // the same code, another request
      {make(XCB_MATCH, XCB_PUT_IMAGE, 0), true},
      {make(XCB_ACCESS, 130, 1), true},  // an extension's requests differ in their minor
      {make(XCB_ACCESS, 130, 2), true},
      {make(XCB_ACCESS, 130, 1), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(!connection->ErrorLine(cases[i].Error).empty(), cases[i].Said) << "case " << i;
  }
  EXPECT_EQ(connection->ErrorLine(make(XCB_VALUE, XCB_PUT_IMAGE, 0)),
            "velmira: X error: BadValue in request PutImage (72.0) on resource 0x200004\n");
}

// A window another client made: the field alone at its size, whatever size others claim it
// has; and a seed apart from a hack's on another window or at another place.
TEST_F(X11Application, OnAGivenWindowTrustsOnlyTheServersSize) {
  const Window w = observer_.MakeWindow(40, 30, 300, 200);
  TRunning running{TX11WindowSource::Given(static_cast<xcb_window_t>(w))};
  ASSERT_EQ(running.app.Open().Code, 0);
  static_cast<void>(running.app.Run(running.back_end, 300ms));
  const long long before = ResidentBytes();
  observer_.ForgeConfigure(w, 4096, 4096);
  static_cast<void>(running.app.Run(running.back_end, 300ms));
  // A picture of the forged size would take 64 MB.
  EXPECT_LT(ResidentBytes() - before, 16LL << 20U);
  std::this_thread::sleep_for(100ms);

  int width = 0;
  int height = 0;
  const auto shown = observer_.Capture(w, width, height);
  ASSERT_EQ(width, 300);
  ASSERT_EQ(height, 200);
  TMainForm& form = running.app.MainForm();
  const TPixelPacking packing{0xFF0000, 0xFF00, 0xFF};
  const auto images = form.Images();
  const auto field = static_cast<std::size_t>(
      std::find(images.begin(), images.end(), &form.RenderAreaImage) - images.begin());
  const TWindowPicture expected{form, TPictureLayout::Field(field), 300, 200, packing, clBlack};
  std::vector<std::uint32_t> pixels(std::size_t{300} * 200);
  expected.PaintAll(pixels.data(), 300);
  int differing = 0;
  int lit = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    differing += (shown[i] & 0xFFFFFFU) != (pixels[i] & 0xFFFFFFU) ? 1 : 0;
    lit += (pixels[i] & 0xFFFFFFU) != 0 ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 10);
}

TEST_F(X11Application, SetsAScreenSaversSeedApartByItsWindowAndPlace) {
  const Window first = observer_.MakeWindow(0, 0, 320, 200);
  const Window second = observer_.MakeWindow(0, 0, 320, 200);
  const auto salt = [](TX11WindowSource source) {
    TRunning running{source};
    EXPECT_EQ(running.app.Open().Code, 0);
    EXPECT_EQ(running.app.RunTime().Random.SeedMix, SeedMixOf(running.back_end.SeedSalt()));
    return running.back_end.SeedSalt();
  };
  const std::uint64_t a = salt(TX11WindowSource::Given(static_cast<xcb_window_t>(first)));
  const std::uint64_t b = salt(TX11WindowSource::Given(static_cast<xcb_window_t>(second)));
  observer_.MoveWindow(first, 640, 0);
  const std::uint64_t moved = salt(TX11WindowSource::Given(static_cast<xcb_window_t>(first)));
  EXPECT_NE(a, 0U);
  EXPECT_NE(a, b);
  EXPECT_NE(a, moved);
  // A window of its own keeps the time of day alone.
  EXPECT_EQ(salt(TX11WindowSource::Own()), 0U);
}

TEST(X11Scale, ReadsXftDpi) {
  struct TCase {
    const char* Resources;
    int Scale;
  };
  for (const TCase c :
       {TCase{"", 1}, TCase{"Xft.dpi:\t96\n", 1}, TCase{"Xft.dpi:\t192\n", 2},
        TCase{"Xft.dpi:\t191.9\n", 1}, TCase{"Xft.dpi: 288", 3}, TCase{"Xft.dpi:\t72\n", 1},
        TCase{"Xft.dpi:\tlarge\n", 1}, TCase{"Xft.dpi:\t99999\n", kLargestScale},
        TCase{"Xft.dpis:\t192\nXcursor.size: 48\n", 1},
        TCase{"Xft.dpi:\t96\nXft.dpi:\t192\n", 2}}) {
    EXPECT_EQ(ScaleOfResources(c.Resources), c.Scale) << c.Resources;
  }
}

}  // namespace
}  // namespace velmira
