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

// Writes the whole image to `out`; throws TRecordError when it cannot.
void WritePng(TFdWriter& out, const TBitmap& bitmap);

// The colours of an animation, in the order of its palette: at most 256.
class TGifPalette {
 public:
  // Adds the colours of the whole bitmap, or with `damage_only` of its damaged pixels.
  void Add(const TBitmap& bitmap, bool damage_only);
  std::span<const TColor> Colours() const { return colours_; }
  bool TooMany() const { return too_many_; }

 private:
  void Add(TColor c);
  std::vector<TColor> colours_;
  bool too_many_ = false;
};

// Every method throws TRecordError when the GIF cannot be written; what was written by then is
// not a whole GIF.
class TGifWriter {
 public:
  // Starts an animation on `out` of width × height frames, each shown for `delay_cs` hundredths
  // of a second, looping for ever, with the colours of `palette` (every colour a frame may hold).
  TGifWriter(TFdWriter& out, int width, int height, int delay_cs, const TGifPalette& palette);

  // The first frame whole; after it the bounding box of the pixels that changed, drawn over
  // what is shown (disposal "leave in place"), so that every frame decodes to the bitmap.
  void AddFrame(const TBitmap& bitmap);
  // Finishes the file.
  void Close();

 private:
  // Abandoned, giflib writes nothing more.
  struct Abandon {
    void operator()(GifFileType* gif) const;
  };
  [[noreturn]] void Fail(const char* doing, int code) const;
  std::uint8_t IndexOf(TColor c);
  bool StoreBox(int left, int top, int right, int bottom, bool may_be_transparent);
  void WriteImage(int left, int top, int right, int bottom, bool transparent);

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
