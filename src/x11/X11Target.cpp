// SPDX-License-Identifier: MIT
// X11Target.cpp: the visual, its depth's pixmap format and the byte order from the setup; the
// greys' colour cells in one round trip.
#include "X11Target.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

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

const xcb_format_t* PixmapFormat(const xcb_setup_t* setup, std::uint8_t depth) {
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem != 0; xcb_format_next(&f)) {
    if (f.data->depth == depth) return f.data;
  }
  return nullptr;
}

// The order greys are asked for: black and white, then each gap halved (128, 64, 192, 32,
// ...), so that a map with room for only a few still gives greys spread over the whole range.
std::array<int, 256> AskingOrder() {
  std::array<int, 256> order{};
  order[0] = 0;
  order[1] = 255;
  std::size_t next = 2;
  for (unsigned i = 1; i < 255; ++i) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((i >> bit) & 1U) << (7 - bit);
    order[next++] = static_cast<int>(reversed);  // 1 to 254 reversed: each of them once
  }
  return order;
}

std::optional<TGreyCells> GreyCells(xcb_connection_t* c, xcb_colormap_t colormap) {
  const std::array<int, 256> order = AskingOrder();
  // All requests first, then all replies: one round trip. Read-only cells, shared with any
  // client that asks for the same colour.
  std::array<xcb_alloc_color_cookie_t, 256> cookies{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto level = static_cast<std::uint16_t>(order[i] * 257);
    cookies[i] = xcb_alloc_color(c, colormap, level, level, level);
  }
  struct TGiven {
    bool Got = false;
    std::uint32_t Pixel = 0;
    std::int64_t Red = 0;
    std::int64_t Green = 0;
    std::int64_t Blue = 0;
  };
  std::array<TGiven, 256> given{};
  bool any = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    xcb_generic_error_t* error = nullptr;
    xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(c, cookies[i], &error);
    if (reply != nullptr) {
      given[static_cast<std::size_t>(order[i])] = {true, reply->pixel, reply->red, reply->green,
                                                   reply->blue};
      any = true;
    }
    std::free(reply);
    std::free(error);  // a full map: the grey takes the nearest one it gave
  }
  if (!any) return std::nullopt;
  TGreyCells cells{};
  for (std::size_t level = 0; level < cells.size(); ++level) {
    if (given[level].Got) {
      cells[level] = given[level].Pixel;
      continue;
    }
    const std::int64_t wanted = static_cast<std::int64_t>(level) * 257;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const TGiven& cell : given) {
      if (!cell.Got) continue;
      const std::int64_t distance = (cell.Red - wanted) * (cell.Red - wanted) +
                                    (cell.Green - wanted) * (cell.Green - wanted) +
                                    (cell.Blue - wanted) * (cell.Blue - wanted);
      if (distance < best) {
        best = distance;
        cells[level] = cell.Pixel;
      }
    }
  }
  return cells;
}

}  // namespace

TResult<TX11PixelFormat> FormatOf(xcb_connection_t* connection, xcb_visualid_t visual,
                                  std::uint8_t depth, xcb_colormap_t colormap) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const xcb_visualtype_t* v = FindVisual(setup, visual);
  const xcb_format_t* pixmap = PixmapFormat(setup, depth);
  if (v == nullptr || pixmap == nullptr) {
    char text[96];
    std::snprintf(text, sizeof text, "the X server has no visual 0x%" PRIx32 " at depth %u", visual,
                  static_cast<unsigned>(depth));
    return TOutcome::Failed(text);
  }
  TX11VisualInfo info;
  info.Class = v->_class == XCB_VISUAL_CLASS_TRUE_COLOR ? TX11VisualInfo::TClass::Masks
                                                        : TX11VisualInfo::TClass::ColourCells;
  info.RedMask = v->red_mask;
  info.GreenMask = v->green_mask;
  info.BlueMask = v->blue_mask;
  info.Depth = depth;
  info.BitsPerPixel = pixmap->bits_per_pixel;
  info.ScanlinePad = pixmap->scanline_pad;
  info.MostSignificantFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  if (info.Class == TX11VisualInfo::TClass::Masks) return TX11PixelFormat::Of(info);
  if (colormap == XCB_NONE) return TOutcome::Failed("the window has no colour map");
  const std::optional<TGreyCells> greys = GreyCells(connection, colormap);
  if (!greys) return TOutcome::Failed("the screen's colour map has no room for a grey");
  return TX11PixelFormat::Of(info, &*greys);
}

}  // namespace velmira
