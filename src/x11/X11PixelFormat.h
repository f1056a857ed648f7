// SPDX-License-Identifier: MIT
// X11PixelFormat.h: how an X server's pixels hold our colours. Two things make a format: the
// pixel value each colour becomes (from a TrueColor visual's masks, each channel the nearest
// level it holds; or, on a visual of colour cells, the cell the colour map gave each grey), and
// how a row of those values lies in the server's images (bits per pixel and scanline pad from
// the setup's pixmap formats, the image byte order). Nothing here speaks to a server, so both
// byte orders can be tried on any machine.
//
// Where the server's pixels are 32 bits of eight bits per colour in this machine's byte order
// (a 24- or 32-bit TrueColor screen, the usual case), the window's picture is packed straight
// into them, as every other back end does (Direct()). Any other format is written from a
// picture of our colours, box by box, by a row writer chosen once for the format.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Components.h"
#include "Outcome.h"
#include "PixelPacking.h"

namespace velmira {

// A visual as the server describes it, with its depth's pixmap format and the image byte
// order.
struct TX11VisualInfo {
  enum class TClass {
    Masks,        // TrueColor: the pixel is the colour, each channel in its mask
    ColourCells,  // a colour map: StaticGray, GrayScale, StaticColor, PseudoColor, DirectColor
  };
  TClass Class = TClass::Masks;
  std::uint32_t RedMask = 0;
  std::uint32_t GreenMask = 0;
  std::uint32_t BlueMask = 0;
  int Depth = 0;
  int BitsPerPixel = 0;
  int ScanlinePad = 32;  // bits
  bool MostSignificantFirst = false;
};

// What a colour map gave: the pixel that shows each grey level, 0 to 255.
using TGreyCells = std::array<std::uint32_t, 256>;

class TX11PixelFormat {
 public:
  // The format of `visual`; for colour cells, `greys` are the map's cells for the form's greys
  // (it draws nothing else). Why not, in a few words, when velmira cannot draw on the visual.
  static TResult<TX11PixelFormat> Of(const TX11VisualInfo& visual,
                                     const TGreyCells* greys = nullptr);

  // The pixel value that shows `colour`.
  std::uint32_t Pixel(TColor colour) const {
    return red_[RedOf(colour)] | green_[GreenOf(colour)] | blue_[BlueOf(colour)];
  }
  // The packing that puts a colour straight into the server's pixels, when that is all there
  // is to it: 32-bit pixels of eight bits per colour, in this machine's byte order.
  const std::optional<TPixelPacking>& Direct() const { return direct_; }
  int BytesPerPixel() const { return bytes_; }
  // The bytes of a row of `width` pixels in the server's images, padding included.
  std::size_t RowBytes(int width) const {
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_) * 8;
    return (bits + pad_ - 1) / pad_ * pad_ / 8;
  }
  // `count` of our colours as the server's pixels, from `to` on.
  void Write(const TColor* colours, int count, std::uint8_t* to) const {
    write_(*this, colours, count, to);
  }

 private:
  using TWriter = void (*)(const TX11PixelFormat&, const TColor*, int, std::uint8_t*);
  template <int Bytes, bool MostSignificantFirst>
  static void WriteRow(const TX11PixelFormat& format, const TColor* colours, int count,
                       std::uint8_t* to);
  static TWriter WriterFor(int bytes, bool most_significant_first);

  TX11PixelFormat() = default;

  // Each channel's part of the pixel (any bits that must always be set are in red_).
  std::array<std::uint32_t, 256> red_{};
  std::array<std::uint32_t, 256> green_{};
  std::array<std::uint32_t, 256> blue_{};
  std::optional<TPixelPacking> direct_;
  int bytes_ = 4;
  std::size_t pad_ = 32;
  TWriter write_ = nullptr;
};

template <int Bytes, bool MostSignificantFirst>
void TX11PixelFormat::WriteRow(const TX11PixelFormat& format, const TColor* colours, int count,
                               std::uint8_t* to) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t pixel = format.Pixel(colours[i]);
    for (int b = 0; b < Bytes; ++b) {
      const int shift = MostSignificantFirst ? (Bytes - 1 - b) * 8 : b * 8;
      to[b] = static_cast<std::uint8_t>(pixel >> static_cast<unsigned>(shift));
    }
    to += Bytes;
  }
}

}  // namespace velmira
