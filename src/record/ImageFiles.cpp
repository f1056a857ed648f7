// SPDX-License-Identifier: MIT
// ImageFiles.cpp: PNG and GIF output of the surface.
#include "ImageFiles.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <string>

namespace velmira {

namespace {

// libpng's errors end in a jump back to WritePng, with what it said kept here; its warnings
// (none for an image it was given whole) are not shown.
struct PngContext {
  TFdWriter* out;
  std::string said;
};

extern "C" void PngError(png_structp png, png_const_charp message) {
  static_cast<PngContext*>(png_get_error_ptr(png))->said = message;
  png_longjmp(png, 1);
}

extern "C" void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

extern "C" void PngWrite(png_structp png, png_bytep data, png_size_t size) {
  if (!static_cast<PngContext*>(png_get_io_ptr(png))->out->Write(data, size)) {
    png_error(png, "write failed");
  }
}

extern "C" void PngFlush(png_structp /*png*/) {}

// The image through libpng; false when libpng gave up (`context` says why). What changes after
// the setjmp lives in the caller's frame, so the jump leaves it as it was.
bool EncodePng(PngContext& context, const TBitmap& bitmap, std::vector<png_byte>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    context.said = "cannot start";
    return false;
  }
  // libpng reports errors by jumping back here.
  if (setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng's error model
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &context, PngWrite, PngFlush);
  const int w = bitmap.Width();
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(bitmap.Height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A black sky with a few stars needs no filtering; trying every filter on every row
  // would cost most of the recording's time for nothing.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < w; ++x) {
      const TColor c = bitmap.Pixel(x, y);
      const auto i = static_cast<std::size_t>(x) * 3;
      row[i] = static_cast<png_byte>(RedOf(c));
      row[i + 1] = static_cast<png_byte>(GreenOf(c));
      row[i + 2] = static_cast<png_byte>(BlueOf(c));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

TRecordOutcome WritePng(TFdWriter& out, const TBitmap& bitmap) {
  PngContext context{&out, {}};
  std::vector<png_byte> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  if (EncodePng(context, bitmap, row)) return TRecordOutcome::Ok();
  if (out.Failed()) return out.Error();
  return TRecordError::Library(out.Subject(), "libpng: " + context.said);
}

void TGifPalette::Add(TColor c) {
  if (std::find(colours_.begin(), colours_.end(), c) != colours_.end()) return;
  if (colours_.size() == 256) {
    too_many_ = true;
    return;
  }
  colours_.push_back(c);
}

void TGifPalette::AddPixels(const TBitmap& bitmap, std::span<const TPixelPos> pixels) {
  for (const TPixelPos p : pixels) Add(bitmap.Pixel(p.X, p.Y));
}

void TGifPalette::Add(const TBitmap& bitmap) {
  TColor last = ~TColor{0};
  for (const TColor c : bitmap.Pixels()) {
    if (c != last) Add(c);
    last = c;
  }
}

namespace {

// giflib's output: through the recorder's writer, never a FILE*.
extern "C" int GifWrite(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<TFdWriter*>(gif->UserData);
  return size >= 0 && out->Write(data, static_cast<std::size_t>(size)) ? size : 0;
}

}  // namespace

void TGifWriter::Abandon::operator()(GifFileType* gif) const {
  // Closing writes the trailer: not after a failure, nor into a file being thrown away.
  static_cast<TFdWriter*>(gif->UserData)->Abandon();
  int code = 0;
  EGifCloseFile(gif, &code);
}

TRecordResult<std::unique_ptr<TGifWriter>> TGifWriter::Start(TFdWriter& out, int width, int height,
                                                             int delay_cs,
                                                             const TGifPalette& palette) {
  if (palette.TooMany() || palette.Colours().empty()) {
    return TRecordError::Library(out.Subject(), "a GIF holds at most 256 colours");
  }
  std::unique_ptr<TGifWriter> gif{new TGifWriter(out, width, height, delay_cs, palette)};
  if (TRecordOutcome started = gif->WriteHead(); !started.IsOk()) return started;
  return gif;
}

TGifWriter::TGifWriter(TFdWriter& out, int width, int height, int delay_cs,
                       const TGifPalette& palette)
    : out_(out),
      width_(width),
      height_(height),
      delay_cs_(delay_cs),
      palette_(palette.Colours().begin(), palette.Colours().end()),
      shown_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      index_(shown_.size()),
      changed_(shown_.size()) {}

TRecordOutcome TGifWriter::WriteHead() {
  int code = 0;
  gif_.reset(EGifOpen(&out_, GifWrite, &code));
  if (!gif_) return Failure("cannot start the GIF", code);
  EGifSetGifVersion(gif_.get(), true);  // GIF89a, for the delay and the loop

  // The palette as small as the colours allow, for the shortest codes: a power of two.
  int size = 4;
  while (size < static_cast<int>(palette_.size())) size *= 2;
  // A spare palette entry, where there is one, can stand for "unchanged".
  if (static_cast<int>(palette_.size()) < size) transparent_ = static_cast<int>(palette_.size());
  std::vector<GifColorType> colours(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const TColor c = palette_[i];
    colours[i] = {static_cast<GifByteType>(RedOf(c)), static_cast<GifByteType>(GreenOf(c)),
                  static_cast<GifByteType>(BlueOf(c))};
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  if (map == nullptr) return Failure("cannot make the palette", E_GIF_ERR_NOT_ENOUGH_MEM);
  const bool ok = EGifPutScreenDesc(gif_.get(), width_, height_, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) return Failure("cannot write", gif_->Error);
  // Netscape's application extension: loop count 0, for ever.
  static constexpr std::array<GifByteType, 11> kLoopApp{'N', 'E', 'T', 'S', 'C', 'A',
                                                        'P', 'E', '2', '.', '0'};
  static constexpr std::array<GifByteType, 3> kLoopForever{1, 0, 0};
  if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_.get(), kLoopApp.size(), kLoopApp.data()) != GIF_OK ||
      EGifPutExtensionBlock(gif_.get(), kLoopForever.size(), kLoopForever.data()) != GIF_OK ||
      EGifPutExtensionTrailer(gif_.get()) != GIF_OK) {
    return Failure("cannot write", gif_->Error);
  }
  return TRecordOutcome::Ok();
}

TRecordError TGifWriter::Failure(const char* doing, int code) const {
  if (out_.Failed()) return out_.Error(doing);
  const char* said = GifErrorString(code);
  return TRecordError::Library(out_.Subject(), std::string{"giflib: "} + doing + ": " +
                                                   (said != nullptr ? said : "unknown error"));
}

std::uint8_t TGifWriter::IndexOf(TColor c) {
  if (c == last_colour_ && !first_) return last_index_;
  const auto found = std::find(palette_.begin(), palette_.end(), c);
  last_colour_ = c;
  last_index_ = static_cast<std::uint8_t>(found - palette_.begin());
  return last_index_;
}

TRecordOutcome TGifWriter::AddFrame(const TBitmap& bitmap) {
  if (!gif_) return TRecordError::Library(out_.Subject(), "a frame after the end of the GIF");
  if (bitmap.Width() != width_ || bitmap.Height() != height_) {
    return TRecordError::Library(out_.Subject(), "a frame of another size");
  }
  const std::span<const TColor> pixels = bitmap.Pixels();
  const auto w = static_cast<std::size_t>(width_);

  // The box of what changed since the frame before; all of the first frame.
  int left = 0;
  int top = 0;
  int right = width_;
  int bottom = height_;
  if (!first_) {
    left = width_;
    right = 0;
    top = height_;
    bottom = 0;
    for (int y = 0; y < height_; ++y) {
      const TColor* now = pixels.data() + static_cast<std::size_t>(y) * w;
      TColor* before = shown_.data() + static_cast<std::size_t>(y) * w;
      if (std::equal(now, now + w, before)) continue;
      top = std::min(top, y);
      bottom = y + 1;
      for (int x = 0; x < width_; ++x) {
        if (now[x] == before[x]) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        before[x] = now[x];
        const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
        index_[i] = IndexOf(now[x]);
        changed_[i] = 1;
      }
    }
    // Nothing changed: one pixel as it is keeps the frame and its delay.
    if (right == 0) {
      left = 0;
      top = 0;
      right = 1;
      bottom = 1;
    }
  } else {
    std::copy(pixels.begin(), pixels.end(), shown_.begin());
    for (std::size_t i = 0; i < shown_.size(); ++i) index_[i] = IndexOf(shown_[i]);
    background_ = index_[0];
  }
  const bool first_frame = first_;
  first_ = false;

  const bool transparent = StoreBox(left, top, right, bottom, !first_frame);
  return WriteImage(left, top, right, bottom, transparent);
}

// The box's pixels into box_, and whether an unchanged dot in it is stored as transparent.
// LZW is cheap on long runs of one index and on strings it has seen: a row of dark sky with a
// dot that stayed where it was recurs only when every such dot is the same index, so unchanged
// dots become the transparent index, while unchanged sky stays sky, one run with the pixels
// that went dark.
bool TGifWriter::StoreBox(int left, int top, int right, int bottom, bool may_be_transparent) {
  const auto w = static_cast<std::size_t>(width_);
  const bool transparency = may_be_transparent && transparent_ >= 0;
  const auto t = static_cast<std::uint8_t>(transparent_);
  bool used = false;
  box_.clear();
  for (int y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    for (std::size_t i = row + static_cast<std::size_t>(left);
         i < row + static_cast<std::size_t>(right); ++i) {
      std::uint8_t index = index_[i];
      if (transparency && changed_[i] == 0 && index != background_) {
        index = t;
        used = true;
      }
      changed_[i] = 0;
      box_.push_back(index);
    }
  }
  return used;
}

TRecordOutcome TGifWriter::WriteImage(int left, int top, int right, int bottom, bool transparent) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = delay_cs_;
  control.TransparentColor = transparent ? transparent_ : NO_TRANSPARENT_COLOR;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) !=
          GIF_OK ||
      EGifPutImageDesc(gif_.get(), left, top, right - left, bottom - top, false, nullptr) !=
          GIF_OK) {
    return Failure("cannot write", gif_->Error);
  }
  // The whole box at once: giflib counts pixels, not rows.
  if (EGifPutLine(gif_.get(), box_.data(), static_cast<int>(box_.size())) != GIF_OK) {
    return Failure("cannot write", gif_->Error);
  }
  return TRecordOutcome::Ok();
}

TRecordOutcome TGifWriter::Close() {
  if (!gif_) return TRecordOutcome::Ok();
  // giflib does not check the trailer's write: the writer remembers it.
  int code = 0;
  const bool closed = EGifCloseFile(gif_.release(), &code) == GIF_OK;
  if (out_.Failed()) return out_.Error();
  if (!closed) return Failure("cannot finish the GIF", code);
  return TRecordOutcome::Ok();
}

}  // namespace velmira
