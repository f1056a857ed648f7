// SPDX-License-Identifier: MIT
// WindowPicture.cpp: the margin, then the bitmaps, clipped to the picture.
#include "WindowPicture.h"

#include <algorithm>

namespace velmira {

void PaintWindow(const TForm& form, TPixelPacking packing, std::uint32_t* pixels, int width,
                 int height, std::ptrdiff_t stride) {
  const std::uint32_t face = packing.Pack(form.Color);
  for (int y = 0; y < height; ++y) std::fill_n(pixels + y * stride, width, face);
  for (TImage* image : form.Images()) {
    TBitmap* picture = image->Picture();
    if (picture == nullptr) continue;  // no picture yet: the window's colour shows through
    const int columns = std::min(picture->Width(), width - image->Left);
    const int rows = std::min(picture->Height(), height - image->Top);
    for (int y = 0; y < rows; ++y) {
      std::uint32_t* row = pixels + (image->Top + y) * stride + image->Left;
      for (int x = 0; x < columns; ++x) row[x] = packing.Pack(picture->Pixel(x, y));
    }
    picture->ClearDamage();
  }
}

}  // namespace velmira
