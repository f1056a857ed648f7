// SPDX-License-Identifier: MIT
// GifLzw.cpp: greedy LZW over a dense table of children.
#include "GifLzw.h"

#include <algorithm>

namespace velmira {

// Clamping keeps symbols_ between 4 and 256, and the child table gets its full size here, so
// compressing never resizes it.
TGifLzw::TGifLzw(int code_size)
    : code_size_(std::clamp(code_size, 2, 8)),
      symbols_(1 << code_size_),
      clear_(symbols_),
      child_(static_cast<std::size_t>(kMaxCodes) * static_cast<std::size_t>(symbols_), -1) {
  bytes_.reserve(1 << 16);
  blocks_.reserve(1 << 16);
}

// With code_size_ 2, clear is 4, end is 5, new strings start at 6 and codes at 3 bits. Later rows
// may stay stale, since no entry leads to them until AddChild wipes them.
void TGifLzw::Reset() {
  next_ = clear_ + 2;
  width_ = code_size_ + 1;
  std::fill_n(child_.begin(),
              static_cast<std::size_t>(symbols_) * static_cast<std::size_t>(symbols_),
              std::int16_t{-1});
}

void TGifLzw::AddChild(int code, std::uint8_t symbol) {
  child_[static_cast<std::size_t>(code) * static_cast<std::size_t>(symbols_) + symbol] =
      static_cast<std::int16_t>(next_);
  std::fill_n(child_.begin() + static_cast<std::ptrdiff_t>(next_) * symbols_, symbols_,
              std::int16_t{-1});
}

// At most 7 bits wait from the call before, so 12 more fit easily.
void TGifLzw::Emit(int code) {
  bits_ |= static_cast<std::uint64_t>(code) << static_cast<unsigned>(bit_count_);
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    bytes_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ >>= 8U;
    bit_count_ -= 8;
  }
}

// Each pixel must be below symbols_, or the lookup lands in another code's row. The result is the
// object's own buffer, overwritten by the next call.
const std::vector<std::uint8_t>& TGifLzw::Compress(std::span<const std::uint8_t> pixels) {
  bytes_.clear();
  Reset();
  Emit(clear_);
  std::size_t at = 0;
  while (at < pixels.size()) {
    int code = pixels[at];
    std::size_t end = at + 1;
    // Pixels 1, 1, 1 with code_size_ 2 send 1, store "1 1" as 6, then send 6.
    for (; end < pixels.size(); ++end) {
      const int child =
          child_[static_cast<std::size_t>(code) * static_cast<std::size_t>(symbols_) + pixels[end]];
      if (child < 0) break;
      code = child;
    }
    Emit(code);
    at = end;
    if (at == pixels.size()) break;
    // The string just sent and the next pixel become a new entry, as the decoder does it.
    AddChild(code, pixels[at]);
    ++next_;
    if (next_ >= kMaxCodes - 1) {
      // Sent before Reset, while width_ is still what the decoder reads with.
      Emit(clear_);
      // The decoder's table runs one entry behind, hence > and not >=: 3-bit codes last until
      // entry 8 is made and next_ is 9.
      Reset();
    } else if (next_ > (1 << width_) && width_ < 12) {
      ++width_;
    }
  }
  Emit(clear_ + 1);
  if (bit_count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_));
  bits_ = 0;
  bit_count_ = 0;

  blocks_.clear();
  for (std::size_t i = 0; i < bytes_.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, bytes_.size() - i);
    blocks_.push_back(static_cast<std::uint8_t>(n));
    blocks_.insert(blocks_.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(i),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  return blocks_;
}

}  // namespace velmira
