// SPDX-License-Identifier: MIT
// CanvasPicture.cpp: the canvas sized to its fit, the picture brought up to date, and its boxes
// handed to the canvas.
#include "CanvasPicture.h"

#include "PixelPacking.h"

// CanvasPicture.js.
extern "C" {
int velmira_canvas_open(const char* selector);
void velmira_canvas_watch(void (*changed)(void*), void* context);
void velmira_canvas_room(double* across, double* down, double* pixel_ratio);
void velmira_canvas_resize(const std::uint32_t* pixels, int width, int height, double css_width,
                           double css_height);
void velmira_canvas_put(const int* boxes, int count);
void velmira_canvas_field(const std::uint32_t* pixels, int width, int height, int left, int top);
}

namespace velmira {

namespace {
// Image data holds red in the first byte of a pixel and alpha in the last: read as a
// little-endian word, 0xAABBGGRR. Every pixel is opaque.
constexpr TPixelPacking kPacking{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
}  // namespace

bool TCanvasPicture::Open(TRefitted refitted, void* context) {
  open_ = velmira_canvas_open(selector_) != 0;
  if (!open_) return false;
  refitted_ = refitted;
  context_ = context;
  Fit();
  velmira_canvas_watch(Changed, this);
  return true;
}

void TCanvasPicture::Changed(void* self) {
  auto* picture = static_cast<TCanvasPicture*>(self);
  if (picture->Fit()) picture->refitted_(picture->context_);
}

bool TCanvasPicture::Fit() {
  double across = 0;
  double down = 0;
  double pixel_ratio = 1;
  velmira_canvas_room(&across, &down, &pixel_ratio);
  const TCanvasFit fit =
      FitCanvas(form_.ClientWidth, form_.ClientHeight, across, down, pixel_ratio);
  if (picture_ && fit == fit_) return false;
  fit_ = fit;
  // Only a new size or pixel ratio allocates: a page resized, a phone turned, a zoom.
  pixels_.assign(static_cast<std::size_t>(fit_.Width) * static_cast<std::size_t>(fit_.Height), 0);
  picture_.emplace(form_, TPictureLayout::Window(fit_.Scale), fit_.Width, fit_.Height, kPacking,
                   form_.Color);
  velmira_canvas_resize(pixels_.data(), fit_.Width, fit_.Height, fit_.CssWidth, fit_.CssHeight);
  return true;
}

bool TCanvasPicture::Show(const TFrameDamage& damage) {
  if (!open_) return false;
  if (!field_told_) {
    // Where the field's own pixels lie, once it has them: for a tool that checks what the
    // canvas shows of a frame against what the frame drew.
    for (const TImage* image : form_.Images()) {
      if (const TBitmap* bitmap = image->Picture(); bitmap != nullptr) {
        velmira_canvas_field(bitmap->Pixels().data(), bitmap->Width(), bitmap->Height(),
                             image->Left, image->Top);
        field_told_ = true;
        break;
      }
    }
  }
  const auto boxes = picture_->Update(damage, pixels_.data(), fit_.Width);
  static_assert(sizeof(TRect) == 4 * sizeof(int));
  if (!boxes.empty()) velmira_canvas_put(&boxes.front().Left, static_cast<int>(boxes.size()));
  return true;
}

TPixelPos TCanvasPicture::ClientPoint(int device_x, int device_y) const {
  if (!picture_) return {-1, -1};
  return picture_->ClientPoint(device_x, device_y).value_or(TPixelPos{-1, -1});
}

}  // namespace velmira
