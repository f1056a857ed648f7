// SPDX-License-Identifier: MIT
// BufferRing.h: which of the window's buffers a frame goes into, and what each one missed.
// The compositor may read a buffer until it releases it, so a frame goes into a released one:
// of those, the one drawn last, which has the least to catch up on. A buffer keeps the boxes
// of every frame drawn into the others since it was last drawn itself (the device pixels of each
// changed pixel of the form, or past a few frames' worth, one box per tile); before it takes a
// new frame they are worked out again from the form, so that each buffer shows the whole window
// however long the compositor held it, at a cost that grows with the changed pixels. A frame
// the surface does not take when it is made (the compositor asked for none yet, or holds every
// buffer) is held: nothing is drawn, every buffer misses its pixels, and the next frame drawn
// damages them too; past a few frames' worth (a hidden window), held frames cost nothing more
// and the next one drawn is whole. Bookkeeping only: the window system's calls are the caller's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "DamageTiles.h"
#include "LiveLoop.h"
#include "WindowPicture.h"

namespace velmira {

class TBufferRing {
 public:
  static constexpr std::size_t kCount = 4;

  // Buffers of `width` × `height` device pixels, none drawn yet and none busy.
  TBufferRing(int width, int height);

  // The released buffer drawn last; a released one never drawn comes after those; nothing when
  // the compositor holds every one.
  std::optional<std::size_t> Choose() const;
  // Brings buffer `i`'s `pixels` up to date: what it missed, then the frame's `damage` to
  // `form`, which `picture` shows. Returns the surface's damage: the boxes the frame and any
  // held before it changed (valid until the next Draw). From here the buffer is busy until
  // Release.
  std::span<const TRect> Draw(std::size_t i, const TForm& form, TWindowPicture& picture,
                              const TFrameDamage& damage, std::uint32_t* pixels,
                              std::ptrdiff_t stride);
  // Draw with no new frame: the held ones shown.
  std::span<const TRect> DrawHeld(std::size_t i, const TForm& form, TWindowPicture& picture,
                                  std::uint32_t* pixels, std::ptrdiff_t stride);
  // A frame to `form`, shown by `picture`, that is not drawn now. A window's picture never
  // shrinks, so its Refresh reads the form as it is: what the frame changed is kept. A field's
  // may shrink, and keeps sums of what it saw: the next frame drawn is whole.
  void Hold(const TForm& form, const TWindowPicture& picture, const TFrameDamage& damage);
  // Whether frames are held that no buffer has taken yet.
  bool Holding() const { return holding_; }
  // The compositor is done with buffer `i`.
  void Release(std::size_t i) { buffers_[i].Busy = false; }

 private:
  // The changed pixels a buffer keeps one by one: four frames of a full field's stars, at
  // most four images.
  static constexpr std::size_t kExactCapacity = std::size_t{4} * 2 * 100 * 4;

  struct TBuffer {
    bool Busy = false;
    bool Drawn = false;         // whether it holds a picture at all
    std::uint64_t DrawnAt = 0;  // the number of the frame it holds
    // What the frames drawn since changed: each pixel's device pixels, or once they are too
    // many (Coarse), one box per tile.
    std::vector<TRect> Exact;
    bool Coarse = false;
    TDamageTiles Missed{1, 1};
  };
  static void Miss(TBuffer& buffer, TRect box);
  // What every buffer but `drawn` (none: every one) misses of `damage`.
  void MissedByOthers(const TBuffer* drawn, const TForm& form, const TWindowPicture& picture,
                      const TFrameDamage& damage);
  std::span<const TRect> DrawInto(std::size_t i, const TForm& form, TWindowPicture& picture,
                                  const TFrameDamage* damage, std::uint32_t* pixels,
                                  std::ptrdiff_t stride);

  int width_;
  int height_;
  std::array<TBuffer, kCount> buffers_;
  std::uint64_t frames_ = 0;
  // The frames held since the last one drawn: what they changed, one box per tile, or all.
  bool holding_ = false;
  bool held_everything_ = false;
  std::size_t held_pixels_ = 0;
  TDamageTiles held_;
  std::vector<TRect> damage_;  // the surface's damage of the frame drawn last
};

}  // namespace velmira
