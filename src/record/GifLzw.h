// SPDX-License-Identifier: MIT
// GifLzw.h: the LZW compression of a GIF image's pixels into a buffer, so that a frame can be
// compressed more than one way and the shortest kept (giflib compresses straight to the file).
// The output is ordinary GIF LZW: a clear code first and whenever the table is full, an end
// code last, codes of code_size + 1 up to 12 bits, least significant bit first, in sub-blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmira {

class TGifLzw {
 public:
  // `code_size`: the image's LZW minimum code size, 2 to 8; every pixel is below 2^code_size.
  explicit TGifLzw(int code_size);

  // The compressed pixels as GIF data sub-blocks (each a length byte and up to 255 bytes), not
  // including the minimum code size byte or the terminating empty block.
  const std::vector<std::uint8_t>& Compress(std::span<const std::uint8_t> pixels);

 private:
  static constexpr int kMaxCodes = 4096;

  void Reset();
  void AddChild(int code, std::uint8_t symbol);
  void Emit(int code);

  int code_size_;
  int symbols_;
  int clear_;
  int next_ = 0;
  int width_ = 0;
  // child_[code * symbols_ + symbol]: the code of that string and one more symbol, or -1. A
  // code's row is cleared when the code is made, so a reset costs only the first row block.
  std::vector<std::int16_t> child_;

  std::uint64_t bits_ = 0;
  int bit_count_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> blocks_;
};

}  // namespace velmira
