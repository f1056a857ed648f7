// SPDX-License-Identifier: MIT
// WindowChecks.cpp: the window's shape, titles by pattern, surface pixels by kind, and the
// mouse sequence.
#include "WindowChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "XObserver.h"

namespace velmira::test {

using namespace std::chrono_literals;

// Titles are read by polling through XObserver until a predicate accepts one, then matched again
// with the same pattern to take the numbers out. Pixels are judged from two captures, and the
// overload that counts them takes plain vectors, so it needs no X server itself. A failed ASSERT
// returns only from the helper it stands in, and the calling test goes on.
const std::regex kRateTitle{R"(Velmira \((\d+)([.,])(\d) fps\) 3([.,])1415926536)"};
// "1500 renderized points (5.0 sec)" gives the groups 1500, 5 and 0. Only a point is accepted in
// the seconds, where the rate title takes a comma too.
const std::regex kPointsTitle{R"((\d+) renderized points \((\d+)\.(\d) sec\))"};

// The whole title has to match, so text before or after the pattern makes it false.
bool IsRate(const std::string& title) {
  return std::regex_match(title, kRateTitle);
}
bool IsPoints(const std::string& title) {
  return std::regex_match(title, kPointsTitle);
}

std::string ReadText(const std::string& path) {
  std::ifstream in{path};
  std::stringstream s;
  // A file that did not open yields no characters: the insertion sets only the stream's fail bit,
  // and str() still returns "".
  s << in.rdbuf();
  return s.str();
}

void ExpectAFixedClientArea(XObserver& observer, unsigned long window, long icon) {
  const auto g = observer.Geometry(window);
  EXPECT_EQ(g.Width, 529);
  EXPECT_EQ(g.Height, 401);
  const auto hints = observer.NormalHints(window);
  EXPECT_TRUE(hints.HasMin && hints.HasMax) << "resizable";
  EXPECT_TRUE(hints.MinWidth == 529 && hints.MaxWidth == 529 && hints.MinHeight == 401 &&
              hints.MaxHeight == 401);
  EXPECT_EQ(observer.IconSize(window), (std::pair<long, long>{icon, icon}));
}

void ExpectMovingGreyStarsInsideTheMargin(XObserver& observer, unsigned long window,
                                          std::uint32_t margin, const std::string& png) {
  int width = 0;
  int height = 0;
  const auto first = observer.Capture(window, width, height);
  std::this_thread::sleep_for(300ms);
  const auto second = observer.Capture(window, width, height);
  // Written before anything is checked, so a failing run leaves its picture too.
  WriteRgbPng(png, second, width, height);
  ExpectMovingGreyStarsInsideTheMargin(first, second, width, height, margin);
}

void ExpectMovingGreyStarsInsideTheMargin(const std::vector<std::uint32_t>& first,
                                          const std::vector<std::uint32_t>& second, int width,
                                          int height, std::uint32_t margin, int grey_spread) {
  // These stop the function early because the loop indexes both vectors by the one width and
  // height.
  ASSERT_EQ(width, 529);
  ASSERT_EQ(height, 401);
  ASSERT_EQ(first.size(), second.size());
  ASSERT_EQ(second.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  int lit = 0;
  int moved = 0;
  int not_grey = 0;
  int margin_wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x);
      // Columns 8 to 519 and rows 8 to 391, which leaves a margin of 8 pixels at the left and top
      // and 9 at the right and bottom.
      const bool on_surface = x >= 8 && x < 8 + 512 && y >= 8 && y < 8 + 384;
      const std::uint32_t p = second[i];
      if (!on_surface) {
        margin_wrong += p != margin ? 1 : 0;
        continue;
      }
      // Not masked: a pixel with anything in its top byte would give a red above 255 and count as
      // not grey.
      const int red = static_cast<int>(p >> 16U);
      const int green = static_cast<int>((p >> 8U) & 0xFFU);
      const int blue = static_cast<int>(p & 0xFFU);
      // 0x848284 has a spread of 2: grey when `grey_spread` is 2, not when it is 0.
      not_grey += std::max({red, green, blue}) - std::min({red, green, blue}) > grey_spread ? 1 : 0;
      lit += p != 0 ? 1 : 0;
      // A star that goes from one pixel to another can count twice, once where it went dark and
      // once where it lit.
      moved += p != first[i] ? 1 : 0;
    }
  }
  EXPECT_EQ(margin_wrong, 0) << std::hex << "margin 0x" << margin;
  EXPECT_EQ(not_grey, 0);
  EXPECT_GE(lit, 60);  // about 95 of the 100 stars are lit, some share a pixel or leave
  EXPECT_LE(lit, 100);
  EXPECT_GE(moved, 60);
}

void ExpectTheRateNearTwenty(XObserver& observer, unsigned long window,
                             const std::string& separator) {
  EXPECT_TRUE(IsRate(observer.WaitForTitle(window, 5s, IsRate)));
  // The first titles count the ticks ahead of the frames; by three seconds it is settled.
  std::this_thread::sleep_for(3s);
  const std::string title = observer.WaitForTitle(window, 2s, IsRate);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(title, m, kRateTitle)) << title;
  EXPECT_EQ(m[2], separator) << title;
  EXPECT_EQ(m[4], separator) << title;
  // Joined with a point whichever separator the title has: "19" and "8" make 19.8.
  const double rate = std::stod(m[1].str() + "." + m[3].str());
  EXPECT_GE(rate, 18.5) << title;
  EXPECT_LE(rate, 20.5) << title;
}

void ExpectPointsTitleOnlyWhileTheLeftButtonIsHeld(XObserver& observer, unsigned long window) {
  const Window w = window;
  ASSERT_TRUE(IsRate(observer.WaitForTitle(w, 5s, IsRate)));
  const auto g = observer.Geometry(w);

  // The margin is not the surface.
  observer.MovePointer(g.X + 3, g.Y + 3);
  observer.Button(1, true);
  // Passing takes the whole 700 ms, since the title waited for must not come.
  EXPECT_FALSE(IsPoints(observer.WaitForTitle(w, 700ms, IsPoints)));
  observer.Button(1, false);
  // Nor does the right button count.
  observer.MovePointer(g.X + 200, g.Y + 150);
  observer.Button(3, true);
  EXPECT_FALSE(IsPoints(observer.WaitForTitle(w, 700ms, IsPoints)));
  observer.Button(3, false);

  // The pointer is still on the stars, where the right button was tried.
  observer.Button(1, true);
  const std::string points = observer.WaitForTitle(w, 2s, IsPoints);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(points, m, kPointsTitle)) << points;
  EXPECT_EQ(std::stoll(m[1]) % 100, 0);
  // Released far from the window, the release still reaches the surface.
  observer.MovePointer(1000, 760);
  // X keeps sending pointer events to the window that took the press until the button is released,
  // wherever the pointer is.
  observer.Button(1, false);
  EXPECT_TRUE(IsRate(observer.WaitForTitle(w, 2s, IsRate)));
}

}  // namespace velmira::test
