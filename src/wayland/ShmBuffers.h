// SPDX-License-Identifier: MIT
// ShmBuffers.h: the window's pictures in shared memory: TBufferRing::kCount wl_shm buffers of
// one file, all of one size, made again when the size changes. Each frame goes into the buffer
// the ring chooses, brought up to date through the window's picture, and is attached with
// damage of the pixels the frame changed. When the compositor holds every buffer the frame is
// refused, and the loop shows everything once one is released.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "BufferRing.h"
#include "LiveLoop.h"
#include "PixelPacking.h"
#include "WindowPicture.h"

namespace velmira {

class TShmBuffers {
 public:
  // XRGB8888, which every compositor takes: blue in the low byte, and the unused byte set, so
  // that a screenshot that reads it as alpha sees an opaque window.
  static constexpr TPixelPacking kPacking{0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U};

  TShmBuffers() = default;
  ~TShmBuffers();
  TShmBuffers(const TShmBuffers&) = delete;
  TShmBuffers& operator=(const TShmBuffers&) = delete;
  TShmBuffers(TShmBuffers&&) = delete;
  TShmBuffers& operator=(TShmBuffers&&) = delete;

  // Buffers of `width` × `height` in place of any before; false, with `error`, if the system
  // refuses.
  bool Make(wl_shm* shm, int width, int height, std::string& error);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Puts the frame on `surface` (attach, damage, commit) in a buffer the compositor released,
  // brought up to date through `picture`, which shows `form`; false when it holds every one.
  bool Show(const TForm& form, TWindowPicture& picture, const TFrameDamage& damage,
            wl_surface* surface);
  // True once after a buffer was released that a refused frame waited for.
  bool TakeReleaseAfterRefusal();

  // wl_buffer.release: the compositor is done with the buffer `data` describes.
  static void Released(void* data, wl_buffer* buffer);

 private:
  struct TBuffer {
    TShmBuffers* Owner = nullptr;
    std::size_t Index = 0;
    wl_buffer* Buffer = nullptr;
    std::uint32_t* Pixels = nullptr;
  };
  void Free();

  int width_ = 0;
  int height_ = 0;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
  std::array<TBuffer, TBufferRing::kCount> buffers_{};
  TBufferRing ring_{0, 0};
  bool refused_ = false;
  bool released_after_refusal_ = false;
};

}  // namespace velmira
