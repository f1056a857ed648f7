// ImageFiles.cpp: PNG and GIF output of the surface.
#include "ImageFiles.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velmira {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string WritePng(const std::string& path, const TBitmap& bitmap) {
  std::unique_ptr<std::FILE, FileCloser> file{std::fopen(path.c_str(), "wb")};
  if (!file) return std::string{"cannot create: "} + std::strerror(errno);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "libpng could not start";
  }
  const int w = bitmap.Width();
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  // libpng reports errors by jumping back here; nothing below owns resources but `row`,
  // which outlives the jump.
  if (setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng's error model
    png_destroy_write_struct(&png, &info);
    return "libpng failed to write the image";
  }
  png_init_io(png, file.get());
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
  if (std::fflush(file.get()) != 0 || std::ferror(file.get()) != 0) {
    return std::string{"cannot write: "} + std::strerror(errno);
  }
  if (std::fclose(file.release()) != 0) return std::string{"cannot write: "} + std::strerror(errno);
  return {};
}

TGifWriter::TGifWriter(const std::string& path, int width, int height, int delay_cs)
    : width_(width), height_(height), delay_cs_(delay_cs), row_(static_cast<std::size_t>(width)) {
  // giflib would create the file readable by its owner only; a recording is an ordinary file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = std::string{"cannot create: "} + std::strerror(errno);
    return;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);
  if (gif_ == nullptr) {
    ::close(fd);
    Fail("cannot create", code);
    return;
  }
  EGifSetGifVersion(gif_, true);  // GIF89a, for the delay and the loop

  std::array<GifColorType, 256> greys{};
  for (std::size_t i = 0; i < greys.size(); ++i) {
    const auto level = static_cast<GifByteType>(i);
    greys[i] = {level, level, level};
  }
  ColorMapObject* palette = GifMakeMapObject(256, greys.data());
  const bool ok =
      palette != nullptr && EGifPutScreenDesc(gif_, width, height, 8, 0, palette) == GIF_OK;
  GifFreeMapObject(palette);
  if (!ok) {
    Fail("cannot write the screen description", gif_->Error);
    return;
  }
  // Netscape's application extension: loop count 0, for ever.
  static constexpr std::array<GifByteType, 11> kLoopApp{'N', 'E', 'T', 'S', 'C', 'A',
                                                        'P', 'E', '2', '.', '0'};
  static constexpr std::array<GifByteType, 3> kLoopForever{1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
      EGifPutExtensionBlock(gif_, kLoopApp.size(), kLoopApp.data()) != GIF_OK ||
      EGifPutExtensionBlock(gif_, kLoopForever.size(), kLoopForever.data()) != GIF_OK ||
      EGifPutExtensionTrailer(gif_) != GIF_OK) {
    Fail("cannot write the loop extension", gif_->Error);
  }
}

TGifWriter::~TGifWriter() {
  if (gif_ != nullptr) {
    int code = 0;
    EGifCloseFile(gif_, &code);
  }
}

bool TGifWriter::Fail(const char* what, int code) {
  if (error_.empty()) {
    const char* reason = GifErrorString(code);
    error_ = std::string{what} + ": " + (reason != nullptr ? reason : "unknown giflib error");
  }
  return false;
}

bool TGifWriter::AddFrame(const TBitmap& bitmap) {
  if (!error_.empty()) return false;
  if (bitmap.Width() != width_ || bitmap.Height() != height_) return Fail("frame size changed", 0);
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.DelayTime = delay_cs_;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) !=
          GIF_OK ||
      EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) != GIF_OK) {
    return Fail("cannot write a frame", gif_->Error);
  }
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      row_[static_cast<std::size_t>(x)] = static_cast<unsigned char>(GreenOf(bitmap.Pixel(x, y)));
    }
    if (EGifPutLine(gif_, row_.data(), width_) != GIF_OK)
      return Fail("cannot write a frame", gif_->Error);
  }
  return true;
}

bool TGifWriter::Close() {
  if (gif_ == nullptr) return false;
  int code = 0;
  const bool closed = EGifCloseFile(gif_, &code) == GIF_OK;
  gif_ = nullptr;
  if (!closed) Fail("cannot finish the file", code);
  return error_.empty();
}

}  // namespace velmira
