// SPDX-License-Identifier: MIT
// CanvasPicture.h: the window's picture in the program's memory, shown on a canvas element: the
// changed pixels are stored into it and each box that holds any is put onto the canvas from
// there (one ImageData over the memory, putImageData with that box as its dirty rectangle).
#pragma once

#include <cstdint>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"

namespace velmira {

class TCanvasPicture {
 public:
  // A picture of the form's client area for the canvas that `selector` names.
  TCanvasPicture(const TForm& form, const char* selector);

  // Sizes the canvas to the client area and takes its 2D context; false when the page has no
  // such canvas or the browser gives it no context.
  bool Open();
  // Brings the picture up to date with `damage` and puts what changed onto the canvas; false
  // when the canvas was never opened.
  bool Show(const TForm& form, const TFrameDamage& damage);

 private:
  const char* selector_;
  int width_;
  int height_;
  bool open_ = false;
  std::vector<std::uint32_t> pixels_;
  TDamageTiles tiles_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
