// SPDX-License-Identifier: MIT
// T3DEngine.cpp: the star maths.
#include "T3DEngine.h"

#include <cmath>
#include <numbers>

namespace velmira {

double Log2OnePlus(double x) {
  return std::log1p(x) / std::numbers::ln2;
}

double DepthFade(double value, double max) {
  return 1.0 - value / Log2OnePlus(max);
}

double Approach(double value, double centre, double factor) {
  return centre - (centre - value) * factor;
}

void RotateAround(double x, double y, double angle, double cx, double cy, double& nx, double& ny) {
  const bool left = cx > x;
  const double dx = left ? cx - x : x - cx;
  const double dy = y - cy;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double s = dy / r;
  const double turned = std::atan2(s, std::sqrt(1.0 - s * s)) + angle;
  nx = left ? cx - r * std::cos(turned) : cx + r * std::cos(turned);
  ny = cy + r * std::sin(turned);
}

}  // namespace velmira
