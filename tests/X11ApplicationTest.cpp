// SPDX-License-Identifier: MIT
// X11ApplicationTest.cpp: the X11 back end in this process on a private Xvfb server, read back
// from the server pixel by pixel and compared with the form's own picture: in a window of its
// own, on each way to show a frame and at a whole scale, and on a window it is given; its
// errors said once for each kind; the seed that sets one screen saver apart from another; on
// every visual Xvfb offers, each grey as the nearest one the visual holds; the pixel formats
// of either byte order as bytes.
// GoogleTest before Xlib, whose macros (None, Bool) would rename its names.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "ScaleSetting.h"
#include "UserLocale.h"
#include "X11Application.h"
#include "X11Connection.h"
#include "X11PixelFormat.h"
#include "X11Scale.h"
#include "XObserver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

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
  explicit TRunning(std::unique_ptr<TX11WindowSource> source = MakeOwnWindow())
      : back_end(std::move(source)), app(back_end, UserNumberFormat()) {}
  TX11Application back_end;
  TLiveApplication app;
};

struct TPath {
  const char* Name;
  const char* Present;  // VELMIRA_PRESENT, or null
  bool ServerHasShm;
  const char* Expected;  // the presenter the back end chooses
  int Scale;             // VELMIRA_SCALE's, as the front end hands it on
  const char* Screen = "2400x1800x24";
  const char* VisualClass = nullptr;  // Xvfb's -cc: the default visual's class at depth 8
  // Cells another client leaves free in the default colour map, holding the rest in magenta;
  // -1 leaves the map alone.
  int FreeCells = -1;
};

// What a window's pixel values show on its visual, as the server says.
class TShown {
 public:
  TShown(::Display* d, Window w) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, w, &attributes);
    visual_ = *attributes.visual;
    if (visual_.c_class != TrueColor) {
      // Every pixel value: on DirectColor a pixel is made of a cell from each channel's map.
      cells_.resize(std::size_t{1} << static_cast<unsigned>(attributes.depth));
      for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i].pixel = i;
      XQueryColors(d, attributes.colormap, cells_.data(), static_cast<int>(cells_.size()));
      for (std::uint32_t g = 0; g < 256; ++g) {
        long long best = -1;
        for (const XColor& cell : cells_) {
          const long long distance = Distance(cell, g);
          if (best < 0 || distance < best) best = distance;
        }
        nearest_[g] = best;
      }
    }
  }

  // Whether `pixel` shows grey level `g` as the nearest the visual holds: on TrueColor, each
  // channel the level nearest to g / 255; on a colour map, a cell at least as near as any.
  bool ShowsNearest(unsigned long pixel, std::uint32_t g) const {
    if (visual_.c_class != TrueColor) {
      return pixel < cells_.size() && Distance(cells_[pixel], g) == nearest_[g];
    }
    for (const unsigned long mask : {visual_.red_mask, visual_.green_mask, visual_.blue_mask}) {
      const unsigned long top = mask >> static_cast<unsigned>(__builtin_ctzl(mask));
      const unsigned long level = (pixel & mask) >> static_cast<unsigned>(__builtin_ctzl(mask));
      // k / top against g / 255, crosswise in whole numbers.
      long long best = 0;
      for (long long k = 1; k <= static_cast<long long>(top); ++k) {
        if (std::llabs(k * 255 - g * static_cast<long long>(top)) <
            std::llabs(best * 255 - g * static_cast<long long>(top))) {
          best = k;
        }
      }
      if (static_cast<long long>(level) != best) return false;
    }
    return true;
  }

 private:
  static long long Distance(const XColor& c, std::uint32_t g) {
    const long long wanted = static_cast<long long>(g) * 257;
    const auto d = [wanted](unsigned short v) { return (v - wanted) * (v - wanted); };
    return d(c.red) + d(c.green) + d(c.blue);
  }

  Visual visual_{};
  std::vector<XColor> cells_;
  std::array<long long, 256> nearest_{};
};

void PrintTo(const TPath& path, std::ostream* out) {
  *out << path.Name;
}

class X11ApplicationTest : public ::testing::TestWithParam<TPath> {
 protected:
  void SetUp() override {
    // A screen the enlarged window fits on.
    std::vector<std::string> extra = {"-screen", "0", GetParam().Screen};
    if (!GetParam().ServerHasShm) extra.insert(extra.end(), {"-extension", "MIT-SHM"});
    if (GetParam().VisualClass != nullptr)
      extra.insert(extra.end(), {"-cc", GetParam().VisualClass});
    server_ = std::make_unique<test::XvfbServer>(extra);
    ASSERT_TRUE(server_->Running());
    ::setenv("DISPLAY", server_->Display().c_str(), 1);
    if (GetParam().Present != nullptr) {
      ::setenv("VELMIRA_PRESENT", GetParam().Present, 1);
    } else {
      ::unsetenv("VELMIRA_PRESENT");
    }
    observer_ = std::make_unique<test::XObserver>(server_->Display());
    if (GetParam().FreeCells >= 0) CrowdTheColourMap(GetParam().FreeCells);
    running_ = std::make_unique<TRunning>(MakeOwnWindow(GetParam().Scale));
    const TEnding opened = running_->app.Open();
    ASSERT_EQ(opened.Code, 0) << opened.Failure;
    EXPECT_STREQ(running_->back_end.PresenterName(), GetParam().Expected);
    const auto window = observer_->FindWindowOf(::getpid(), 2s);
    ASSERT_TRUE(window);
    window_ = *window;
  }
  void TearDown() override {
    running_.reset();
    if (crowd_ != nullptr) XCloseDisplay(crowd_);
    observer_.reset();
    ::unsetenv("VELMIRA_PRESENT");
    ::unsetenv("DISPLAY");
  }

  // The pixels of the window that do not show the form's picture inside its margin, each pixel
  // of it a block of Scale × Scale, as the nearest the visual holds (on 24 bits, exactly).
  int Differing() {
    std::this_thread::sleep_for(100ms);  // the server takes the last frame's requests
    const int s = GetParam().Scale;
    ::Display* d = XOpenDisplay(server_->Display().c_str());
    const TShown shown{d, window_};
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, window_, &attributes);
    EXPECT_EQ(attributes.width, 529 * s);
    EXPECT_EQ(attributes.height, 401 * s);
    XImage* image = XGetImage(d, window_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    const TBitmap* drawn = running_->app.MainForm().RenderAreaImage.Picture();
    int differing = 0;
    for (int y = 0; image != nullptr && y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) {
        const int fx = x / s - 8;
        const int fy = y / s - 8;
        const bool on_surface = drawn != nullptr && fx >= 0 && fx < 512 && fy >= 0 && fy < 384;
        const TColor colour = on_surface ? drawn->Pixel(fx, fy) : clBtnFace;
        EXPECT_EQ(colour, Grey(GreenOf(colour)));  // the form draws greys alone
        differing += shown.ShowsNearest(XGetPixel(image, x, y), GreenOf(colour)) ? 0 : 1;
      }
    }
    if (image != nullptr) XDestroyImage(image);
    XCloseDisplay(d);
    return differing;
  }
  // Takes every free cell of the default colour map but `left`, in read-write cells of a
  // colour far from every grey.
  void CrowdTheColourMap(int left) {
    crowd_ = XOpenDisplay(server_->Display().c_str());
    ASSERT_NE(crowd_, nullptr);
    const Colormap map = DefaultColormap(crowd_, DefaultScreen(crowd_));
    std::vector<unsigned long> taken;
    unsigned long pixel = 0;
    while (XAllocColorCells(crowd_, map, False, nullptr, 0, &pixel, 1) != 0) taken.push_back(pixel);
    ASSERT_GE(taken.size(), static_cast<std::size_t>(left));
    XFreeColors(crowd_, map, taken.data() + taken.size() - left, left, 0);
    taken.resize(taken.size() - static_cast<std::size_t>(left));
    for (const unsigned long cell : taken) {
      XColor magenta{cell, 65535, 0, 65535, DoRed | DoGreen | DoBlue, 0};
      XStoreColor(crowd_, map, &magenta);
    }
    XSync(crowd_, False);
  }
  void Run(std::chrono::milliseconds limit) {
    const TEnding ended = running_->app.Run(running_->back_end, limit);
    EXPECT_EQ(ended.Code, 0) << ended.Failure;
  }

  std::unique_ptr<test::XvfbServer> server_;
  std::unique_ptr<test::XObserver> observer_;
  std::unique_ptr<TRunning> running_;
  Window window_ = 0;
  ::Display* crowd_ = nullptr;  // the client holding the crowded map's cells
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
    ::testing::Values(
        TPath{"SharedMemory", nullptr, true, "shared-memory", 1},
        TPath{"PutImageAsked", "put-image", true, "put-image", 1},
        TPath{"PutImageWithoutShm", nullptr, false, "put-image", 1},
        TPath{"SharedMemoryAtScale2", nullptr, true, "shared-memory", 2},
        TPath{"PutImageAtScale3", "put-image", true, "put-image", 3},
        // Every visual Xvfb offers, by each way.
        TPath{"Depth30SharedMemory", nullptr, true, "shared-memory", 1, "1024x768x30"},
        TPath{"Depth30PutImage", "put-image", true, "put-image", 1, "1024x768x30"},
        TPath{"Depth16SharedMemory", nullptr, true, "shared-memory", 1, "1024x768x16"},
        TPath{"Depth16PutImage", "put-image", true, "put-image", 1, "1024x768x16"},
        TPath{"Depth16SharedMemoryAtScale2", nullptr, true, "shared-memory", 2, "1600x1200x16"},
        TPath{"Depth15SharedMemory", nullptr, true, "shared-memory", 1, "1024x768x15"},
        TPath{"Depth15PutImage", "put-image", true, "put-image", 1, "1024x768x15"},
        TPath{"PseudoColorSharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8"},
        TPath{"PseudoColorPutImage", "put-image", true, "put-image", 1, "1024x768x8"},
        TPath{"PseudoColorPutImageAtScale3", "put-image", true, "put-image", 3, "2400x1800x8"},
        TPath{"GrayScaleSharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8", "1"},
        TPath{"GrayScalePutImage", "put-image", true, "put-image", 1, "1024x768x8", "1"},
        TPath{"StaticGraySharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8", "0"},
        TPath{"StaticGrayPutImage", "put-image", true, "put-image", 1, "1024x768x8", "0"},
        TPath{"StaticColorSharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8", "2"},
        TPath{"StaticColorPutImage", "put-image", true, "put-image", 1, "1024x768x8", "2"},
        TPath{"TrueColor8SharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8", "4"},
        TPath{"TrueColor8PutImage", "put-image", true, "put-image", 1, "1024x768x8", "4"},
        TPath{"DirectColorSharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8", "5"},
        TPath{"DirectColorPutImage", "put-image", true, "put-image", 1, "1024x768x8", "5"},
        // A map with room for 16 greys: each of the others shows as the nearest of those.
        TPath{"CrowdedPseudoColorSharedMemory", nullptr, true, "shared-memory", 1, "1024x768x8",
              nullptr, 16},
        TPath{"CrowdedPseudoColorPutImage", "put-image", true, "put-image", 1, "1024x768x8",
              nullptr, 16}),
    [](const auto& tp) { return std::string{tp.param.Name}; });

class X11Application : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Running());
    ::setenv("DISPLAY", server_.Display().c_str(), 1);
    ::unsetenv("VELMIRA_PRESENT");
  }
  void TearDown() override { ::unsetenv("DISPLAY"); }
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

// The scale from Xft.dpi, unless the one given (VELMIRA_SCALE's) says otherwise, and the window
// and its hints at it; the mouse on the enlarged picture lands where the user sees it.
TEST_F(X11Application, TakesItsScaleFromXftDpiOrTheOneGiven) {
  SetResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
  struct TCase {
    std::optional<int> Given;
    int Scale;
  };
  for (const TCase c : {TCase{std::nullopt, 2}, TCase{1, 1}, TCase{3, 3}}) {
    TRunning running{MakeOwnWindow(c.Given)};
    ASSERT_EQ(running.app.Open().Code, 0);
    EXPECT_EQ(running.back_end.Scale(), (TScale{c.Scale, 1}));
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
}

// A failing request recurs every frame: each kind (the error and the request, major and minor)
// is said once.
TEST_F(X11Application, SaysEachKindOfErrorOnce) {
  const auto opened = TX11Connection::Open(server_.Display().c_str());
  ASSERT_TRUE(opened.IsOk()) << opened.Why();
  const auto& connection = opened.Value();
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
  TRunning running{MakeGivenWindow(static_cast<xcb_window_t>(w))};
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

// A window another client made on a screen of colour cells, of 16 or of 30 bits: the field
// alone, in the window's own colour map, each grey the nearest the visual holds.
class X11GivenWindowTest : public ::testing::TestWithParam<const char*> {};

TEST_P(X11GivenWindowTest, ShowsTheFieldInTheNearestGreys) {
  const test::XvfbServer server{{"-screen", "0", GetParam()}};
  ASSERT_TRUE(server.Running());
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  ::unsetenv("VELMIRA_PRESENT");
  test::XObserver observer{server.Display()};
  const Window w = observer.MakeWindow(40, 30, 300, 200);
  {
    TRunning running{MakeGivenWindow(static_cast<xcb_window_t>(w))};
    ASSERT_EQ(running.app.Open().Code, 0);
    static_cast<void>(running.app.Run(running.back_end, 300ms));
    std::this_thread::sleep_for(100ms);  // the server takes the last frame's requests
    TMainForm& form = running.app.MainForm();
    const auto images = form.Images();
    const auto field = static_cast<std::size_t>(
        std::find(images.begin(), images.end(), &form.RenderAreaImage) - images.begin());
    const TWindowPicture expected{form, TPictureLayout::Field(field),          300,
                                  200,  TPixelPacking{0xFF, 0xFF00, 0xFF0000}, clBlack};
    std::vector<std::uint32_t> colours(std::size_t{300} * 200);
    expected.PaintAll(colours.data(), 300);
    ::Display* d = XOpenDisplay(server.Display().c_str());
    const TShown shown{d, w};
    XImage* image = XGetImage(d, w, 0, 0, 300, 200, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int differing = 0;
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        const TColor colour =
            colours[static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)];
        differing += shown.ShowsNearest(XGetPixel(image, x, y), GreenOf(colour)) ? 0 : 1;
        lit += colour != clBlack ? 1 : 0;
      }
    }
    XDestroyImage(image);
    XCloseDisplay(d);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 10);
  }
  ::unsetenv("DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(Visuals, X11GivenWindowTest,
                         ::testing::Values("1024x768x8", "1024x768x16", "1024x768x30"),
                         [](const auto& tp) {
                           return "Depth" + std::string{tp.param}.substr(
                                                std::string{tp.param}.rfind('x') + 1);
                         });

TEST_F(X11Application, SetsAScreenSaversSeedApartByItsWindowAndPlace) {
  const Window first = observer_.MakeWindow(0, 0, 320, 200);
  const Window second = observer_.MakeWindow(0, 0, 320, 200);
  const auto salt = [](std::unique_ptr<TX11WindowSource> source) {
    TRunning running{std::move(source)};
    EXPECT_EQ(running.app.Open().Code, 0);
    EXPECT_EQ(running.app.RunTime().Random.SeedMix, SeedMixOf(running.back_end.SeedSalt()));
    return running.back_end.SeedSalt();
  };
  const std::uint64_t a = salt(MakeGivenWindow(static_cast<xcb_window_t>(first)));
  const std::uint64_t b = salt(MakeGivenWindow(static_cast<xcb_window_t>(second)));
  observer_.MoveWindow(first, 640, 0);
  const std::uint64_t moved = salt(MakeGivenWindow(static_cast<xcb_window_t>(first)));
  EXPECT_NE(a, 0U);
  EXPECT_NE(a, b);
  EXPECT_NE(a, moved);
  // A window of its own keeps the time of day alone.
  EXPECT_EQ(salt(MakeOwnWindow()), 0U);
}

// Xft.dpi read as Windows reads its dpi: the dots per inch over 96, whole device pixels each.
TEST(X11Scale, ReadsXftDpi) {
  struct TCase {
    const char* Resources;
    TScale Scale;
  };
  for (const TCase c : {
           TCase{"", {1, 1}},
           TCase{"Xft.dpi:\t96\n", {1, 1}},
           TCase{"Xft.dpi:\t192\n", {2, 1}},
           TCase{"Xft.dpi:\t144\n", {3, 2}},
           TCase{"Xft.dpi:\t120\n", {5, 4}},
           TCase{"Xft.dpi:\t191.6\n", {2, 1}},  // a whole dpi, as Windows has it
           TCase{"Xft.dpi:\t97.2\n", {97, 96}},
           TCase{"Xft.dpi: 288", {3, 1}},
           TCase{"Xft.dpi:\t72\n", {1, 1}},
           TCase{"Xft.dpi:\tlarge\n", {1, 1}},
           TCase{"Xft.dpi:\tnan\n", {1, 1}},
           TCase{"Xft.dpi:\tNaN\n", {1, 1}},
           TCase{"Xft.dpi:\t-nan\n", {1, 1}},
           TCase{"Xft.dpi:\tinf\n", {1, 1}},
           TCase{"Xft.dpi:\t-inf\n", {1, 1}},
           TCase{"Xft.dpi:\t-192\n", {1, 1}},
           TCase{"Xft.dpi:\t0\n", {1, 1}},
           TCase{"Xft.dpi:\t1e999\n", {1, 1}},  // beyond a double: not a number it can hold
           TCase{"Xft.dpi:\t1535\n", {1535, 96}},
           TCase{"Xft.dpi:\t1536\n", {kLargestWindowScale, 1}},
           TCase{"Xft.dpi:\t99999\n", {kLargestWindowScale, 1}},
           TCase{"Xft.dpis:\t192\nXcursor.size: 48\n", {1, 1}},
           TCase{" Xft.dpi :  192  \n", {2, 1}},  // blanks around the key and the value
           TCase{"Xft.dpi:\t96\nXft.dpi:\t192\n", {2, 1}},
           TCase{"Xft.dpi:\t192\nXft.dpi:\tnan\n", {1, 1}},  // the last one stands
       }) {
    const TScale scale = ScaleOfResources(c.Resources);
    EXPECT_EQ(scale, c.Scale) << c.Resources << ": " << scale.Numerator << "/" << scale.Denominator;
  }
}

// A scale that would make the window larger than the work area gives way to the largest whole
// one that fits, at least 1.
TEST(X11Scale, FitsTheWindowInTheWorkArea) {
  struct TCase {
    TScale Asked;
    TX11WorkArea Area;
    TScale Taken;
  };
  for (const TCase c : {
           TCase{{2, 1}, {0, 0, 1280, 1024}, {2, 1}}, TCase{{3, 2}, {0, 0, 1280, 1024}, {3, 2}},
           TCase{{16, 1}, {0, 0, 1280, 1024}, {2, 1}},
           TCase{{3, 1}, {0, 0, 1587, 1203}, {3, 1}},  // exactly its size
           TCase{{3, 1}, {0, 0, 1586, 1203}, {2, 1}},  // a pixel short across
           TCase{{3, 1}, {0, 0, 1587, 1202}, {2, 1}},  // and down
           TCase{{3, 2}, {0, 0, 792, 2000}, {1, 1}}, TCase{{2, 1}, {0, 0, 640, 480}, {1, 1}},
           TCase{{2, 1}, {0, 0, 300, 200}, {1, 1}},  // never below 1
       }) {
    EXPECT_EQ(FittingScale(c.Asked, 529, 401, c.Area), c.Taken)
        << c.Asked.Numerator << "/" << c.Asked.Denominator << " in " << c.Area.Width << " x "
        << c.Area.Height;
  }
}

// The pixel formats alone, as bytes: every size a server's pixels come in, in both image byte
// orders, so that a client of either order draws the same picture on a server of either.
TX11VisualInfo Visual(int depth, int bits, std::uint32_t red, std::uint32_t green,
                      std::uint32_t blue, bool msb) {
  return {TX11VisualInfo::TClass::Masks, red, green, blue, depth, bits, 32, msb};
}

std::vector<std::uint8_t> Written(const TX11PixelFormat& format, TColor colour) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(format.BytesPerPixel()));
  format.Write(&colour, 1, bytes.data());
  return bytes;
}

TEST(X11PixelFormat, WritesEachPixelSizeInTheServersByteOrder) {
  TGreyCells cells{};
  for (std::size_t level = 0; level < cells.size(); ++level) {
    cells[level] = static_cast<std::uint32_t>(level ^ 0x5AU);
  }
  struct TCase {
    const char* Name;
    TX11VisualInfo Visual;
    TColor Colour;
    std::vector<std::uint8_t> LeastFirst;  // the bytes on an LSBFirst server
  };
  const TColor rgb = 0x563412;  // red 0x12, green 0x34, blue 0x56
  const TCase cases[] = {
      {"depth 24 in 32 bits",
       Visual(24, 32, 0xFF0000, 0xFF00, 0xFF, false),
       rgb,
       {0x56, 0x34, 0x12, 0x00}},
      {"depth 32: alpha opaque",
       Visual(32, 32, 0xFF0000, 0xFF00, 0xFF, false),
       rgb,
       {0x56, 0x34, 0x12, 0xFF}},
      {"BGR order", Visual(24, 32, 0xFF, 0xFF00, 0xFF0000, false), rgb, {0x12, 0x34, 0x56, 0}},
      {"depth 24 in 24 bits",
       Visual(24, 24, 0xFF0000, 0xFF00, 0xFF, false),
       rgb,
       {0x56, 0x34, 0x12}},
      // 240 is 962.8 of 1023, 29.2 of 31, 59.3 of 63, 6.6 of 7 and 2.8 of 3.
      {"depth 30",
       Visual(30, 32, 0x3FF00000, 0xFFC00, 0x3FF, false),
       Grey(240),
       {0xC3, 0x0F, 0x3F, 0x3C}},
      {"depth 16", Visual(16, 16, 0xF800, 0x7E0, 0x1F, false), Grey(240), {0x7D, 0xEF}},
      {"depth 15", Visual(15, 16, 0x7C00, 0x3E0, 0x1F, false), Grey(240), {0xBD, 0x77}},
      {"depth 8, 3-3-2", Visual(8, 8, 0x7, 0x38, 0xC0, false), Grey(240), {0xFF}},
      {"depth 8, 3-3-2, mid grey", Visual(8, 8, 0x7, 0x38, 0xC0, false), Grey(128), {0xA4}},
      {"colour cells",
       {TX11VisualInfo::TClass::ColourCells, 0, 0, 0, 8, 8, 32, false},
       Grey(0x80),
       {0xDA}},
  };
  for (const TCase& c : cases) {
    for (const bool msb : {false, true}) {
      TX11VisualInfo visual = c.Visual;
      visual.MostSignificantFirst = msb;
      const auto made = TX11PixelFormat::Of(visual, &cells);
      ASSERT_TRUE(made.IsOk()) << c.Name << ": " << made.Why();
      std::vector<std::uint8_t> expected = c.LeastFirst;
      if (msb) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(Written(made.Value(), c.Colour), expected) << c.Name << (msb ? ", MSB" : ", LSB");
      // The window's background, sent as a number, is the same pixel in either order.
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < c.LeastFirst.size(); ++i) {
        value |= std::uint32_t{c.LeastFirst[i]} << (8 * i);
      }
      EXPECT_EQ(made->Pixel(c.Colour), value) << c.Name;
    }
  }
}

// Our 32-bit pixels go straight into the server's only where the server reads them as this
// machine stores them; that packing and the row writer agree.
TEST(X11PixelFormat, PacksStraightOnlyInThisMachinesOrderOfEightBitChannels) {
  const bool native_msb = std::endian::native == std::endian::big;
  struct TCase {
    TX11VisualInfo Visual;
    bool Direct;
  };
  for (const TCase c : {TCase{Visual(24, 32, 0xFF0000, 0xFF00, 0xFF, native_msb), true},
                        TCase{Visual(32, 32, 0xFF0000, 0xFF00, 0xFF, native_msb), true},
                        TCase{Visual(24, 32, 0xFF0000, 0xFF00, 0xFF, !native_msb), false},
                        TCase{Visual(24, 24, 0xFF0000, 0xFF00, 0xFF, native_msb), false},
                        TCase{Visual(30, 32, 0x3FF00000, 0xFFC00, 0x3FF, native_msb), false},
                        TCase{Visual(16, 16, 0xF800, 0x7E0, 0x1F, native_msb), false}}) {
    const auto made = TX11PixelFormat::Of(c.Visual);
    ASSERT_TRUE(made.IsOk()) << made.Why();
    ASSERT_EQ(made->Direct().has_value(), c.Direct) << c.Visual.Depth;
    if (!c.Direct) continue;
    for (const TColor colour : {clBlack, clBtnFace, TColor{0x563412}, Grey(255)}) {
      const std::uint32_t packed = made->Direct()->Pack(colour);
      std::uint32_t stored = 0;
      std::memcpy(&stored, Written(made.Value(), colour).data(), 4);
      EXPECT_EQ(packed, stored) << std::hex << colour;
    }
  }
}

// Each of our 256 levels becomes the nearest level a channel of any width holds.
TEST(X11PixelFormat, TakesEachChannelsNearestLevel) {
  for (const int bits : {1, 2, 3, 5, 6, 8, 10, 12}) {
    const std::uint32_t top = (1U << static_cast<unsigned>(bits)) - 1;
    const auto made = TX11PixelFormat::Of(Visual(30, 32, top << 20U, top << 10U, top, false));
    if (bits > 10) {
      EXPECT_FALSE(made.IsOk()) << bits << " bits a channel overlap";
      continue;
    }
    ASSERT_TRUE(made.IsOk()) << made.Why();
    for (std::uint32_t v = 0; v < 256; ++v) {
      const long long wanted = static_cast<long long>(v) * top;
      long long best = 0;
      for (long long k = 1; k <= top; ++k) {
        if (std::llabs(k * 255 - wanted) < std::llabs(best * 255 - wanted)) best = k;
      }
      const std::uint32_t pixel = made->Pixel(Grey(v));
      EXPECT_EQ(pixel, (best << 20U) | (best << 10U) | best) << bits << " bits, level " << v;
    }
  }
}

TEST(X11PixelFormat, PadsRowsToTheScanlinePad) {
  struct TCase {
    int Bits;
    int Pad;
    int Width;
    std::size_t Bytes;
  };
  for (const TCase c : {TCase{8, 32, 5, 8}, TCase{8, 8, 5, 5}, TCase{16, 32, 3, 8},
                        TCase{24, 32, 3, 12}, TCase{32, 32, 3, 12}, TCase{16, 64, 5, 16}}) {
    TX11VisualInfo visual = Visual(c.Bits == 32 ? 24 : c.Bits, c.Bits, 0x7, 0x38, 0xC0, false);
    visual.ScanlinePad = c.Pad;
    const auto made = TX11PixelFormat::Of(visual);
    ASSERT_TRUE(made.IsOk()) << made.Why();
    EXPECT_EQ(made->RowBytes(c.Width), c.Bytes) << c.Bits << " bits, pad " << c.Pad;
  }
}

TEST(X11PixelFormat, RefusesWhatItCannotDrawIn) {
  struct TCase {
    TX11VisualInfo Visual;
    const char* Refusal = nullptr;
  };
  const TCase cases[] = {
      {Visual(4, 4, 0x1, 0x2, 0xC, false),
       "the screen's pixels are 4 bits: velmira draws in "
       "pixels of 8, 16, 24 or 32"},
      {Visual(1, 1, 0, 0, 0, false),
       "the screen's pixels are 1 bits: velmira draws in pixels "
       "of 8, 16, 24 or 32"},
      {Visual(16, 16, 0xF800, 0xFE0, 0x1F, false),
       "the screen's TrueColor masks are not three runs of its bits"},
      {Visual(16, 16, 0xF800, 0x7E0, 0x15, false),
       "the screen's TrueColor masks are not three runs of its bits"},
      {Visual(15, 16, 0xF800, 0x7E0, 0x1F, false),
       "the screen's TrueColor masks are not three runs of its bits"},
      {{TX11VisualInfo::TClass::ColourCells, 0, 0, 0, 8, 8, 32, false},
       "the screen's colour map gave no greys"},
  };
  for (const TCase& c : cases) {
    const auto made = TX11PixelFormat::Of(c.Visual);
    EXPECT_FALSE(made.IsOk());
    EXPECT_EQ(made.Why(), c.Refusal);
  }
}

}  // namespace
}  // namespace velmira
