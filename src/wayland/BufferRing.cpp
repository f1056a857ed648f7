// SPDX-License-Identifier: MIT
// BufferRing.cpp: the choice of a buffer, the pixels each buffer missed, and the frames held.
#include "BufferRing.h"

#include <algorithm>

namespace velmira {

namespace {
// Calls `visit` with the box of device pixels that `picture` shows each pixel `damage` lists on,
// where it shows it.
template <class TVisit>
void ForEachChangedBox(const TForm& form, const TWindowPicture& picture, const TFrameDamage& damage,
                       TVisit visit) {
  for (std::size_t image = 0; image < form.Images().size(); ++image) {
    for (const TPixelPos p : damage.Pixels(image)) {
      const TRect box = picture.Covered(image, p);
      if (box.Left < box.Right && box.Top < box.Bottom) visit(box);
    }
  }
}
}  // namespace

TBufferRing::TBufferRing(int width, int height)
    : width_(width), height_(height), held_{std::max(width, 1), std::max(height, 1)} {
  for (TBuffer& b : buffers_) {
    b.Missed = TDamageTiles{std::max(width, 1), std::max(height, 1)};
    b.Exact.reserve(kExactCapacity);
  }
  // A frame's boxes (one per tile at most) and the held frames' (as many).
  damage_.reserve(2 * held_.Capacity() + 1);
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

void TBufferRing::MissedByOthers(const TBuffer* drawn, const TForm& form,
                                 const TWindowPicture& picture, const TFrameDamage& damage) {
  if (damage.Everything()) {
    for (TBuffer& other : buffers_) {
      if (&other != drawn) other.Drawn = false;
    }
    return;
  }
  // Each pixel's box worked out once, for every buffer that misses it.
  ForEachChangedBox(form, picture, damage, [this, drawn](TRect box) {
    for (TBuffer& other : buffers_) {
      if (&other != drawn && other.Drawn) Miss(other, box);
    }
  });
}

void TBufferRing::Hold(const TForm& form, const TWindowPicture& picture,
                       const TFrameDamage& damage) {
  holding_ = true;
  // Held long (a hidden window), the frames cost no bookkeeping: the next one drawn is whole.
  if (held_everything_) return;
  for (std::size_t image = 0; image < form.Images().size(); ++image) {
    held_pixels_ += damage.Pixels(image).size();
  }
  if (damage.Everything() || held_pixels_ > kExactCapacity ||
      picture.Layout().Kind != TPictureLayout::TKind::Window) {
    held_everything_ = true;
    for (TBuffer& b : buffers_) b.Drawn = false;
    return;
  }
  MissedByOthers(nullptr, form, picture, damage);
  ForEachChangedBox(form, picture, damage, [this](TRect box) { held_.AddRect(box); });
}

std::span<const TRect> TBufferRing::Draw(std::size_t i, const TForm& form, TWindowPicture& picture,
                                         const TFrameDamage& damage, std::uint32_t* pixels,
                                         std::ptrdiff_t stride) {
  return DrawInto(i, form, picture, &damage, pixels, stride);
}

std::span<const TRect> TBufferRing::DrawHeld(std::size_t i, const TForm& form,
                                             TWindowPicture& picture, std::uint32_t* pixels,
                                             std::ptrdiff_t stride) {
  return DrawInto(i, form, picture, nullptr, pixels, stride);
}

std::span<const TRect> TBufferRing::DrawInto(std::size_t i, const TForm& form,
                                             TWindowPicture& picture, const TFrameDamage* damage,
                                             std::uint32_t* pixels, std::ptrdiff_t stride) {
  TBuffer& buffer = buffers_[i];
  const bool everything = damage != nullptr && damage->Everything();
  if (!everything && buffer.Drawn) {
    if (buffer.Coarse) {
      for (const TRect box : buffer.Missed.Rects()) picture.Refresh(box, pixels, stride);
    } else {
      for (const TRect box : buffer.Exact) picture.Refresh(box, pixels, stride);
    }
  }
  damage_.clear();
  if (damage != nullptr) {
    const std::span<const TRect> changed = picture.Update(*damage, pixels, stride);
    damage_.insert(damage_.end(), changed.begin(), changed.end());
  }
  // A buffer with no picture yet is painted whole after the update, not before: a shrunk
  // picture's whole paint takes the form as it is into its sums, and the update would then find
  // nothing changed to damage.
  if (!everything && !buffer.Drawn) picture.PaintAll(pixels, stride);
  // What the frames held since the last one drawn changed is damage too.
  if (held_everything_ && !everything) {
    damage_.clear();
    damage_.push_back({0, 0, width_, height_});
  } else if (holding_ && !everything) {
    for (const TRect r : held_.Rects()) damage_.push_back(r);
  }
  holding_ = false;
  held_everything_ = false;
  held_pixels_ = 0;
  held_.Clear();
  buffer.Exact.clear();
  buffer.Coarse = false;
  buffer.Missed.Clear();
  buffer.Drawn = true;
  buffer.DrawnAt = ++frames_;
  buffer.Busy = true;
  // What the others miss: everything, or the device pixels of each pixel that changed.
  if (damage != nullptr) MissedByOthers(&buffer, form, picture, *damage);
  return damage_;
}

}  // namespace velmira
