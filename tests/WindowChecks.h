// SPDX-License-Identifier: MIT
// WindowChecks.h: what a user sees of velmira's window, checked alike for every build that
// shows one on an X server (the Linux program, and velmira.exe under Wine): its fixed client
// area, its titles, the surface inside its margin, and the points title following the left
// button.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace velmira::test {

class XObserver;

// The rate title: the rate's whole part, its separator, its tenth, the constant's separator.
extern const std::regex kRateTitle;
// The points title: the points, the seconds' whole part and tenth.
extern const std::regex kPointsTitle;
bool IsRate(const std::string& title);
bool IsPoints(const std::string& title);

// The whole of a small text file, or "".
std::string ReadText(const std::string& path);

// The X window is the client area, 529 × 401, and tells the window manager it cannot be
// resized; its icon is `icon` pixels square.
void ExpectAFixedClientArea(XObserver& observer, unsigned long window, long icon);

// Two captures of the client area 300 ms apart: a 529 × 401 client area whose margin is all
// `margin`, around a surface of grey stars on black, most of which moved. The second capture is
// written to `png` to look at.
void ExpectMovingGreyStarsInsideTheMargin(XObserver& observer, unsigned long window,
                                          std::uint32_t margin, const std::string& png);

// The same, for two pictures of the client area (0xRRGGBB, row by row) taken 300 ms apart. A
// grey's channels may lie up to `grey_spread` apart, as on a visual of fewer bits than eight a
// channel.
void ExpectMovingGreyStarsInsideTheMargin(const std::vector<std::uint32_t>& first,
                                          const std::vector<std::uint32_t>& second, int width,
                                          int height, std::uint32_t margin, int grey_spread = 0);

// After some seconds, the rate title says about 20 frames a second, with `separator`.
void ExpectTheRateNearTwenty(XObserver& observer, unsigned long window,
                             const std::string& separator);

// Presses on the margin and with the right button change nothing; holding the left button on
// the stars shows the points title; releasing it far from the window brings the rate back.
// `window` is the X window of the program (an Xlib Window).
void ExpectPointsTitleOnlyWhileTheLeftButtonIsHeld(XObserver& observer, unsigned long window);

}  // namespace velmira::test
