// SPDX-License-Identifier: MIT
// T3DEngine.h: the routines that fade, project and rotate a star on its way to a pixel.
#pragma once

namespace velmira {

// Has every floating-point operation of this thread round to a double, as it does on x86-64
// and every other processor: where doubles are kept in the x87 unit's registers (32-bit x86
// without SSE2, as Debian's i386 builds), with 64 bits of mantissa, a sum or product would be
// rounded once where a double's is rounded at each step, and a star could land a pixel away.
// The form calls it when it is made; elsewhere it changes nothing.
void RoundToDoubles();

// log2(1 + x), accurate for every x > -1, small or large.
double Log2OnePlus(double x);

// 1 - value / log2(1 + max): how far from the centre, and how bright, a star is drawn.
double DepthFade(double value, double max);

// The point the fraction `factor` of the way from `centre` toward `value`, on one axis.
double Approach(double value, double centre, double factor);

// Turns (x, y) about (cx, cy). The angle is measured with an arcsine on the point reflected
// onto the right of the centre, so a point left of the centre (cx > x) turns by -angle; a
// caller that wants every point turned alike negates the angle for those points. The point
// must not be the centre itself.
void RotateAround(double x, double y, double angle, double cx, double cy, double& nx, double& ny);

// RotateAround in its two halves, for a point that is turned by a new angle again and again:
// where the point lies about the centre, worked out once, and the point turned from there.
// TurnAround(PolarAround(x, y, cx, cy), angle, cx, cy) is RotateAround(x, y, angle, cx, cy),
// to the last bit: the same operations on the same values.
struct TPolarPoint {
  bool Left = false;   // cx > x: reflected onto the right of the centre
  double R = 0.0;      // the distance from the centre
  double Theta = 0.0;  // the arcsine angle of the reflected point
};
TPolarPoint PolarAround(double x, double y, double cx, double cy);
void TurnAround(const TPolarPoint& p, double angle, double cx, double cy, double& nx, double& ny);

}  // namespace velmira
