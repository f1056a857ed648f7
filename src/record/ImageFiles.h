// SPDX-License-Identifier: MIT
// ImageFiles.h: a bitmap written as an 8-bit RGB PNG (libpng) or as the frames of a looping
// animated GIF (giflib) that stores, after its first frame, only the box of pixels that changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Components.h"
#include "FdWriter.h"

struct GifFileType;

namespace velmira {

// Writes the whole image to `out`.
TRecordOutcome WritePng(TFdWriter& out, const TBitmap& bitmap);

// The colours of an animation, in the order of its palette: at most 256.
class TGifPalette {
 public:
  // Adds the colours of the whole bitmap, in its order.
  void Add(const TBitmap& bitmap);
  // Adds the colours of the listed pixels of the bitmap, in their order.
  void AddPixels(const TBitmap& bitmap, std::span<const TPixelPos> pixels);
  std::span<const TColor> Colours() const { return colours_; }
  bool TooMany() const { return too_many_; }

 private:
  void Add(TColor c);
  std::vector<TColor> colours_;
  bool too_many_ = false;
};

// After a failure of any step, what was written is not a whole GIF.
class TGifWriter {
 public:
  // Starts an animation on `out` of width × height frames, each shown for `delay_cs` hundredths
  // of a second, looping for ever, with the colours of `palette` (every colour a frame may hold).
  static TRecordResult<std::unique_ptr<TGifWriter>> Start(TFdWriter& out, int width, int height,
                                                          int delay_cs, const TGifPalette& palette);
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;
  TGifWriter(TGifWriter&&) = delete;
  TGifWriter& operator=(TGifWriter&&) = delete;
  ~TGifWriter() = default;

  // The first frame whole; after it the bounding box of the pixels that changed, drawn over
  // what is shown (disposal "leave in place"), so that every frame decodes to the bitmap.
  TRecordOutcome AddFrame(const TBitmap& bitmap);
  // Finishes the file.
  TRecordOutcome Close();

 private:
  // Abandoned, giflib writes nothing more.
  struct Abandon {
    void operator()(GifFileType* gif) const;
  };
  TGifWriter(TFdWriter& out, int width, int height, int delay_cs, const TGifPalette& palette);
  // The header, the palette and the loop.
  TRecordOutcome WriteHead();
  // Why a giflib call failed: the writer's errno, else what giflib says of `code`.
  TRecordError Failure(const char* doing, int code) const;
  std::uint8_t IndexOf(TColor c);
  bool StoreBox(int left, int top, int right, int bottom, bool may_be_transparent);
  TRecordOutcome WriteImage(int left, int top, int right, int bottom, bool transparent);

  TFdWriter& out_;
  std::unique_ptr<GifFileType, Abandon> gif_;
  int width_;
  int height_;
  int delay_cs_;
  std::vector<TColor> palette_;
  std::vector<TColor> shown_;          // the frame before, as decoded
  std::vector<std::uint8_t> index_;    // its palette indices
  std::vector<std::uint8_t> changed_;  // pixels of this frame's box that changed
  std::vector<std::uint8_t> box_;      // this frame's pixels as stored
  std::uint8_t background_ = 0;        // the palette index of the dark sky: the first pixel's
  int transparent_ = -1;  // the palette index that means "unchanged", if there is room for one
  bool first_ = true;
  TColor last_colour_ = 0;
  std::uint8_t last_index_ = 0;
};

}  // namespace velmira
