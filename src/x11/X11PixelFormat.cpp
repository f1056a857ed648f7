// SPDX-License-Identifier: MIT
// X11PixelFormat.cpp: each channel's levels from its mask, and a row writer for each pixel size
// and byte order.
#include "X11PixelFormat.h"

namespace velmira {

namespace {

// One run of set bits, or none.
bool IsRun(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint64_t shifted = mask >> static_cast<unsigned>(std::countr_zero(mask));
  return (shifted & (shifted + 1)) == 0;
}

// For each of our 256 levels, the channel's nearest level, at its place in the pixel. Levels
// of n bits are k / (2^n - 1) of full; ours v / 255. No level of ours lies halfway between two
// of the channel's (255 is odd), so rounding half up is the nearest.
std::array<std::uint32_t, 256> Levels(std::uint32_t mask) {
  std::array<std::uint32_t, 256> levels{};
  if (mask == 0) return levels;
  const auto shift = static_cast<unsigned>(std::countr_zero(mask));
  const std::uint64_t top = mask >> shift;
  for (std::uint64_t v = 0; v < levels.size(); ++v) {
    levels[v] = static_cast<std::uint32_t>((v * top + 127) / 255 << shift);
  }
  return levels;
}

}  // namespace

TX11PixelFormat::TWriter TX11PixelFormat::WriterFor(int bytes, bool most_significant_first) {
  switch (bytes) {
    case 1:
      return &WriteRow<1, false>;
    case 2:
      return most_significant_first ? &WriteRow<2, true> : &WriteRow<2, false>;
    case 3:
      return most_significant_first ? &WriteRow<3, true> : &WriteRow<3, false>;
    default:
      return most_significant_first ? &WriteRow<4, true> : &WriteRow<4, false>;
  }
}

TResult<TX11PixelFormat> TX11PixelFormat::Of(const TX11VisualInfo& visual,
                                             const TGreyCells* greys) {
  const int bits = visual.BitsPerPixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return TOutcome::Failed("the screen's pixels are " + std::to_string(bits) +
                            " bits: velmira draws in pixels of 8, 16, 24 or 32");
  }
  if (visual.Depth < 1 || visual.Depth > bits || visual.ScanlinePad < 8 ||
      visual.ScanlinePad % 8 != 0) {
    return TOutcome::Failed("the screen's pixel format makes no sense (depth " +
                            std::to_string(visual.Depth) + " in " + std::to_string(bits) +
                            "-bit pixels)");
  }
  TX11PixelFormat format;
  format.bytes_ = bits / 8;
  format.pad_ = static_cast<std::size_t>(visual.ScanlinePad);
  format.write_ = WriterFor(format.bytes_, visual.MostSignificantFirst);
  if (visual.Class == TX11VisualInfo::TClass::ColourCells) {
    if (greys == nullptr) return TOutcome::Failed("the screen's colour map gave no greys");
    // The form draws only greys: a colour's cell is its green level's.
    format.green_ = *greys;
    return format;
  }

  const std::uint32_t r = visual.RedMask;
  const std::uint32_t g = visual.GreenMask;
  const std::uint32_t b = visual.BlueMask;
  const std::uint32_t colours = r | g | b;
  const std::uint64_t pixel_values = std::uint64_t{1} << static_cast<unsigned>(visual.Depth);
  if (r == 0 || g == 0 || b == 0 || !IsRun(r) || !IsRun(g) || !IsRun(b) || (r & g) != 0 ||
      (r & b) != 0 || (g & b) != 0 || colours >= pixel_values) {
    return TOutcome::Failed("the screen's TrueColor masks are not three runs of its bits");
  }
  format.red_ = Levels(r);
  format.green_ = Levels(g);
  format.blue_ = Levels(b);
  // An alpha channel (a 32-bit visual's) says opaque in every pixel.
  const std::uint32_t opaque = visual.Depth == 32 ? ~colours : 0;
  for (std::uint32_t& level : format.red_) level |= opaque;
  const bool ours = visual.MostSignificantFirst == (std::endian::native == std::endian::big);
  if (bits == 32 && ours && TPixelPacking::Fits(r, g, b)) {
    format.direct_ = TPixelPacking{r, g, b, opaque};
  }
  return format;
}

}  // namespace velmira
