// SPDX-License-Identifier: MIT
// CanvasPicture.h: the window's picture in the program's memory, shown on a canvas element
// through the core's TWindowPicture: the canvas is fitted to the page (CanvasFit.h), each frame
// updates the picture from its damage, and each box that changed is put onto the canvas from
// there (one ImageData over the memory, putImageData with that box as its dirty rectangle).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "CanvasFit.h"
#include "Components.h"
#include "LiveLoop.h"
#include "WindowPicture.h"

namespace velmira {

class TCanvasPicture {
 public:
  // A picture of the form's client area for the canvas that `selector` names.
  TCanvasPicture(const TForm& form, const char* selector) : form_(form), selector_(selector) {}

  using TRefitted = void (*)(void* context);

  // Takes the canvas's 2D context and fits it to the page; false when the page has no such
  // canvas or the browser gives it no context. From then on, each time the page's size or
  // pixel ratio changes, the canvas is fitted again, and `refitted` is called when that
  // changed the picture (which must be shown whole).
  bool Open(TRefitted refitted, void* context);
  // Fits the canvas to the page as it is now (its room, the device pixel ratio); true when its
  // size or scale changed, and the whole picture must be shown again.
  bool Fit();

  // Brings the picture up to date with `damage` and puts what changed onto the canvas; false
  // when the canvas was never opened.
  bool Show(const TFrameDamage& damage);

  // The client-area point under a device pixel of the canvas; (-1, -1) off the window.
  TPixelPos ClientPoint(int device_x, int device_y) const;

 private:
  static void Changed(void* self);

  const TForm& form_;
  const char* selector_;
  TRefitted refitted_ = nullptr;
  void* context_ = nullptr;
  bool open_ = false;
  bool field_told_ = false;
  TCanvasFit fit_;
  std::optional<TWindowPicture> picture_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace velmira
