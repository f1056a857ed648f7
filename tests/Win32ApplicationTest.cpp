// SPDX-License-Identifier: MIT
// Win32ApplicationTest.cpp: the Win32 back end in a real window: its frame and style, real
// timers in the real loop, the picture exactly as drawn, the mouse with its capture, and ending.
#include <gtest/gtest.h>

#include <regex>
#include <string>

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

class Win32ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.Initialize()) << app_.Error();
    ASSERT_TRUE(app_.CreateMainForm()) << app_.Error();
    window_ = app_.Window();
  }
  void Mouse(UINT message, int x, int y, WPARAM held) {
    SendMessageW(window_, message, held, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }

  TWin32Application app_{GetModuleHandleW(nullptr)};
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
  TMainForm& form = *app_.MainForm();
  app_.Run(1100ms);
  // 21 or 22 frames are due; a busy test machine may drop a few, never add any.
  EXPECT_GE(form.PointCount, 15 * 100);
  EXPECT_LE(form.PointCount, 22 * 100);
  EXPECT_TRUE(
      std::regex_match(TitleOf(window_), std::regex{R"(Velmira \(\d+\.\d fps\) 3\.1415926536)"}))
      << TitleOf(window_);

  const TWin32Presenter& shown = *app_.Presenter();
  ASSERT_EQ(shown.Width(), 529);
  ASSERT_EQ(shown.Height(), 401);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t margin = GetRValue(face) << 16U | GetGValue(face) << 8U | GetBValue(face);
  const TBitmap& drawn = *form.RenderAreaImage.Picture();
  int differing = 0;
  int stars = 0;
  for (int y = 0; y < shown.Height(); ++y) {
    for (int x = 0; x < shown.Width(); ++x) {
      const std::uint32_t pixel = shown.Pixels()[y * shown.Width() + x];
      const bool on_surface = x >= 8 && x < 520 && y >= 8 && y < 392;
      std::uint32_t expected = margin;
      if (on_surface) {
        const TColor c = drawn.Pixel(x - 8, y - 8);
        expected = RedOf(c) << 16U | GreenOf(c) << 8U | BlueOf(c);
        stars += c != clBlack ? 1 : 0;
      }
      differing += pixel != expected ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(stars, 10);
}

TEST_F(Win32ApplicationTest, APressOnTheStarsHoldsTheMouseUntilEveryButtonIsUp) {
  TMainForm& form = *app_.MainForm();
  Mouse(WM_RBUTTONDOWN, 300, 200, MK_RBUTTON);
  EXPECT_EQ(GetCapture(), window_);
  Mouse(WM_RBUTTONUP, 300, 200, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Mouse(WM_LBUTTONDOWN, 4, 200, MK_LBUTTON);  // on the margin
  Mouse(WM_LBUTTONUP, 4, 200, 0);
  EXPECT_FALSE(form.ShowPointCount);

  Mouse(WM_LBUTTONDOWN, 300, 200, MK_LBUTTON);
  EXPECT_TRUE(form.ShowPointCount);
  app_.Run(150ms);
  EXPECT_TRUE(
      std::regex_match(TitleOf(window_), std::regex{R"(\d+00 renderized points \(\d+\.\d sec\))"}))
      << TitleOf(window_);
  Mouse(WM_XBUTTONDOWN, 300, 200, MAKEWPARAM(MK_LBUTTON | MK_XBUTTON1, XBUTTON1));
  Mouse(WM_XBUTTONUP, 300, 200, MAKEWPARAM(MK_LBUTTON, XBUTTON1));
  EXPECT_EQ(GetCapture(), window_) << "the left button is still down";
  Mouse(WM_LBUTTONUP, 900, -40, 0);  // outside the window, as the capture delivers it
  EXPECT_FALSE(form.ShowPointCount);
  EXPECT_EQ(GetCapture(), nullptr);
  app_.Run(600ms);
  EXPECT_EQ(TitleOf(window_).rfind("Velmira (", 0), 0U) << TitleOf(window_);
}

TEST_F(Win32ApplicationTest, ACaptureTakenAwayCountsAsARelease) {
  TMainForm& form = *app_.MainForm();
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
  TMainForm& form = *app_.MainForm();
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
  app_.Run(100ms);
  const int element = COLOR_BTNFACE;
  const COLORREF chosen = RGB(0x12, 0x34, 0x56);
  // Windows tells every window with WM_SYSCOLORCHANGE.
  ASSERT_NE(SetSysColors(1, &element, &chosen), FALSE);
  const TWin32Presenter& shown = *app_.Presenter();
  for (const int at : {0, 528, 400 * 529, 401 * 529 - 1}) {
    EXPECT_EQ(shown.Pixels()[at], 0x123456U) << at;
  }
}

TEST_F(Win32ApplicationTest, EndsWithCodeZeroWhenClosed) {
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(app_.Run(5s), 0);
  EXPECT_LT(app_.MainForm()->PointCount, 500);  // it did not wait the five seconds
  EXPECT_EQ(app_.Window(), nullptr);
}

TEST_F(Win32ApplicationTest, EndsWithCodeZeroWhenTheSessionEnds) {
  PostMessageW(window_, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(app_.Run(5s), 0);
  EXPECT_LT(app_.MainForm()->PointCount, 500);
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
