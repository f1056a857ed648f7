// SPDX-License-Identifier: MIT
// Win32SaverTest.cpp: the screen saver's back end in real windows: a preview inside a parent
// window and the saver over the whole desktop, each picture exactly the field scaled as on
// every platform, a field of its own on each monitor, what ends the saver and what does not,
// and a preview that ends with its parent.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LiveApplication.h"
#include "MonitorField.h"
#include "Monitors.h"
#include "PreviewWindow.h"
#include "SaverWindow.h"
#include "UserLocale.h"
#include "Win32Application.h"
#include "WindowPicture.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

// velmira.scr as its switches make it: `source` in the one back end, in the live shell.
template <class TSource>
struct SaverApp {
  explicit SaverApp(TSource* source)
      : Source(source),
        BackEnd(GetModuleHandleW(nullptr), std::unique_ptr<TWin32WindowSource>{source}),
        App(BackEnd, UserNumberFormat()) {}
  // True once something ended the saver.
  bool Ending() { return App.Loop().Quitting(); }
  TSource* Source;  // owned by BackEnd
  TWin32Application BackEnd;
  TLiveApplication App;
};

// Each `monitors[i]` of a `width` × `height` picture should show the field of `forms[i]`:
// black, with that field scaled onto it.
std::vector<std::uint32_t> Expected(const std::vector<const TMainForm*>& forms, int width,
                                    int height, const std::vector<TRect>& monitors) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  const TPixelPacking packing{0x00FF0000, 0x0000FF00, 0x000000FF};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // What of the monitor lies on the picture: a monitor is never drawn beyond it.
    const TRect m = monitors[i];
    const TRect s{std::max(m.Left, 0), std::max(m.Top, 0), std::min(m.Right, width),
                  std::min(m.Bottom, height)};
    const TWindowPicture picture{*forms[i],        TPictureLayout::Field(FieldImageOf(*forms[i])),
                                 s.Right - s.Left, s.Bottom - s.Top,
                                 packing,          clBlack};
    picture.PaintAll(pixels.data() + static_cast<std::ptrdiff_t>(s.Top) * width + s.Left, width);
  }
  return pixels;
}

struct Comparison {
  int Differing = 0;
  int Lit = 0;
};

Comparison Compare(const TWin32Presenter& shown, const std::vector<std::uint32_t>& expected) {
  Comparison c;
  for (int i = 0; i < shown.Width() * shown.Height(); ++i) {
    c.Differing += shown.Pixels()[i] != expected[static_cast<std::size_t>(i)] ? 1 : 0;
    c.Lit += shown.Pixels()[i] != 0 ? 1 : 0;
  }
  return c;
}

// A top-level window of the test's own, as the Control Panel's little screen is one of its own.
class PreviewHost {
 public:
  PreviewHost(int width, int height) {
    window_ = CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 40, 40, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~PreviewHost() {
    if (IsWindow(window_) != FALSE) DestroyWindow(window_);
  }
  PreviewHost(const PreviewHost&) = delete;
  PreviewHost& operator=(const PreviewHost&) = delete;
  PreviewHost(PreviewHost&&) = delete;
  PreviewHost& operator=(PreviewHost&&) = delete;
  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

TEST(Win32SaverPreview, FillsItsParentWithTheFieldShrunkAndEndsWhenTheParentGoes) {
  PreviewHost host{152, 112};  // the size of the Control Panel's preview
  ASSERT_NE(host.Window(), nullptr);
  SaverApp<TPreviewWindow> saver{new TPreviewWindow{host.Window()}};
  const TEnding opened = saver.App.Open();
  ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
  HWND child = saver.BackEnd.Window();
  EXPECT_EQ(GetParent(child), host.Window());
  EXPECT_NE(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)) & WS_CHILD, 0U);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 152);
  EXPECT_EQ(client.bottom, 112);

  EXPECT_EQ(saver.App.Run(saver.BackEnd, 1100ms).Code, 0);
  EXPECT_FALSE(saver.Ending());
  TMainForm& form = saver.App.MainForm();
  EXPECT_GE(form.PointCount, 15 * 100);
  const TWin32Presenter& shown = *saver.BackEnd.Presenter();
  ASSERT_EQ(shown.Width(), 152);
  ASSERT_EQ(shown.Height(), 112);
  const Comparison c = Compare(shown, Expected({&form}, 152, 112, {{0, 0, 152, 112}}));
  EXPECT_EQ(c.Differing, 0);
  EXPECT_GT(c.Lit, 10);

  DestroyWindow(host.Window());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(saver.App.Run(saver.BackEnd, 5s).Code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(saver.BackEnd.Window(), nullptr);
}

TEST(Win32SaverPreview, RefusesAParentThatIsNoWindow) {
  SaverApp<TPreviewWindow> saver{new TPreviewWindow{nullptr}};
  const TEnding opened = saver.App.Open();
  EXPECT_FALSE(opened.Unreachable);
  EXPECT_EQ(opened.Code, 1);
  EXPECT_EQ(opened.Failure.rfind("cannot read the preview window: ", 0), 0U) << opened.Failure;
}

class Win32SaverRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TEnding opened = saver_.App.Open();
    ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
    window_ = saver_.BackEnd.Window();
    ASSERT_NE(GetCursorPos(&start_), FALSE);
    ScreenToClient(window_, &start_);
  }
  // A message to the saver with the pointer at `dx`, `dy` from where it was at the start.
  void SendAt(UINT message, int dx, int dy, WPARAM wparam = 0) {
    const int x = start_.x + dx;
    const int y = start_.y + dy;
    SendMessageW(window_, message, wparam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }

  SaverApp<TSaverWindow> saver_{new TSaverWindow{}};
  HWND window_ = nullptr;
  POINT start_{};
};

TEST_F(Win32SaverRunTest, CoversTheDesktopOnTopWithTheFieldOnEachMonitorAtAWholeScale) {
  const RECT desktop = VirtualScreen();
  RECT frame{};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(frame.left, desktop.left);
  EXPECT_EQ(frame.top, desktop.top);
  EXPECT_EQ(frame.right, desktop.right);
  EXPECT_EQ(frame.bottom, desktop.bottom);
  EXPECT_NE(static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0U);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  EXPECT_NE(style & WS_POPUP, 0U);
  EXPECT_EQ(style & WS_CAPTION, 0U);

  EXPECT_EQ(saver_.App.Run(saver_.BackEnd, 1100ms).Code, 0);
  ASSERT_FALSE(saver_.Ending()) << "nothing that ends the saver happened";
  const TWin32Presenter& shown = *saver_.BackEnd.Presenter();
  const std::vector<TRect> monitors = MonitorsOn(desktop);
  ASSERT_EQ(saver_.Source->Monitors().size(), monitors.size());
  std::vector<const TMainForm*> forms{&saver_.App.MainForm()};
  for (const auto& more : saver_.Source->MoreFields()) forms.push_back(&more->MainForm());
  const Comparison c = Compare(shown, Expected(forms, shown.Width(), shown.Height(), monitors));
  EXPECT_EQ(c.Differing, 0);
  EXPECT_GT(c.Lit, 40);
}

// The saver given two `monitors` of a `width` × `height` desktop, run for a second: both fields
// at the frame rate, each monitor its own field exactly, black where no monitor is, and two
// different fields.
void RunTwoMonitors(const std::vector<TRect>& monitors, int width, int height) {
  SaverApp<TSaverWindow> saver{new TSaverWindow{monitors}};
  const TEnding opened = saver.App.Open();
  ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
  ASSERT_EQ(saver.Source->MoreFields().size(), 1U);
  TMonitorField& right = *saver.Source->MoreFields()[0];
  EXPECT_EQ(right.Area().Left, monitors[1].Left);
  EXPECT_EQ(right.Area().Bottom, monitors[1].Bottom);
  TMainForm& left = saver.App.MainForm();
  EXPECT_NE(saver.App.RunTime().Random.SeedMix, right.RunTime().Random.SeedMix);

  EXPECT_EQ(saver.App.Run(saver.BackEnd, 1100ms).Code, 0);
  ASSERT_FALSE(saver.Ending());
  // Both ran at the frame rate, in the one wait.
  EXPECT_GE(left.PointCount, 15 * 100);
  EXPECT_GE(right.MainForm().PointCount, left.PointCount - 100);
  EXPECT_LE(right.MainForm().PointCount, left.PointCount + 100);

  ASSERT_NE(left.RenderAreaImage.Picture(), nullptr);
  ASSERT_NE(right.MainForm().RenderAreaImage.Picture(), nullptr) << "never drawn";
  const TWin32Presenter& shown = *saver.BackEnd.Presenter();
  const Comparison c =
      Compare(shown, Expected({&left, &right.MainForm()}, width, height, monitors));
  EXPECT_EQ(c.Differing, 0);

  // Born in the same milliseconds, the stars of the two fields are not the same: the newest
  // fifteen of each (the older ones may still be the ones every field starts with).
  int same = 0;
  for (std::size_t i = StarCount - 15; i < StarCount; ++i) {
    const TStarPoint a = left.Stars[i];
    const TStarPoint b = right.MainForm().Stars[i];
    same += a.X == b.X && a.Y == b.Y ? 1 : 0;
  }
  EXPECT_LE(same, 1) << "the same field twice";
}

TEST(Win32SaverRun, EachMonitorShowsAFieldOfItsOwnAtItsOwnScale) {
  // Two monitors side by side on the test's one screen, as the saver would be given them, the
  // right one the shorter, with a part of the picture below it that no monitor shows: the field
  // once over on the left and shrunk on the right; then shrunk on the left and twice over on
  // the right, filling its monitor's width and height.
  const RECT desktop = VirtualScreen();
  const int width = desktop.right - desktop.left;
  const int height = desktop.bottom - desktop.top;
  ASSERT_GE(width, 1280);
  ASSERT_GE(height, 1024);
  for (const int right_width : {400, 1024}) {
    SCOPED_TRACE(right_width);
    const int left_width = width - right_width;
    const std::vector<TRect> monitors{{0, 0, left_width, height},
                                      {left_width, 0, width, right_width * 3 / 4}};
    RunTwoMonitors(monitors, width, height);
  }
  // A monitor that reaches beyond the saver's window on the right and below (one whose picture
  // the window does not cover): its field is drawn in what the window shows of it, nothing
  // beyond, and the other monitor's field is left whole.
  SCOPED_TRACE("beyond the window");
  RunTwoMonitors({{0, 0, width / 2, height}, {width / 2, 0, width + 300, height + 200}}, width,
                 height);
}

TEST_F(Win32SaverRunTest, AMoveOfAFewPixelsOrNoneGoesOnAndAFurtherOneEndsIt) {
  for (const POINT p : {POINT{0, 0}, POINT{2, -2}, POINT{8, 8}, POINT{-8, 0}}) {
    SendAt(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_FALSE(saver_.Ending()) << p.x << ", " << p.y;
  }
  EXPECT_EQ(saver_.App.Run(saver_.BackEnd, 200ms).Code, 0);
  ASSERT_FALSE(saver_.Ending());
  SendAt(WM_MOUSEMOVE, 0, 9);
  EXPECT_TRUE(saver_.Ending());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(saver_.App.Run(saver_.BackEnd, 5s).Code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(Win32SaverRun, EndsOnAnyKeyOrButtonAndWhenItLosesActivation) {
  struct Case {
    const char* Name;
    UINT Message;
    WPARAM Wparam;
  };
  for (const Case c :
       {Case{"key", WM_KEYDOWN, 'A'}, Case{"system key", WM_SYSKEYDOWN, VK_MENU},
        Case{"left", WM_LBUTTONDOWN, MK_LBUTTON}, Case{"right", WM_RBUTTONDOWN, MK_RBUTTON},
        Case{"middle", WM_MBUTTONDOWN, MK_MBUTTON},
        Case{"extra", WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1)},
        Case{"deactivated", WM_ACTIVATE, WA_INACTIVE},
        Case{"another program", WM_ACTIVATEAPP, FALSE}}) {
    SaverApp<TSaverWindow> saver{new TSaverWindow{}};
    const TEnding opened = saver.App.Open();
    ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
    EXPECT_EQ(saver.App.Run(saver.BackEnd, 100ms).Code, 0);
    ASSERT_FALSE(saver.Ending()) << c.Name;
    SendMessageW(saver.BackEnd.Window(), c.Message, c.Wparam, 0);
    EXPECT_TRUE(saver.Ending()) << c.Name;
    EXPECT_EQ(saver.App.Run(saver.BackEnd, 5s).Code, 0) << c.Name;
  }
}

}  // namespace
}  // namespace velmira
