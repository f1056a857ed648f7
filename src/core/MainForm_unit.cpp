// SPDX-License-Identifier: MIT
// MainForm_unit.cpp: the window definition, the frame step and the title read-out.
#include "MainForm_unit.h"

#include <algorithm>
#include <cfenv>
#include <numbers>

#include "T3DEngine.h"

namespace velmira {

namespace {

struct TStarPixel {
  int X;
  int Y;
  TColor Colour;
};

// The depth of a star depends only on its place in the store, so it is worked out once.
const std::array<double, StarCount>& Fades() {
  static const std::array<double, StarCount> fades = [] {
    std::array<double, StarCount> f{};
    for (int i = 1; i <= StarCount; ++i) {
      f[static_cast<std::size_t>(i - 1)] = DepthFade(Log2OnePlus(i), StarCount - 1);
    }
    return f;
  }();
  return fades;
}

}  // namespace

TMainForm::TMainForm(TRunTime& run_time) : run_time_(run_time) {
  Left = 194;
  Top = 117;
  ClientWidth = 529;
  ClientHeight = 401;
  BorderStyle = TBorderStyle::bsSingle;
  Maximisable = false;
  Color = clBtnFace;
  SetCaption("MainForm");

  RenderAreaImage.SetBounds(8, 8, 512, 384);
  RenderAreaImage.OnMouseDown = [this](TMouseButton b, int x, int y) {
    RenderAreaImageMouseDown(b, x, y);
  };
  RenderAreaImage.OnMouseUp = [this](TMouseButton b, int x, int y) {
    RenderAreaImageMouseUp(b, x, y);
  };
  RenderTimer.Interval = 50;
  RenderTimer.OnTimer = [this] { RenderTimerTimer(); };
  SetTickTimer.Interval = 100;
  SetTickTimer.OnTimer = [this] { SetTickTimerTimer(); };

  FormCreate();
}

void TMainForm::FormCreate() {
  PointCount = 0;
  TickCount = 1;
  // Masks every floating-point exception, so arithmetic never traps, and clears the flags.
  std::fesetenv(FE_DFL_ENV);
  std::feclearexcept(FE_ALL_EXCEPT);
  RoundToDoubles();
}

void TMainForm::RenderTimerTimer() {
  RenderFrame();
}

void TMainForm::SetTickTimerTimer() {
  ++TickCount;
}

void TMainForm::RenderAreaImageMouseDown(TMouseButton button, int /*x*/, int /*y*/) {
  if (button == TMouseButton::mbLeft) ShowPointCount = true;
}

void TMainForm::RenderAreaImageMouseUp(TMouseButton /*button*/, int /*x*/, int /*y*/) {
  ShowPointCount = false;
}

void TMainForm::RenderFrame() {
  TCanvas& canvas = RenderAreaImage.Canvas();
  const int w = canvas.Width();
  const int h = canvas.Height();

  canvas.PenColor = clBlack;
  canvas.BrushColor = clBlack;
  canvas.FillRect({0, 0, w, h});

  // The oldest star leaves the store; the newest place is taken by a new star.
  std::copy(Stars.begin() + 1, Stars.end(), Stars.begin());
  std::copy(polar_.begin() + 1, polar_.end(), polar_.begin());
  TRandom& random = run_time_.Random;
  random.Randomize(run_time_.Clock);
  Stars.back().X = random.Random(2 * w) - w / 2.0;
  Stars.back().Y = random.Random(2 * h) - h / 2.0;

  // The centre lies one pixel up and left of the whole-number halves.
  const int hw = w / 2;
  const int hh = h / 2;
  const double cx = hw - 1;
  const double cy = hh - 1;
  const auto& fades = Fades();
  // Every star's pixel first, then the pixels in the same order: the writes, which mostly miss
  // the cache after the sleep between frames, are all read ahead first and then made, so they wait
  // for memory together instead of once per star.
  std::array<TStarPixel, StarCount> pixels{};
  for (std::size_t i = 0; i < Stars.size(); ++i) {
    const TStarPoint star = Stars[i];
    const double f = fades[i];
    double nx = cx;
    double ny = cy;
    if (star.X != cx || star.Y != cy) {
      // RotateAround turns points left of the centre the other way.
      const double a = star.X < cx ? -Angle : Angle;
      TPolarMemo& memo = polar_[i];
      if (memo.Star.X != star.X || memo.Star.Y != star.Y || memo.Cx != cx || memo.Cy != cy) {
        memo = {star, cx, cy, PolarAround(star.X, star.Y, cx, cy)};
      }
      TurnAround(memo.Polar, a, cx, cy, nx, ny);
    }
    const auto grey = static_cast<std::uint32_t>(Trunc(255.0 * f));
    const auto y = static_cast<int>(Trunc(Approach(ny, cy, f)));
    const auto x = static_cast<int>(Trunc(Approach(nx, cx, f)));
    pixels[i] = {x, y, Grey(grey)};
  }
  for (const TStarPixel& p : pixels) canvas.ReadAhead(p.X, p.Y);
  for (const TStarPixel& p : pixels) canvas.SetPixel(p.X, p.Y, p.Colour);

  Phase += 0.01;
  if (Phase >= 2.0) Phase = -2.0;
  Angle = Phase * std::numbers::pi;
  PointCount += StarCount;
  ShowReadOut();
}

void TMainForm::ShowReadOut() {
  TNumberFormat& format = run_time_.NumberFormat;
  if (ShowPointCount) {
    SetCaption(format.PointsTitle(PointCount, static_cast<double>(TickCount) / 10.0));
    return;
  }
  if (TickCount % 5 != 0) return;
  const std::int64_t elapsed_ms = TickCount * static_cast<std::int64_t>(SetTickTimer.Interval);
  const double rate =
      (static_cast<double>(PointCount) / 100.0) / (static_cast<double>(elapsed_ms) / 1000.0);
  SetCaption(format.RateTitle(rate, std::numbers::pi));
}

}  // namespace velmira
