// SPDX-License-Identifier: MIT
// T3DEngine.cpp: the star maths.
#include "T3DEngine.h"

#include <cmath>
#include <numbers>

namespace velmira {

void RoundToDoubles() {
#if defined(__i386__) && !defined(__SSE2_MATH__)
  // The x87 control word's precision field (bits 8 and 9): 2 is a double's 53 bits.
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~0x300U) | 0x200U);
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

double Log2OnePlus(double x) {
  return std::log1p(x) / std::numbers::ln2;
}

double DepthFade(double value, double max) {
  return 1.0 - value / Log2OnePlus(max);
}

double Approach(double value, double centre, double factor) {
  return centre - (centre - value) * factor;
}

TPolarPoint PolarAround(double x, double y, double cx, double cy) {
  const bool left = cx > x;
  const double dx = left ? cx - x : x - cx;
  const double dy = y - cy;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double s = dy / r;
  return {left, r, std::atan2(s, std::sqrt(1.0 - s * s))};
}

void TurnAround(const TPolarPoint& p, double angle, double cx, double cy, double& nx, double& ny) {
  const double turned = p.Theta + angle;
  double sine = 0.0;
  double cosine = 0.0;
#if defined(__GLIBC__)
  // glibc's sincos shares sin's and cos's code and gives their very results, for one
  // argument reduction instead of two.
  ::sincos(turned, &sine, &cosine);
#else
  sine = std::sin(turned);
  cosine = std::cos(turned);
#endif
  nx = p.Left ? cx - p.R * cosine : cx + p.R * cosine;
  ny = cy + p.R * sine;
}

void RotateAround(double x, double y, double angle, double cx, double cy, double& nx, double& ny) {
  TurnAround(PolarAround(x, y, cx, cy), angle, cx, cy, nx, ny);
}

}  // namespace velmira
