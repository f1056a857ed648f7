// SPDX-License-Identifier: MIT
// IconData.h: the window icon's RGBA pixels, built into the program from assets/velmira.png.
#pragma once

namespace velmira {
extern const int kIconWidth;
extern const int kIconHeight;
extern const unsigned char kIconRgba[];  // kIconWidth × kIconHeight × 4 bytes
}  // namespace velmira
