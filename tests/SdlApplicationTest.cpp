// SPDX-License-Identifier: MIT
// SdlApplicationTest.cpp: the SDL back end on SDL's headless offscreen driver: real timers in
// the real loop, frames shown on the window surface exactly as drawn, and synthetic mouse events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>

#include "SdlApplication.h"
#include "UserLocale.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;

void PushButton(SDL_Window* window, Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = SDL_GetWindowID(window);
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

class SdlApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(app_.Initialize()) << app_.Error();
    ASSERT_TRUE(app_.CreateMainForm()) << app_.Error();
  }
  TSdlApplication app_;
};

TEST_F(SdlApplicationTest, RunsTheTimersAndShowsEachFrameAsDrawn) {
  TMainForm& form = *app_.MainForm();
  EXPECT_EQ(std::string{SDL_GetWindowTitle(app_.Window())}, "MainForm");
  app_.Run(1100ms);
  // 21 or 22 frames are due; a busy test machine may drop a few, never add any.
  EXPECT_GE(form.PointCount, 15 * 100);
  EXPECT_LE(form.PointCount, 22 * 100);
  EXPECT_GE(form.TickCount, 10);
  EXPECT_TRUE(std::regex_match(SDL_GetWindowTitle(app_.Window()),
                               std::regex{R"(Velmira \(\d+\.\d fps\) 3\.1415926536)"}))
      << SDL_GetWindowTitle(app_.Window());

  // What the window shows is exactly the surface, inside the button-face margin.
  SDL_Surface* shown = SDL_GetWindowSurface(app_.Window());
  ASSERT_NE(shown, nullptr);
  const TBitmap& drawn = *form.RenderAreaImage.Picture();
  int differing = 0;
  for (int y = 0; y < shown->h; ++y) {
    for (int x = 0; x < shown->w; ++x) {
      Uint32 value = 0;
      std::memcpy(&value,
                  static_cast<Uint8*>(shown->pixels) + std::ptrdiff_t{y} * shown->pitch +
                      std::ptrdiff_t{x} * 4,
                  4);
      Uint8 r = 0;
      Uint8 g = 0;
      Uint8 b = 0;
      SDL_GetRGB(value, shown->format, &r, &g, &b);
      const TColor colour = r | (g << 8U) | (b << 16U);
      const bool on_surface = x >= 8 && x < 520 && y >= 8 && y < 392;
      differing += colour != (on_surface ? drawn.Pixel(x - 8, y - 8) : clBtnFace) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(SdlApplicationTest, MouseButtonsSwitchTheTitle) {
  TMainForm& form = *app_.MainForm();
  app_.Run(500ms);
  PushButton(app_.Window(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100);
  PushButton(app_.Window(), SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 100);
  PushButton(app_.Window(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 200);  // on the margin
  app_.Run(150ms);
  EXPECT_FALSE(form.ShowPointCount);
  PushButton(app_.Window(), SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 4, 200);

  PushButton(app_.Window(), SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 200);
  app_.Run(150ms);
  EXPECT_TRUE(std::regex_match(SDL_GetWindowTitle(app_.Window()),
                               std::regex{R"(\d+00 renderized points \(\d+\.\d sec\))"}))
      << SDL_GetWindowTitle(app_.Window());
  PushButton(app_.Window(), SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 900, 700);  // off the window
  app_.Run(150ms);
  EXPECT_FALSE(form.ShowPointCount);
  app_.Run(600ms);
  EXPECT_EQ(std::string{SDL_GetWindowTitle(app_.Window())}.rfind("Velmira (", 0), 0U);
}

TEST_F(SdlApplicationTest, EndsOnQuit) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(app_.Run(5s), 0);
  EXPECT_LT(app_.MainForm()->PointCount, 500);  // it did not wait the five seconds
}

TEST(UserLocale, ReadsTheDecimalSeparator) {
  // The C locale, which every system has, uses a full stop.
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(UserNumberFormat().DecimalSeparator(), ".");
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace velmira
