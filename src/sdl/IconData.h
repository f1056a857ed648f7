// IconData.h: the window icon, a PNG built into the program from assets/velmira.png.
#pragma once

#include <cstddef>

namespace velmira {
extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;
}  // namespace velmira
