// SPDX-License-Identifier: MIT
// ShmBuffers.h: the window's pictures in shared memory: TBufferRing::kCount wl_shm buffers of
// one file, all of one size, made again when the size changes. A frame is committed only when
// the compositor asked for one: the surface's frame callback for the last commit has come (as
// foot does), and a buffer is free. Then it goes into the buffer the ring chooses, brought up to
// date through the window's picture, and is attached with damage of the pixels it changed.
// Otherwise (a window the compositor does not show: hidden, minimised, its output off) nothing
// is drawn nor sent, and the next callback shows the window as it is then, whole.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "BufferRing.h"
#include "LiveLoop.h"
#include "Outcome.h"
#include "PixelPacking.h"
#include "WindowPicture.h"

namespace velmira {

class TShmBuffers {
 public:
  // XRGB8888, which every compositor takes: blue in the low byte, and the unused byte set, so
  // that a screenshot that reads it as alpha sees an opaque window.
  static constexpr TPixelPacking kPacking{0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U};

  // Who waits for the compositor between frames: the buffers, on the surface's frame callback
  // (a window), or the caller, who then asks for the callbacks itself (the layer shell's fields,
  // whose loops step only once the frame before was displayed).
  enum class TPacing { FrameCallback, Caller };

  explicit TShmBuffers(TPacing pacing = TPacing::FrameCallback) : pacing_(pacing) {}
  ~TShmBuffers();
  TShmBuffers(const TShmBuffers&) = delete;
  TShmBuffers& operator=(const TShmBuffers&) = delete;
  TShmBuffers(TShmBuffers&&) = delete;
  TShmBuffers& operator=(TShmBuffers&&) = delete;

  // Buffers of `width` × `height` in place of any before; a failure if the system refuses.
  TOutcome Make(wl_shm* shm, int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Puts the frame on `surface` (attach, damage, a frame callback, commit) in a buffer the
  // compositor released, brought up to date through `picture`, which shows `form`: when the
  // compositor asked for a frame (or the caller paces), or `at_once` (the first of a new size,
  // which a configure waits for). Else the frame is held for the callback, or for a buffer.
  // Whether it was committed.
  bool Show(const TForm& form, TWindowPicture& picture, const TFrameDamage& damage,
            wl_surface* surface, bool at_once);
  // After a wait: the frames held, on `surface`, once the compositor asks for a frame and a
  // buffer is free. Whether they were committed.
  bool ShowHeld(const TForm& form, TWindowPicture& picture, wl_surface* surface);

  // wl_buffer.release: the compositor is done with the buffer `data` describes.
  static void Released(void* data, wl_buffer* buffer);
  // wl_callback.done of the surface's frame callback.
  static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);

 private:
  struct TBuffer {
    TShmBuffers* Owner = nullptr;
    std::size_t Index = 0;
    wl_buffer* Buffer = nullptr;
    std::uint32_t* Pixels = nullptr;
  };
  void Free();
  void Commit(std::size_t i, std::span<const TRect> damage, wl_surface* surface);

  int width_ = 0;
  int height_ = 0;
  std::size_t bytes_ = 0;
  void* memory_ = nullptr;
  std::array<TBuffer, TBufferRing::kCount> buffers_{};
  TPacing pacing_;
  TBufferRing ring_{0, 0};
  wl_callback* frame_ = nullptr;  // the callback of the last commit, until it comes
};

}  // namespace velmira
