// SPDX-License-Identifier: MIT
// CanvasPicture.cpp: the picture brought up to date, and its boxes handed to the canvas.
#include "CanvasPicture.h"

#include <emscripten/html5.h>

#include "PixelPacking.h"
#include "WindowPicture.h"

// CanvasPicture.js.
extern "C" {
int velmira_canvas_open(const char* selector, const std::uint32_t* pixels, int width, int height);
void velmira_canvas_put(const int* boxes, int count);
}

namespace velmira {

namespace {
// Image data holds red in the first byte of a pixel and alpha in the last: read as a
// little-endian word, 0xAABBGGRR. Every pixel is opaque.
constexpr TPixelPacking kPacking{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
}  // namespace

TCanvasPicture::TCanvasPicture(const TForm& form, const char* selector)
    : selector_(selector),
      width_(form.ClientWidth),
      height_(form.ClientHeight),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)),
      tiles_(width_, height_) {
  boxes_.reserve(tiles_.Capacity() + 1);
}

bool TCanvasPicture::Open() {
  if (emscripten_set_canvas_element_size(selector_, width_, height_) != EMSCRIPTEN_RESULT_SUCCESS ||
      emscripten_set_element_css_size(selector_, width_, height_) != EMSCRIPTEN_RESULT_SUCCESS) {
    return false;
  }
  open_ = velmira_canvas_open(selector_, pixels_.data(), width_, height_) != 0;
  return open_;
}

bool TCanvasPicture::Show(const TForm& form, const TFrameDamage& damage) {
  if (!open_) return false;
  boxes_.clear();
  if (damage.Everything()) {
    PaintWindow(form, form.Color, kPacking, pixels_.data(), width_, height_, width_);
    boxes_.push_back({0, 0, width_, height_});
  } else {
    CopyDamage(form, damage, kPacking, pixels_.data(), width_, tiles_, boxes_);
  }
  static_assert(sizeof(TRect) == 4 * sizeof(int));
  if (!boxes_.empty()) {
    velmira_canvas_put(&boxes_.front().Left, static_cast<int>(boxes_.size()));
  }
  return true;
}

}  // namespace velmira
