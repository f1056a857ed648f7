// SPDX-License-Identifier: MIT
// Components.cpp: the bitmap's change tracking and the ownership links between components.
#include "Components.h"

#include <algorithm>

namespace velmira {

namespace {
// Enough for many frames of stars; past it the bitmap falls back to whole-surface work.
constexpr std::size_t kTrackedPixels = TBitmap::kDamageCapacity;
}  // namespace

// A negative size counts as 0, which leaves no pixels, and SetPixel then ignores every point. The
// pixels start black but the background counts as unknown, so the first whole fill writes them
// all, even with black. Both lists get their full capacity here, so drawing does not allocate
// later.
TBitmap::TBitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), clBlack) {
  foreground_.reserve(kTrackedPixels);
  damaged_.reserve(kTrackedPixels);
}

void TBitmap::Fill(TRect rect, TColor colour) {
  rect.Left = std::max(rect.Left, 0);
  rect.Top = std::max(rect.Top, 0);
  rect.Right = std::min(rect.Right, width_);
  rect.Bottom = std::min(rect.Bottom, height_);
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;

  const bool whole =
      rect.Left == 0 && rect.Top == 0 && rect.Right == width_ && rect.Bottom == height_;
  // Entries may repeat, or name a pixel since painted back to the background colour; the
  // comparison below skips those, so only real changes become damage.
  if (whole && background_known_ && background_ == colour) {
    // Only the pixels drawn since the last fill can differ from it. They lie scattered and
    // mostly out of the cache, so all are read ahead first.
    for (const TPixelPos p : foreground_) ReadAhead(p.X, p.Y);
    for (const TPixelPos p : foreground_) {
      TColor& pixel = pixels_[Index(p.X, p.Y)];
      if (pixel != colour) {
        pixel = colour;
        Damage(p.X, p.Y);
      }
    }
    foreground_.clear();
    return;
  }
  if (whole) {
    FillEverything(colour);
    return;
  }
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(Index(rect.Left, y));
    std::fill(row, row + (rect.Right - rect.Left), colour);
  }
  // A part filled with the background colour adds no pixel that differs from it, so the list still
  // holds. Another colour changes pixels the list does not name, so the next whole fill must write
  // everything.
  if (colour != background_) background_known_ = false;
  DamageAll();
}

void TBitmap::SetPixel(int x, int y, TColor colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  TColor& pixel = pixels_[Index(x, y)];
  if (pixel == colour) return;
  pixel = colour;
  Damage(x, y);
  if (background_known_ && colour != background_) {
    // A pixel is listed again each time it changes to another non-background colour, so the limit
    // counts changes, not distinct pixels. The 4097th gives up the list until a whole fill starts
    // a new one.
    if (foreground_.size() == kTrackedPixels) {
      background_known_ = false;
      foreground_.clear();
    } else {
      foreground_.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    }
  }
}

void TBitmap::ClearDamage() {
  wholly_damaged_ = false;
  damaged_.clear();
}

bool TBitmap::TakeDamage(std::vector<TPixelPos>& into) {
  // Emptied before the swap, so that the bitmap starts its next list empty, in the caller's old
  // storage.
  into.clear();
  into.swap(damaged_);
  if (damaged_.capacity() < kTrackedPixels) damaged_.reserve(kTrackedPixels);
  const bool whole = wholly_damaged_;
  wholly_damaged_ = false;
  // Pixels listed before a DamageAll may still be there; the result already covers them.
  if (whole) into.clear();
  return whole;
}

void TBitmap::Damage(int x, int y) {
  if (wholly_damaged_) return;
  if (damaged_.size() == kTrackedPixels) {
    DamageAll();
    damaged_.clear();
    return;
  }
  damaged_.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
}

void TBitmap::FillEverything(TColor colour) {
  std::fill(pixels_.begin(), pixels_.end(), colour);
  background_known_ = true;
  background_ = colour;
  foreground_.clear();
  DamageAll();
  damaged_.clear();
}

// The form keeps the bare address and nothing here takes it out again, so the timer must exist for
// as long as the form's list is used.
TTimer::TTimer(TForm& owner) {
  owner.timers_.push_back(this);
}

TImage::TImage(TForm& owner) {
  owner.images_.push_back(this);
}

TCanvas& TImage::Canvas() {
  canvas_used_ = true;
  return canvas_;
}

void TImage::SetBounds(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
  // Assigned in place, so canvas_'s reference stays good. The new bitmap is black and wholly
  // damaged; the old drawing is gone.
  bitmap_ = TBitmap(width, height);
}

TForm::TForm() {
  caption_.reserve(128);
}

void TForm::SetCaption(std::string_view text) {
  if (text == caption_) return;
  caption_.assign(text);
  ++caption_version_;
}

namespace {
unsigned BitOf(TMouseButton button) {
  return 1U << static_cast<unsigned>(button);
}
}  // namespace

void TForm::MouseDown(TMouseButton button, int client_x, int client_y) {
  // Only the first button down picks the image. If it lands outside every image, a second button
  // pressed over one reaches none either.
  if (buttons_down_ == 0) captured_ = ImageAt(client_x, client_y);
  buttons_down_ |= BitOf(button);
  if (captured_ != nullptr) {
    captured_->MouseDown(button, client_x - captured_->Left, client_y - captured_->Top);
  }
}

void TForm::MouseUp(TMouseButton button, int client_x, int client_y) {
  if ((buttons_down_ & BitOf(button)) == 0) return;  // pressed before the window saw it
  buttons_down_ &= ~BitOf(button);
  // Kept aside because the capture ends before the handler runs, so a press made from the handler
  // can capture anew.
  TImage* target = captured_;
  if (buttons_down_ == 0) captured_ = nullptr;
  if (target != nullptr) target->MouseUp(button, client_x - target->Left, client_y - target->Top);
}

// MouseUp ignores buttons that are not held, so every button can be tried; one left out of this
// list would stay down and keep the capture.
void TForm::MouseCaptureLost(int client_x, int client_y) {
  for (const TMouseButton button :
       {TMouseButton::mbLeft, TMouseButton::mbRight, TMouseButton::mbMiddle, TMouseButton::mbExtra1,
        TMouseButton::mbExtra2}) {
    MouseUp(button, client_x, client_y);
  }
}

// Searched from the back: where images overlap, the one constructed last wins.
TImage* TForm::ImageAt(int client_x, int client_y) const {
  const auto hit = std::find_if(images_.rbegin(), images_.rend(), [&](const TImage* image) {
    return image->Contains(client_x, client_y);
  });
  return hit == images_.rend() ? nullptr : *hit;
}

}  // namespace velmira
