// SPDX-License-Identifier: MIT
// WindowPicture.h: a form's whole client area in a back end's 32-bit picture of its window:
// the form's colour, with each image's bitmap over it. What every live back end shows on the
// first frame, an expose or a restore.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Components.h"
#include "PixelPacking.h"

namespace velmira {

// `pixels` holds `height` rows of `width` pixels, each row `stride` pixels after the one before.
// The images' damage is forgotten: everything is in the picture now.
void PaintWindow(const TForm& form, TPixelPacking packing, std::uint32_t* pixels, int width,
                 int height, std::ptrdiff_t stride);

}  // namespace velmira
