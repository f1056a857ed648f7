// SPDX-License-Identifier: MIT
// WindowPicture.cpp: the client area mapped pixel by pixel onto device pixels, or the field
// through TScaledField; a frame reworks only what its damage covers.
#include "WindowPicture.h"

#include <algorithm>

namespace velmira {

namespace {
// The logical pixel that device pixel `device` shows along an axis enlarged by `scale`: the x
// with scale.Device(x) <= device < scale.Device(x + 1).
int LogicalOf(TScale scale, int device) {
  const long long n = scale.Numerator;
  const long long d = scale.Denominator;
  return static_cast<int>(((static_cast<long long>(device) + 1) * d + n - 1) / n - 1);
}
}  // namespace

TWindowPicture::TWindowPicture(const TForm& form, TPictureLayout layout, int width, int height,
                               TPixelPacking packing, TColor margin)
    : form_(form),
      layout_(layout),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      packing_(packing),
      margin_(margin),
      tiles_(std::max(width, 1), std::max(height, 1)) {
  if (layout_.Scale.Numerator <= 0 || layout_.Scale.Denominator <= 0) layout_.Scale = {};
  boxes_.reserve(tiles_.Capacity());
  if (layout_.Kind == TPictureLayout::TKind::Field) {
    const auto images = form.Images();
    const TImage* image = layout_.FieldImage < images.size() ? images[layout_.FieldImage] : nullptr;
    field_.emplace(image != nullptr ? image->Width : 1, image != nullptr ? image->Height : 1,
                   width_, height_);
  }
}

TRect TWindowPicture::Placement() const {
  if (field_) return field_->Placement();
  return {0, 0, std::min(layout_.Scale.Device(form_.ClientWidth), width_),
          std::min(layout_.Scale.Device(form_.ClientHeight), height_)};
}

std::optional<TPixelPos> TWindowPicture::ClientPoint(int device_x, int device_y) const {
  const TRect placed = Placement();
  if (device_x < placed.Left || device_y < placed.Top || device_x >= placed.Right ||
      device_y >= placed.Bottom) {
    return std::nullopt;
  }
  if (field_) {
    const auto images = form_.Images();
    const TImage* image = images[layout_.FieldImage];
    const int w = placed.Right - placed.Left;
    const int h = placed.Bottom - placed.Top;
    const auto x = static_cast<long long>(device_x - placed.Left) * image->Width / w;
    const auto y = static_cast<long long>(device_y - placed.Top) * image->Height / h;
    return TPixelPos{static_cast<std::int16_t>(image->Left + x),
                     static_cast<std::int16_t>(image->Top + y)};
  }
  return TPixelPos{static_cast<std::int16_t>(LogicalOf(layout_.Scale, device_x)),
                   static_cast<std::int16_t>(LogicalOf(layout_.Scale, device_y))};
}

TColor TWindowPicture::ClientPixel(int x, int y) const {
  const TImage* image = form_.ImageAt(x, y);
  if (image == nullptr) return margin_;
  const TBitmap* picture = image->Picture();
  if (picture == nullptr) return margin_;  // no picture yet: the window's colour shows through
  const int ix = x - image->Left;
  const int iy = y - image->Top;
  if (ix >= picture->Width() || iy >= picture->Height()) return margin_;
  return picture->Pixel(ix, iy);
}

void TWindowPicture::RefreshWindow(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const {
  const TRect placed = Placement();
  const std::uint32_t face = packing_.Pack(margin_);
  for (int dy = box.Top; dy < box.Bottom; ++dy) {
    std::uint32_t* row = pixels + dy * stride;
    if (dy >= placed.Bottom) {
      std::fill(row + box.Left, row + box.Right, face);
      continue;
    }
    const int y = LogicalOf(layout_.Scale, dy);
    for (int dx = box.Left; dx < box.Right; ++dx) {
      row[dx] = dx >= placed.Right ? face
                                   : packing_.Pack(ClientPixel(LogicalOf(layout_.Scale, dx), y));
    }
  }
}

void TWindowPicture::Refresh(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const {
  box.Left = std::max(box.Left, 0);
  box.Top = std::max(box.Top, 0);
  box.Right = std::min(box.Right, width_);
  box.Bottom = std::min(box.Bottom, height_);
  if (box.Left >= box.Right || box.Top >= box.Bottom) return;
  if (!field_) {
    RefreshWindow(box, pixels, stride);
    return;
  }
  // A field alone: its own rework covers what it places; the rest is black.
  // TODO(core): a box-limited refresh in TScaledField.
  const TImage* image = form_.Images()[layout_.FieldImage];
  if (const TBitmap* picture = image->Picture(); picture != nullptr) {
    field_->PaintAll(*picture, packing_, pixels, stride);
  } else {
    const std::uint32_t black = packing_.Pack(clBlack);
    for (int y = 0; y < height_; ++y) std::fill_n(pixels + y * stride, width_, black);
  }
}

void TWindowPicture::PaintAll(std::uint32_t* pixels, std::ptrdiff_t stride) const {
  Refresh({0, 0, width_, height_}, pixels, stride);
}

std::span<const TRect> TWindowPicture::Update(const TFrameDamage& damage, std::uint32_t* pixels,
                                              std::ptrdiff_t stride) {
  boxes_.clear();
  if (width_ == 0 || height_ == 0) return {};
  if (damage.Everything()) {
    PaintAll(pixels, stride);
    boxes_.push_back({0, 0, width_, height_});
    return boxes_;
  }
  const auto images = form_.Images();
  if (field_) {
    const TBitmap* picture = images[layout_.FieldImage]->Picture();
    if (picture == nullptr) return {};
    field_->CopyDamage(*picture, damage.Pixels(layout_.FieldImage), packing_, pixels, stride,
                       tiles_, boxes_);
    return boxes_;
  }
  tiles_.Clear();
  const TScale scale = layout_.Scale;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TImage* image = images[i];
    const TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;
    for (const TPixelPos p : damage.Pixels(i)) {
      const int x = image->Left + p.X;
      const int y = image->Top + p.Y;
      const TRect cover{scale.Device(x), scale.Device(y), std::min(scale.Device(x + 1), width_),
                        std::min(scale.Device(y + 1), height_)};
      if (cover.Left >= cover.Right || cover.Top >= cover.Bottom) continue;
      // TODO(core): a scale below 1 averages by area; until then the last pixel wins.
      const std::uint32_t colour = packing_.Pack(picture->Pixel(p.X, p.Y));
      for (int dy = cover.Top; dy < cover.Bottom; ++dy) {
        std::fill(pixels + dy * stride + cover.Left, pixels + dy * stride + cover.Right, colour);
      }
      tiles_.AddRect(cover);
    }
  }
  for (const TRect r : tiles_.Rects()) boxes_.push_back(r);
  return boxes_;
}

void PaintWindow(const TForm& form, TColor margin, TPixelPacking packing, std::uint32_t* pixels,
                 int width, int height, std::ptrdiff_t stride) {
  const std::uint32_t face = packing.Pack(margin);
  for (int y = 0; y < height; ++y) std::fill_n(pixels + y * stride, width, face);
  for (TImage* image : form.Images()) {
    const TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;  // no picture yet: the window's colour shows through
    const int columns = std::min(picture->Width(), width - image->Left);
    const int rows = std::min(picture->Height(), height - image->Top);
    for (int y = 0; y < rows; ++y) {
      std::uint32_t* row = pixels + (image->Top + y) * stride + image->Left;
      for (int x = 0; x < columns; ++x) row[x] = packing.Pack(picture->Pixel(x, y));
    }
  }
}

void CopyDamage(const TForm& form, const TFrameDamage& damage, TPixelPacking packing,
                std::uint32_t* pixels, std::ptrdiff_t stride, TDamageTiles& tiles,
                std::vector<TRect>& boxes) {
  if (damage.Everything()) return;
  const auto images = form.Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TImage* image = images[i];
    const TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;
    tiles.Clear();
    for (const TPixelPos p : damage.Pixels(i)) {
      pixels[(image->Top + p.Y) * stride + image->Left + p.X] =
          packing.Pack(picture->Pixel(p.X, p.Y));
      tiles.Add(p);
    }
    for (const TRect r : tiles.Rects()) {
      boxes.push_back(
          {image->Left + r.Left, image->Top + r.Top, image->Left + r.Right, image->Top + r.Bottom});
    }
  }
}

}  // namespace velmira
