// SPDX-License-Identifier: MIT
// WindowPicture.cpp: the margin, then the bitmaps, clipped to the picture; or the damage alone.
#include "WindowPicture.h"

#include <algorithm>

namespace velmira {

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
