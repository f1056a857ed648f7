// ImageFiles.h: a bitmap written as an 8-bit RGB PNG (libpng) or as the frames of a looping
// animated GIF with a grey palette (giflib).
#pragma once

#include <string>
#include <vector>

#include "Components.h"

struct GifFileType;

namespace velmira {

// Returns an empty string on success, otherwise what went wrong.
std::string WritePng(const std::string& path, const TBitmap& bitmap);

class TGifWriter {
 public:
  // Opens `path` for an animation of width × height frames, each shown for `delay_cs`
  // hundredths of a second, looping for ever. Check Error() afterwards.
  TGifWriter(const std::string& path, int width, int height, int delay_cs);
  ~TGifWriter();
  TGifWriter(const TGifWriter&) = delete;
  TGifWriter& operator=(const TGifWriter&) = delete;
  TGifWriter(TGifWriter&&) = delete;
  TGifWriter& operator=(TGifWriter&&) = delete;

  // The surface holds greys only, so each pixel's grey level is its palette index.
  bool AddFrame(const TBitmap& bitmap);
  // Finishes the file; returns false (see Error) if it could not be completed.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const char* what, int code);

  GifFileType* gif_ = nullptr;
  int width_;
  int height_;
  int delay_cs_;
  std::vector<unsigned char> row_;
  std::string error_;
};

}  // namespace velmira
