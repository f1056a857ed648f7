// SPDX-License-Identifier: MIT
// BufferRing.cpp: the choice of a buffer, and the boxes each buffer missed.
#include "BufferRing.h"

namespace velmira {

TBufferRing::TBufferRing(int width, int height) {
  for (TBuffer& b : buffers_) b.Missed = TDamageTiles{std::max(width, 1), std::max(height, 1)};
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

std::span<const TRect> TBufferRing::Draw(std::size_t i, TWindowPicture& picture,
                                         const TFrameDamage& damage, std::uint32_t* pixels,
                                         std::ptrdiff_t stride) {
  TBuffer& buffer = buffers_[i];
  if (!damage.Everything()) {
    if (!buffer.Drawn) {
      picture.PaintAll(pixels, stride);
    } else {
      for (const TRect box : buffer.Missed.Rects()) picture.Refresh(box, pixels, stride);
    }
  }
  const std::span<const TRect> changed = picture.Update(damage, pixels, stride);
  buffer.Missed.Clear();
  buffer.Drawn = true;
  buffer.DrawnAt = ++frames_;
  buffer.Busy = true;
  for (TBuffer& other : buffers_) {
    if (&other == &buffer || !other.Drawn) continue;
    for (const TRect box : changed) other.Missed.AddRect(box);
  }
  return changed;
}

}  // namespace velmira
