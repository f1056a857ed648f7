// SPDX-License-Identifier: MIT
// WindowPicture.h: a form's client area in a back end's 32-bit picture of its window: all of
// it (the margin, with each image's bitmap over it), as every live back end shows it on the
// first frame, an expose or a restore; or only the pixels that changed, gathered into boxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"
#include "PixelPacking.h"

namespace velmira {

// `pixels` holds `height` rows of `width` pixels, each row `stride` pixels after the one before;
// the margin is `margin`, the colour the window system gives the form's colour.
void PaintWindow(const TForm& form, TColor margin, TPixelPacking packing, std::uint32_t* pixels,
                 int width, int height, std::ptrdiff_t stride);

// Stores the pixels of the form's images that `damage` lists into the picture and appends the
// boxes of the client area that hold them to `boxes` (one per tile of `tiles` that any touched).
// Nothing for a damage of everything: only PaintWindow shows that.
void CopyDamage(const TForm& form, const TFrameDamage& damage, TPixelPacking packing,
                std::uint32_t* pixels, std::ptrdiff_t stride, TDamageTiles& tiles,
                std::vector<TRect>& boxes);

}  // namespace velmira
