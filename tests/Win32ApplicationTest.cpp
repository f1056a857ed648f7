// SPDX-License-Identifier: MIT
// Win32ApplicationTest.cpp: the Win32 back end with the program's own window: its frame and
// style, real timers in the real loop, the picture exactly as drawn, the mouse with its capture,
// the window at another DPI or a fixed scale, and ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "Dpi.h"
#include "LiveApplication.h"
#include "MainWindow.h"
#include "UserLocale.h"
#include "Utf16.h"
#include "Win32Application.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

std::string TitleOf(HWND window) {
  wchar_t text[256] = {};
  const int n = GetWindowTextW(window, text, 256);
  return Narrow({text, static_cast<std::size_t>(n)});
}

// The program's window as velmira.exe makes it, at `fixed_scale` or the desktop's DPI.
struct MainWindowApp {
  explicit MainWindowApp(std::optional<int> fixed_scale = std::nullopt)
      : Source(new TMainWindow{fixed_scale}),
        BackEnd(GetModuleHandleW(nullptr), std::unique_ptr<TWin32WindowSource>{Source}),
        App(BackEnd, UserNumberFormat()) {}
  TMainWindow* Source;  // owned by BackEnd
  TWin32Application BackEnd;
  TLiveApplication App;
};

// A pixel of the picture, 0x00RRGGBB, as a TColor.
std::uint32_t Shown(TColor c) {
  return RedOf(c) << 16U | GreenOf(c) << 8U | BlueOf(c);
}

std::uint32_t ButtonFace() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  return GetRValue(face) << 16U | GetGValue(face) << 8U | GetBValue(face);
}

// How many pixels of the picture differ from the form's client area drawn `scale` times larger
// (each pixel an s × s block); `stars` counts the lit pixels of the surface.
int DifferingFromTheFormAtScale(const TWin32Presenter& shown, const TMainForm& form, int scale,
                                int& stars) {
  const TBitmap& drawn = *form.RenderAreaImage.Picture();
  const std::uint32_t margin = ButtonFace();
  int differing = 0;
  stars = 0;
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      const int cx = x / scale;
      const int cy = y / scale;
      const bool on_surface = cx >= 8 && cx < 520 && cy >= 8 && cy < 392;
      std::uint32_t expected = margin;
      if (on_surface) {
        const TColor c = drawn.Pixel(cx - 8, cy - 8);
        expected = Shown(c);
        stars += c != clBlack ? 1 : 0;
      }
      differing += shown.Pixels()[y * shown.Width() + x] != expected ? 1 : 0;
    }
  }
  return differing;
}

class Win32ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const TEnding opened = app_.App.Open();
    ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
    window_ = app_.BackEnd.Window();
  }
  void Mouse(UINT message, int x, int y, WPARAM held) {
    SendMessageW(window_, message, held, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  int Run(std::chrono::milliseconds limit) { return app_.App.Run(app_.BackEnd, limit).Code; }
  TMainForm& Form() { return app_.App.MainForm(); }
  const TWin32Presenter& Presenter() const { return *app_.BackEnd.Presenter(); }

  MainWindowApp app_;
  HWND window_ = nullptr;
};

TEST_F(Win32ApplicationTest, MakesAFixedWindowOfTheFormsClientSize) {
  EXPECT_EQ(TitleOf(window_), "MainForm");
  RECT client{};
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 529);
  EXPECT_EQ(client.bottom, 401);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  EXPECT_NE(style & WS_CAPTION, 0U);
  EXPECT_NE(style & WS_SYSMENU, 0U);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0U);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0U);
  EXPECT_EQ(style & WS_THICKFRAME, 0U);
  EXPECT_NE(GetClassLongPtrW(window_, GCLP_HICON), 0U) << "the main icon, large";
  EXPECT_NE(GetClassLongPtrW(window_, GCLP_HICONSM), 0U) << "and small";
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  RECT frame{};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(frame.left, 194);
  EXPECT_EQ(frame.top, 117);
  EXPECT_GT(origin.y, frame.top) << "a caption above the client area";
}

TEST_F(Win32ApplicationTest, RunsTheTimersAndItsPictureIsEachFrameAsDrawn) {
  TMainForm& form = Form();
  Run(1100ms);
  // 21 or 22 frames are due; a busy test machine may drop a few, never add any.
  EXPECT_GE(form.PointCount, 15 * 100);
  EXPECT_LE(form.PointCount, 22 * 100);
  EXPECT_TRUE(
      std::regex_match(TitleOf(window_), std::regex{R"(Velmira \(\d+\.\d fps\) 3\.1415926536)"}))
      << TitleOf(window_);

  const TWin32Presenter& shown = Presenter();
  ASSERT_EQ(shown.Width(), 529);
  ASSERT_EQ(shown.Height(), 401);
  int stars = 0;
  EXPECT_EQ(DifferingFromTheFormAtScale(shown, form, 1, stars), 0);
  EXPECT_GT(stars, 10);
}

TEST_F(Win32ApplicationTest, APressOnTheStarsHoldsTheMouseUntilEveryButtonIsUp) {
  TMainForm& form = Form();
  Mouse(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON);
  EXPECT_EQ(GetCapture(), window_);
  Mouse(WM_RBUTTONUP, 300, 200, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Mouse(WM_LBUTTONDOWN, 4, 200, MK_LBUTTON);  // on the margin
  Mouse(WM_LBUTTONUP, 4, 200, 0);
  EXPECT_FALSE(form.ShowPointCount);

  Mouse(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  EXPECT_TRUE(form.ShowPointCount);
  Run(150ms);
  EXPECT_TRUE(
      std::regex_match(TitleOf(window_), std::regex{R"(\d+00 renderized points \(\d+\.\d sec\))"}))
      << TitleOf(window_);
  Mouse(WM_XBUTTONDOWN, 300, 200, MAKEWPARAM(MK_LBUTTON | MK_XBUTTON1, XBUTTON1));
  Mouse(WM_XBUTTONUP, 300, 200, MAKEWPARAM(MK_LBUTTON, XBUTTON1));
  EXPECT_EQ(GetCapture(), window_) << "the left button is still down";
  Mouse(WM_LBUTTONUP, 900, -40, 0);  // outside the window, as the capture delivers it
  EXPECT_FALSE(form.ShowPointCount);
  EXPECT_EQ(GetCapture(), nullptr);
  Run(600ms);
  EXPECT_EQ(TitleOf(window_).rfind("Velmira (", 0), 0U) << TitleOf(window_);
}

TEST_F(Win32ApplicationTest, ACaptureTakenAwayCountsAsARelease) {
  TMainForm& form = Form();
  Mouse(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  ASSERT_TRUE(form.ShowPointCount);
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetCapture(other);
  EXPECT_FALSE(form.ShowPointCount);
  ReleaseCapture();
  DestroyWindow(other);
  // The release that follows, after the window lost track of the button, changes nothing.
  Mouse(WM_LBUTTONUP, 300, 200, 0);
  EXPECT_FALSE(form.ShowPointCount);
}

TEST_F(Win32ApplicationTest, FramesGoOnWhileWindowsRunsAMoveLoopOfItsOwn) {
  TMainForm& form = Form();
  SendMessageW(window_, WM_ENTERSIZEMOVE, 0, 0);
  // What Windows' own loop does while the user drags the window: it dispatches, nothing more.
  const auto end = std::chrono::steady_clock::now() + 600ms;
  while (std::chrono::steady_clock::now() < end) {
    MSG message{};
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  SendMessageW(window_, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_GE(form.PointCount, 5 * 100) << "about 12 frames were due";
  EXPECT_LE(form.PointCount, 13 * 100);
}

TEST_F(Win32ApplicationTest, AChangeOfTheUsersButtonFaceRepaintsTheMarginAtOnce) {
  // The user's colour comes back however the test ends.
  struct Restore {
    explicit Restore(COLORREF colour) : Colour(colour) {}
    COLORREF Colour;
    ~Restore() {
      const int element = COLOR_BTNFACE;
      SetSysColors(1, &element, &Colour);
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    Restore(Restore&&) = delete;
    Restore& operator=(Restore&&) = delete;
  } restore{GetSysColor(COLOR_BTNFACE)};
  Run(100ms);
  const int element = COLOR_BTNFACE;
  const COLORREF chosen = RGB(0x12, 0x34, 0x56);
  // Windows tells every window with WM_SYSCOLORCHANGE.
  ASSERT_NE(SetSysColors(1, &element, &chosen), FALSE);
  const TWin32Presenter& shown = Presenter();
  for (const int at : {0, 528, 400 * 529, 401 * 529 - 1}) {
    EXPECT_EQ(shown.Pixels()[at], 0x123456U) << at;
  }
}

TEST_F(Win32ApplicationTest, EndsWithCodeZeroWhenClosed) {
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(Run(5s), 0);
  EXPECT_LT(Form().PointCount, 500);  // it did not wait the five seconds
  EXPECT_EQ(app_.BackEnd.Window(), nullptr);
}

TEST_F(Win32ApplicationTest, EndsWithCodeZeroWhenTheSessionEnds) {
  PostMessageW(window_, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(Run(5s), 0);
  EXPECT_LT(Form().PointCount, 500);
}

// What Windows does when the window moves to a monitor of `dpi`: asks the window its size there,
// then suggests a rectangle. The one this test suggests holds `client` under the window's frame
// as Wine draws it, so that the client area shows whether the window took the rectangle.
void MoveToAMonitorOf(HWND window, unsigned dpi, SIZE client) {
  RECT frame{};
  GetWindowRect(window, &frame);
  RECT suggested{0, 0, client.cx, client.cy};
  AdjustWindowRectExForDpi(&suggested, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                           FALSE, 0, GetDpiForWindow(window));
  OffsetRect(&suggested, frame.left - suggested.left, frame.top - suggested.top);
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

TEST_F(Win32ApplicationTest, AtTwiceTheDpiEveryPixelIsATwoByTwoBlockAndTheMouseMapsBack) {
  SIZE asked{};
  SendMessageW(window_, WM_GETDPISCALEDSIZE, 96, reinterpret_cast<LPARAM>(&asked));
  RECT frame{};
  GetWindowRect(window_, &frame);
  EXPECT_EQ(asked.cx, frame.right - frame.left) << "at its own DPI, the size it has";
  EXPECT_EQ(asked.cy, frame.bottom - frame.top);
  SendMessageW(window_, WM_GETDPISCALEDSIZE, 192, reinterpret_cast<LPARAM>(&asked));
  EXPECT_GE(asked.cx, 1058);
  EXPECT_GE(asked.cy, 802);

  MoveToAMonitorOf(window_, 192, {1058, 802});
  EXPECT_EQ(ClientSize(window_).cx, 1058);
  EXPECT_EQ(ClientSize(window_).cy, 802);
  Run(300ms);
  ASSERT_EQ(Presenter().Width(), 1058);
  ASSERT_EQ(Presenter().Height(), 802);
  int stars = 0;
  EXPECT_EQ(DifferingFromTheFormAtScale(Presenter(), Form(), 2, stars), 0);
  EXPECT_GT(stars, 10);

  // The surface's first and last device pixels, and the margin's just beside them.
  struct Press {
    int X, Y;
    bool OnTheStars;
  };
  for (const Press p : {Press{16, 400, true}, Press{15, 400, false}, Press{1039, 783, true},
                        Press{1040, 400, false}, Press{500, 784, false}}) {
    Mouse(WM_LBUTTONDOWN, p.X, p.Y, MK_LBUTTON);
    EXPECT_EQ(Form().ShowPointCount, p.OnTheStars) << p.X << ", " << p.Y;
    Mouse(WM_LBUTTONUP, p.X, p.Y, 0);
  }

  MoveToAMonitorOf(window_, 96, {529, 401});
  EXPECT_EQ(ClientSize(window_).cx, 529);
  Run(100ms);
  ASSERT_EQ(Presenter().Width(), 529);
  EXPECT_EQ(DifferingFromTheFormAtScale(Presenter(), Form(), 1, stars), 0);
}

TEST_F(Win32ApplicationTest, AtOneAndAHalfTimesTheDpiEachPixelTakesWholeDevicePixels) {
  MoveToAMonitorOf(window_, 144, {793, 601});
  EXPECT_EQ(ClientSize(window_).cx, 793);
  EXPECT_EQ(ClientSize(window_).cy, 601);
  Run(200ms);
  const TWin32Presenter& shown = Presenter();
  ASSERT_EQ(shown.Width(), 793);
  ASSERT_EQ(shown.Height(), 601);
  // Pixel 8, where the surface starts, begins at device pixel 12; 519, its last, ends at 780.
  const std::uint32_t face = ButtonFace();
  const auto at = [&](int x, int y) { return shown.Pixels()[y * shown.Width() + x]; };
  EXPECT_EQ(at(11, 300), face);
  EXPECT_NE(at(12, 300), face);
  EXPECT_NE(at(779, 300), face);
  EXPECT_EQ(at(780, 300), face);
  Mouse(WM_LBUTTONDOWN, 11, 300, MK_LBUTTON);
  EXPECT_FALSE(Form().ShowPointCount);
  Mouse(WM_LBUTTONUP, 11, 300, 0);
  Mouse(WM_LBUTTONDOWN, 12, 300, MK_LBUTTON);
  EXPECT_TRUE(Form().ShowPointCount);
  Mouse(WM_LBUTTONUP, 12, 300, 0);
}

TEST(Win32MainWindow, AFixedScaleHoldsOnEveryMonitorAndPlacesTheWindowAlike) {
  MainWindowApp app{2};
  const TEnding opened = app.App.Open();
  ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
  HWND window = app.BackEnd.Window();
  RECT frame{};
  GetWindowRect(window, &frame);
  // At twice the designed place, unless that reaches past the screen's edge (the test's screen
  // is too small for it): then as far left and up as it takes to fit.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_NE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor), FALSE);
  const RECT& work = monitor.rcWork;
  EXPECT_EQ(frame.left, std::min<LONG>(2 * 194, work.right - (frame.right - frame.left)));
  EXPECT_EQ(frame.top, std::min<LONG>(2 * 117, work.bottom - (frame.bottom - frame.top)));
  EXPECT_GE(frame.left, work.left);
  EXPECT_GE(frame.top, work.top);
  EXPECT_EQ(ClientSize(window).cx, 1058);
  EXPECT_EQ(ClientSize(window).cy, 802);
  MoveToAMonitorOf(window, 144, {1058, 802});
  EXPECT_EQ(app.App.Run(app.BackEnd, 300ms).Code, 0);
  ASSERT_EQ(app.BackEnd.Presenter()->Width(), 1058);
  int stars = 0;
  EXPECT_EQ(DifferingFromTheFormAtScale(*app.BackEnd.Presenter(), app.App.MainForm(), 2, stars), 0);
  EXPECT_GT(stars, 10);
}

// The test's screen, 1280 × 1024, holds the window twice over but not three times.
void ExpectTheTestsScreen(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_NE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor), FALSE);
  ASSERT_EQ(monitor.rcWork.right - monitor.rcWork.left, 1280);
  ASSERT_EQ(monitor.rcWork.bottom - monitor.rcWork.top, 1024);
}

TEST(Win32MainWindow, NeverTakesAScaleThatWouldMakeItLargerThanItsMonitor) {
  // A fixed scale, and a monitor's DPI after a move: what it asks for when that fits, else the
  // largest whole scale that fits; at least 1, and never below it for a DPI under 96.
  struct Case {
    std::optional<int> Fixed;
    unsigned MovedToDpi;  // 0: not moved
    SIZE Client;
  };
  for (const Case c : {Case{3, 0, {1058, 802}}, Case{16, 0, {1058, 802}},
                       Case{std::nullopt, 288, {1058, 802}}, Case{std::nullopt, 240, {1058, 802}},
                       Case{std::nullopt, 144, {793, 601}}, Case{std::nullopt, 48, {529, 401}},
                       Case{std::nullopt, 95, {529, 401}}, Case{std::nullopt, 1, {529, 401}}}) {
    SCOPED_TRACE(testing::Message() << c.Fixed.value_or(0) << " " << c.MovedToDpi);
    MainWindowApp app{c.Fixed};
    const TEnding opened = app.App.Open();
    ASSERT_TRUE(opened.Failure.empty()) << opened.Failure;
    HWND window = app.BackEnd.Window();
    ExpectTheTestsScreen(window);
    if (c.MovedToDpi != 0) {
      // Asked first for its size there, then given the rectangle that size makes.
      SIZE asked{};
      SendMessageW(window, WM_GETDPISCALEDSIZE, c.MovedToDpi, reinterpret_cast<LPARAM>(&asked));
      RECT frame{0, 0, c.Client.cx, c.Client.cy};
      AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                               FALSE, 0, c.MovedToDpi);
      EXPECT_EQ(asked.cx, frame.right - frame.left);
      EXPECT_EQ(asked.cy, frame.bottom - frame.top);
      // Windows suggests what the DPI asks for; the window takes what fits.
      const TScale wanted = ScaleAtDpi(c.MovedToDpi);
      MoveToAMonitorOf(window, c.MovedToDpi, {wanted.Device(529), wanted.Device(401)});
    }
    EXPECT_EQ(ClientSize(window).cx, c.Client.cx);
    EXPECT_EQ(ClientSize(window).cy, c.Client.cy);
    EXPECT_EQ(app.App.Run(app.BackEnd, 100ms).Code, 0);
    EXPECT_EQ(app.BackEnd.Presenter()->Width(), c.Client.cx);
    EXPECT_EQ(app.BackEnd.Presenter()->Height(), c.Client.cy);
  }
}

TEST(Win32Dpi, ScalesByTheDpiOver96) {
  struct Dpi {
    unsigned Given;
    TScale Scale;
  };
  // Never below 1 (a density under 96 keeps the designed size); the largest density taken, and
  // the first beyond it, which Windows never gives.
  for (const Dpi d : {Dpi{96, {1, 1}}, Dpi{192, {2, 1}}, Dpi{288, {3, 1}}, Dpi{144, {3, 2}},
                      Dpi{120, {5, 4}}, Dpi{0, {1, 1}}, Dpi{95, {1, 1}}, Dpi{48, {1, 1}},
                      Dpi{1, {1, 1}}, Dpi{97, {97, 96}}, Dpi{1536, {16, 1}}, Dpi{1537, {1, 1}}}) {
    EXPECT_EQ(ScaleAtDpi(d.Given), d.Scale) << d.Given;
  }
}

TEST(Win32Dpi, TakesTheScaleAskedForWhenItFitsElseTheLargestWholeOneThatDoes) {
  struct Fit {
    TScale Wanted;
    TDeviceSize Room;
    TScale Taken;
  };
  // A 529 × 401 client area in a frame of 16 × 39, as on a 1280 × 1024 work area and others.
  for (const Fit f : {Fit{{3, 2}, {1280, 1024}, {3, 2}}, Fit{{2, 1}, {1280, 1024}, {2, 1}},
                      Fit{{2, 1}, {1074, 841}, {2, 1}}, Fit{{2, 1}, {1073, 841}, {1, 1}},
                      Fit{{2, 1}, {1074, 840}, {1, 1}}, Fit{{5, 2}, {1280, 1024}, {2, 1}},
                      Fit{{16, 1}, {1280, 1024}, {2, 1}}, Fit{{16, 1}, {8480, 6455}, {16, 1}},
                      Fit{{16, 1}, {8479, 6455}, {15, 1}}, Fit{{3, 2}, {800, 600}, {1, 1}},
                      Fit{{2, 1}, {300, 200}, {1, 1}}, Fit{{1, 1}, {300, 200}, {1, 1}}}) {
    const TScale taken = FittingScale(f.Wanted, {529, 401}, {16, 39}, f.Room);
    EXPECT_EQ(taken, f.Taken) << f.Wanted.Numerator << "/" << f.Wanted.Denominator << " in "
                              << f.Room.Width << " x " << f.Room.Height;
  }
}

TEST(Win32Text, RoundTripsUtf8AndReadsTheLocalesSeparator) {
  const std::string text =
      "Velmira (20\xd9\xab"
      "0 fps) \xf0\x9f\x8c\x9f";
  EXPECT_EQ(Narrow(Widen(text)), text);
  EXPECT_EQ(Widen("\xc3\xa9").size(), 1U);
  EXPECT_EQ(Widen("\xf0\x9f\x8c\x9f").size(), 2U) << "a surrogate pair";
  EXPECT_FALSE(UserNumberFormat().DecimalSeparator().empty());
}

}  // namespace
}  // namespace velmira
