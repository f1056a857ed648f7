// SPDX-License-Identifier: MIT
// ScaledField.h: where the star field lands when it is shown alone, with no margin, on a screen
// of any size, as a screen saver shows it: centred at the largest whole scale that fits; or, on
// a screen smaller than the field, shrunk to the largest size that fits with its shape kept.
// The painting itself is TWindowPicture's.
#pragma once

#include "Components.h"

namespace velmira {

class TScaledField {
 public:
  TScaledField(int field_width, int field_height, int screen_width, int screen_height);

  int ScreenWidth() const { return screen_width_; }
  int ScreenHeight() const { return screen_height_; }
  // The whole scale, 1 or more; 0 when the field is shrunk.
  int Scale() const { return scale_; }
  // Where the field lands on the screen.
  TRect Placement() const { return placement_; }

 private:
  int screen_width_;
  int screen_height_;
  int scale_ = 0;
  TRect placement_;
};

}  // namespace velmira
