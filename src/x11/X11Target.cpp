// SPDX-License-Identifier: MIT
// X11Target.cpp: the visual's masks, the pixmap format's bits per pixel and the byte order.
#include "X11Target.h"

#include <bit>

namespace velmira {

namespace {

const xcb_visualtype_t* FindVisual(const xcb_setup_t* setup, xcb_visualid_t id) {
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem != 0; xcb_screen_next(&screen)) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem != 0; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem != 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == id) return v.data;
      }
    }
  }
  return nullptr;
}

int BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f)) {
    if (f.data->depth == depth) return f.data->bits_per_pixel;
  }
  return 0;
}

}  // namespace

std::optional<TPixelPacking> PackingOf(const xcb_setup_t* setup, xcb_visualid_t visual,
                                       std::uint8_t depth, std::string& error) {
  const xcb_visualtype_t* v = FindVisual(setup, visual);
  const bool ours = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) ==
                    (std::endian::native == std::endian::little);
  if (v == nullptr || v->_class != XCB_VISUAL_CLASS_TRUE_COLOR ||
      !TPixelPacking::Fits(v->red_mask, v->green_mask, v->blue_mask) ||
      (depth != 24 && depth != 32) || BitsPerPixel(setup, depth) != 32 || !ours) {
    error = "the screen is not 24- or 32-bit TrueColor in 32-bit pixels";
    return std::nullopt;
  }
  const std::uint32_t colours = v->red_mask | v->green_mask | v->blue_mask;
  return TPixelPacking{v->red_mask, v->green_mask, v->blue_mask, depth == 32 ? ~colours : 0};
}

}  // namespace velmira
