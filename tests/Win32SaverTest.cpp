// SPDX-License-Identifier: MIT
// Win32SaverTest.cpp: the screen saver's back end in real windows: a preview inside a parent
// window and the saver over the whole desktop, each picture exactly the field scaled as on
// every platform, what ends the saver and what does not, and a preview that ends with its
// parent.
#include <gtest/gtest.h>

#include <vector>

#include "Monitors.h"
#include "ScaledField.h"
#include "Win32Saver.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

// The picture the saver should show on a `width` × `height` client area: black, with the
// field scaled onto each of `screens`.
std::vector<std::uint32_t> Expected(const TBitmap& field, int width, int height,
                                    const std::vector<TRect>& screens) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  const TPixelPacking packing{0x00FF0000, 0x0000FF00, 0x000000FF};
  for (const TRect s : screens) {
    const TScaledField scaled{field.Width(), field.Height(), s.Right - s.Left, s.Bottom - s.Top};
    scaled.PaintAll(field, packing,
                    pixels.data() + static_cast<std::ptrdiff_t>(s.Top) * width + s.Left, width);
  }
  return pixels;
}

struct Comparison {
  int Differing = 0;
  int Lit = 0;
};

Comparison Compare(const TScaledPresenter& shown, const std::vector<std::uint32_t>& expected) {
  Comparison c;
  for (int i = 0; i < shown.Width() * shown.Height(); ++i) {
    c.Differing += shown.Pixels()[i] != expected[static_cast<std::size_t>(i)] ? 1 : 0;
    c.Lit += shown.Pixels()[i] != 0 ? 1 : 0;
  }
  return c;
}

TEST(Win32ScaledPresenter, ShowsTheFieldOnEveryScreenAndAFramesDamageAsAWholePaintWould) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1000, 400, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // Two monitors side by side: the field whole and centred on one, shrunk on the other.
  const std::vector<TRect> screens{{0, 0, 600, 400}, {600, 0, 1000, 400}};
  const auto shown = TScaledPresenter::Create(window, 1000, 400, 512, 384, screens);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->Screens().size(), 2U);
  EXPECT_EQ(shown->Screens()[0].Field.Scale(), 1);
  EXPECT_EQ(shown->Screens()[1].Field.Scale(), 0);

  TBitmap field{512, 384};
  field.Fill({0, 0, 512, 384}, clBlack);
  for (int i = 0; i < 60; ++i) field.SetPixel((i * 37) % 512, (i * 53) % 384, Grey(80 + i * 2));
  std::vector<TPixelPos> damage;
  field.TakeDamage(damage);
  ASSERT_TRUE(shown->Present(&field, {}, true));
  Comparison c = Compare(*shown, Expected(field, 1000, 400, screens));
  EXPECT_EQ(c.Differing, 0);
  EXPECT_GT(c.Lit, 60);

  // A frame: some stars go, others come, one at each corner of the field.
  for (int i = 0; i < 60; i += 2) field.SetPixel((i * 37) % 512, (i * 53) % 384, clBlack);
  for (const TPixelPos p : {TPixelPos{0, 0}, TPixelPos{511, 0}, TPixelPos{0, 383},
                            TPixelPos{511, 383}, TPixelPos{256, 192}}) {
    field.SetPixel(p.X, p.Y, Grey(250));
  }
  ASSERT_FALSE(field.TakeDamage(damage));
  ASSERT_TRUE(shown->Present(&field, damage, false));
  c = Compare(*shown, Expected(field, 1000, 400, screens));
  EXPECT_EQ(c.Differing, 0);
  DestroyWindow(window);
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
  TWin32Saver saver{GetModuleHandleW(nullptr), TSaverMode::Preview, host.Window()};
  ASSERT_TRUE(saver.Initialize()) << saver.Error();
  ASSERT_TRUE(saver.Create()) << saver.Error();
  HWND child = saver.Window();
  EXPECT_EQ(GetParent(child), host.Window());
  EXPECT_NE(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)) & WS_CHILD, 0U);
  RECT client{};
  GetClientRect(child, &client);
  EXPECT_EQ(client.right, 152);
  EXPECT_EQ(client.bottom, 112);

  saver.Run(1100ms);
  EXPECT_FALSE(saver.Ending());
  EXPECT_GE(saver.MainForm()->PointCount, 15 * 100);
  const TScaledPresenter& shown = *saver.Presenter();
  ASSERT_EQ(shown.Width(), 152);
  ASSERT_EQ(shown.Height(), 112);
  EXPECT_EQ(shown.Screens()[0].Field.Scale(), 0) << "shrunk";
  const Comparison c = Compare(
      shown, Expected(*saver.MainForm()->RenderAreaImage.Picture(), 152, 112, {{0, 0, 152, 112}}));
  EXPECT_EQ(c.Differing, 0);
  EXPECT_GT(c.Lit, 10);

  DestroyWindow(host.Window());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(saver.Run(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(saver.Window(), nullptr);
}

TEST(Win32SaverPreview, RefusesAParentThatIsNoWindow) {
  TWin32Saver saver{GetModuleHandleW(nullptr), TSaverMode::Preview, nullptr};
  ASSERT_TRUE(saver.Initialize()) << saver.Error();
  EXPECT_FALSE(saver.Create());
  EXPECT_EQ(saver.Error().rfind("cannot read the preview window: ", 0), 0U) << saver.Error();
}

class Win32SaverRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(saver_.Initialize()) << saver_.Error();
    ASSERT_TRUE(saver_.Create()) << saver_.Error();
    window_ = saver_.Window();
    ASSERT_NE(GetCursorPos(&start_), FALSE);
    ScreenToClient(window_, &start_);
  }
  // A message to the saver with the pointer at `dx`, `dy` from where it was at the start.
  void SendAt(UINT message, int dx, int dy, WPARAM wparam = 0) {
    const int x = start_.x + dx;
    const int y = start_.y + dy;
    SendMessageW(window_, message, wparam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }

  TWin32Saver saver_{GetModuleHandleW(nullptr), TSaverMode::Run, nullptr};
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

  saver_.Run(1100ms);
  ASSERT_FALSE(saver_.Ending()) << "nothing that ends the saver happened";
  const TScaledPresenter& shown = *saver_.Presenter();
  const std::vector<TRect> monitors = MonitorsOn(desktop);
  ASSERT_EQ(shown.Screens().size(), monitors.size());
  for (const auto& s : shown.Screens()) {
    const int expected =
        std::min((s.Area.Right - s.Area.Left) / 512, (s.Area.Bottom - s.Area.Top) / 384);
    EXPECT_EQ(s.Field.Scale(), std::max(expected, 0));
  }
  const Comparison c = Compare(shown, Expected(*saver_.MainForm()->RenderAreaImage.Picture(),
                                               shown.Width(), shown.Height(), monitors));
  EXPECT_EQ(c.Differing, 0);
  EXPECT_GT(c.Lit, 40);
}

TEST_F(Win32SaverRunTest, AMoveOfAFewPixelsOrNoneGoesOnAndAFurtherOneEndsIt) {
  for (const POINT p : {POINT{0, 0}, POINT{2, -2}, POINT{8, 8}, POINT{-8, 0}}) {
    SendAt(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_FALSE(saver_.Ending()) << p.x << ", " << p.y;
  }
  saver_.Run(200ms);
  ASSERT_FALSE(saver_.Ending());
  SendAt(WM_MOUSEMOVE, 0, 9);
  EXPECT_TRUE(saver_.Ending());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(saver_.Run(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "through the message queue";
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
    TWin32Saver saver{GetModuleHandleW(nullptr), TSaverMode::Run, nullptr};
    ASSERT_TRUE(saver.Initialize()) << saver.Error();
    ASSERT_TRUE(saver.Create()) << saver.Error();
    saver.Run(100ms);
    ASSERT_FALSE(saver.Ending()) << c.Name;
    SendMessageW(saver.Window(), c.Message, c.Wparam, 0);
    EXPECT_TRUE(saver.Ending()) << c.Name;
    EXPECT_EQ(saver.Run(5s), 0) << c.Name;
  }
}

}  // namespace
}  // namespace velmira
