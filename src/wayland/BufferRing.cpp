// SPDX-License-Identifier: MIT
// BufferRing.cpp: the choice of a buffer, and the pixels each buffer missed.
#include "BufferRing.h"

#include <algorithm>

namespace velmira {

TBufferRing::TBufferRing(int width, int height) {
  for (TBuffer& b : buffers_) {
    b.Missed = TDamageTiles{std::max(width, 1), std::max(height, 1)};
    b.Exact.reserve(kExactCapacity);
  }
}

std::optional<std::size_t> TBufferRing::Choose() const {
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < kCount; ++i) {
    const TBuffer& b = buffers_[i];
    if (b.Busy) continue;
    if (!chosen) {
      chosen = i;
      continue;
    }
    const TBuffer& best = buffers_[*chosen];
    if (b.Drawn && (!best.Drawn || b.DrawnAt > best.DrawnAt)) chosen = i;
  }
  return chosen;
}

void TBufferRing::Miss(TBuffer& buffer, TRect box) {
  if (!buffer.Coarse && buffer.Exact.size() < buffer.Exact.capacity()) {
    buffer.Exact.push_back(box);
    return;
  }
  if (!buffer.Coarse) {
    buffer.Coarse = true;
    for (const TRect r : buffer.Exact) buffer.Missed.AddRect(r);
    buffer.Exact.clear();
  }
  buffer.Missed.AddRect(box);
}

std::span<const TRect> TBufferRing::Draw(std::size_t i, const TForm& form, TWindowPicture& picture,
                                         const TFrameDamage& damage, std::uint32_t* pixels,
                                         std::ptrdiff_t stride) {
  TBuffer& buffer = buffers_[i];
  if (!damage.Everything()) {
    if (!buffer.Drawn) {
      picture.PaintAll(pixels, stride);
    } else if (buffer.Coarse) {
      for (const TRect box : buffer.Missed.Rects()) picture.Refresh(box, pixels, stride);
    } else {
      for (const TRect box : buffer.Exact) picture.Refresh(box, pixels, stride);
    }
  }
  const std::span<const TRect> changed = picture.Update(damage, pixels, stride);
  buffer.Exact.clear();
  buffer.Coarse = false;
  buffer.Missed.Clear();
  buffer.Drawn = true;
  buffer.DrawnAt = ++frames_;
  buffer.Busy = true;
  // What the others miss: everything, or the device pixels of each pixel that changed.
  const TScale scale = picture.Layout().Scale;
  const auto images = form.Images();
  for (TBuffer& other : buffers_) {
    if (&other == &buffer || !other.Drawn) continue;
    if (damage.Everything()) {
      other.Drawn = false;
      continue;
    }
    for (std::size_t image = 0; image < images.size(); ++image) {
      const int left = images[image]->Left;
      const int top = images[image]->Top;
      for (const TPixelPos p : damage.Pixels(image)) {
        const int x = left + p.X;
        const int y = top + p.Y;
        Miss(other, {scale.Device(x), scale.Device(y), scale.Device(x + 1), scale.Device(y + 1)});
      }
    }
  }
  return changed;
}

}  // namespace velmira
