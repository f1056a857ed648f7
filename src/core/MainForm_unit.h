// SPDX-License-Identifier: MIT
// MainForm_unit.h: the main window, which owns all state and draws the rotating star field.
#pragma once

#include <array>
#include <cstdint>

#include "Components.h"
#include "RunTime.h"
#include "T3DEngine.h"

namespace velmira {

struct TStarPoint {
  double X = 0.0;
  double Y = 0.0;
};

constexpr int StarCount = 100;

class TMainForm : public TForm {
 public:
  // Creates the window from its definition and runs FormCreate.
  explicit TMainForm(TRunTime& run_time);

  TImage RenderAreaImage{*this};
  TTimer RenderTimer{*this};
  TTimer SetTickTimer{*this};
  // Stars[0] is the oldest and nearest star, Stars[StarCount - 1] the newest and farthest:
  // the star at index i is drawn with the depth of star number i + 1.
  std::array<TStarPoint, StarCount> Stars{};
  double Phase = 0.0;  // -2.0 to 2.0, in turns of pi
  double Angle = 0.0;  // radians, Phase * pi
  std::int64_t PointCount = 0;
  std::int64_t TickCount = 0;
  bool ShowPointCount = false;

  void FormCreate();
  void RenderTimerTimer();
  void SetTickTimerTimer();
  void RenderAreaImageMouseDown(TMouseButton button, int x, int y);
  void RenderAreaImageMouseUp(TMouseButton button, int x, int y);

  // One frame: clear, age the store, spawn, draw every star, turn, count, show the title.
  void RenderFrame();

 private:
  void ShowReadOut();

  TRunTime& run_time_;
  // Where each star lies about the centre, and for which star and centre that was worked out: a
  // star never moves, so only its turn changes from frame to frame. It ages with Stars, and is
  // worked out again wherever a star or the centre is not what it was.
  struct TPolarMemo {
    TStarPoint Star{-1.0, -1.0};
    double Cx = -1.0;
    double Cy = -1.0;
    TPolarPoint Polar;
  };
  std::array<TPolarMemo, StarCount> polar_{};
};

}  // namespace velmira
