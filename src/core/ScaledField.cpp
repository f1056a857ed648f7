// SPDX-License-Identifier: MIT
// ScaledField.cpp: the largest whole scale, or the shrunk size that keeps the field's shape.
#include "ScaledField.h"

#include <algorithm>

namespace velmira {

TScaledField::TScaledField(int field_width, int field_height, int screen_width, int screen_height)
    : screen_width_(std::max(screen_width, 0)), screen_height_(std::max(screen_height, 0)) {
  field_width = std::max(field_width, 1);
  field_height = std::max(field_height, 1);
  scale_ = std::min(screen_width_ / field_width, screen_height_ / field_height);
  int width = field_width * scale_;
  int height = field_height * scale_;
  if (scale_ == 0) {
    // Shrunk along the side that limits it; the other keeps the field's shape.
    if (static_cast<long long>(screen_width_) * field_height <=
        static_cast<long long>(screen_height_) * field_width) {
      width = screen_width_;
      height = static_cast<int>(static_cast<long long>(field_height) * screen_width_ / field_width);
    } else {
      height = screen_height_;
      width = static_cast<int>(static_cast<long long>(field_width) * screen_height_ / field_height);
    }
    width = std::min(std::max(width, 1), screen_width_);
    height = std::min(std::max(height, 1), screen_height_);
  }
  const int left = (screen_width_ - width) / 2;
  const int top = (screen_height_ - height) / 2;
  placement_ = {left, top, left + width, top + height};
}

}  // namespace velmira
