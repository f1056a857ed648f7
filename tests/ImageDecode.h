// SPDX-License-Identifier: MIT
// ImageDecode.h: reads back the recorder's PNG and GIF files for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmira::test {

struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // red + green * 256 + blue * 65536
  std::string Error;
};

// An 8-bit RGB PNG; any other kind is an error.
RgbImage ReadPng(const std::string& path);

struct GifAnimation {
  int Width = 0;
  int Height = 0;
  bool LoopsForever = false;
  std::vector<int> DelaysCs;
  std::vector<RgbImage> Frames;
  std::string Error;
};

GifAnimation ReadGif(const std::string& path);

}  // namespace velmira::test
