// SPDX-License-Identifier: MIT
// ShmBuffers.h: the window's pictures in shared memory, three wl_shm buffers of one file. The
// compositor may read a buffer until it releases it, so each frame goes into a released one:
// first what changed since that buffer was last drawn is copied into it from the form's
// bitmaps, then it is attached with damage of the frame's changed pixels, gathered into one
// box per 64-pixel tile. When every buffer is still the compositor's, what changed waits for
// the next release.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"
#include "PixelPacking.h"

namespace velmira {

class TShmBuffers {
 public:
  static constexpr int kCount = 3;
  // XRGB8888, which every compositor takes: blue in the low byte, and the unused byte set, so
  // that a screenshot that reads it as alpha sees an opaque window.
  static constexpr TPixelPacking kPacking{0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U};

  TShmBuffers() = default;
  ~TShmBuffers();
  TShmBuffers(const TShmBuffers&) = delete;
  TShmBuffers& operator=(const TShmBuffers&) = delete;
  TShmBuffers(TShmBuffers&&) = delete;
  TShmBuffers& operator=(TShmBuffers&&) = delete;

  // Makes the buffers for the form's client area; false, with `error`, if the system refuses.
  bool Create(wl_shm* shm, const TForm& form, std::string& error);

  // Remembers what changed in the form's window: everything, or the listed pixels.
  void Note(const TForm& form, const TFrameDamage& damage);
  // Whether anything noted is not on the surface yet.
  bool Unshown() const { return unshown_whole_ || unshown_; }
  // Puts what was noted on `surface` (attach, damage, commit) in a buffer the compositor
  // released; false when it holds every one, and then the next call shows it.
  bool Show(const TForm& form, wl_surface* surface);

  // wl_buffer.release: the compositor is done with the buffer `data` describes.
  static void Released(void* data, wl_buffer* buffer);

 private:
  struct TBuffer {
    TShmBuffers* Owner = nullptr;
    wl_buffer* Buffer = nullptr;
    std::uint32_t* Pixels = nullptr;
    bool Busy = false;  // attached, and not released yet
    // The pixels of each image that changed since it was last drawn, unless it is all stale.
    bool WhollyStale = true;
    std::vector<std::vector<TPixelPos>> Stale;
  };
  void Refresh(const TForm& form, TBuffer& buffer) const;

  int width_ = 0;
  int height_ = 0;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
  std::array<TBuffer, kCount> buffers_{};
  TDamageTiles tiles_{0, 0};  // what changed since the surface was last committed
  bool unshown_whole_ = true;
  bool unshown_ = false;
};

}  // namespace velmira
