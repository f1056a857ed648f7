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

struct TGiven {
  bool Got = false;
  std::uint32_t Pixel = 0;
  std::array<std::int64_t, 3> Channels{};  // red, green, blue
};

// Each of `colours` (red, green, blue) in `colormap`, asked for in one round trip: what the
// map gave, or nothing where it had no room.
template <std::size_t N>
std::array<TGiven, N> Allocated(xcb_connection_t* c, xcb_colormap_t colormap,
                                const std::array<std::array<std::uint16_t, 3>, N>& colours) {
  std::array<xcb_alloc_color_cookie_t, N> cookies{};
  for (std::size_t i = 0; i < N; ++i) {
    cookies[i] = xcb_alloc_color(c, colormap, colours[i][0], colours[i][1], colours[i][2]);
  }
  std::array<TGiven, N> given{};
  for (std::size_t i = 0; i < N; ++i) {
    xcb_generic_error_t* error = nullptr;
    xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(c, cookies[i], &error);
    if (reply != nullptr) given[i] = {true, reply->pixel, {reply->red, reply->green, reply->blue}};
    std::free(reply);
    std::free(error);  // a full map
  }
  return given;
}

// DirectColor: each channel's part of a pixel is a cell of that channel's own map, and one full
// map refuses a whole grey. So each channel's levels are asked for alone, beside black's cells
// of the others (shared, as black's are), and a grey takes, channel by channel, the nearest
// level its map gave.
TGreyCells ChannelByChannel(xcb_connection_t* c, xcb_colormap_t colormap,
                            const xcb_visualtype_t& visual, const std::array<int, 256>& order) {
  std::array<std::array<std::uint16_t, 3>, std::size_t{3} * 256> colours{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t channel = 0; channel < 3; ++channel) {
      colours[i * 3 + channel][channel] = static_cast<std::uint16_t>(order[i] * 257);
    }
  }
  const auto given = Allocated(c, colormap, colours);
  const std::array<std::uint32_t, 3> masks = {visual.red_mask, visual.green_mask, visual.blue_mask};
  TGreyCells cells{};
  for (std::size_t level = 0; level < cells.size(); ++level) {
    const std::int64_t wanted = static_cast<std::int64_t>(level) * 257;
    for (std::size_t channel = 0; channel < masks.size(); ++channel) {
      std::int64_t best = std::numeric_limits<std::int64_t>::max();
      std::uint32_t part = 0;
      for (std::size_t i = channel; i < given.size(); i += 3) {
        const std::int64_t distance = std::abs(given[i].Channels[channel] - wanted);
        if (given[i].Got && distance < best) {
          best = distance;
          part = given[i].Pixel & masks[channel];
        }
      }
      cells[level] |= part;
    }
  }
  return cells;
}

std::optional<TGreyCells> GreyCells(xcb_connection_t* c, xcb_colormap_t colormap,
                                    const xcb_visualtype_t& visual) {
  const std::array<int, 256> order = AskingOrder();
  if (visual._class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
    return ChannelByChannel(c, colormap, visual, order);
  }
  // Read-only cells, shared with any client that asks for the same colour.
  std::array<std::array<std::uint16_t, 3>, 256> colours{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto level = static_cast<std::uint16_t>(order[i] * 257);
    colours[i] = {level, level, level};
  }
  const auto asked = Allocated(c, colormap, colours);
  std::array<TGiven, 256> given{};
  bool any = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    given[static_cast<std::size_t>(order[i])] = asked[i];
    any = any || asked[i].Got;
  }
  if (!any) return std::nullopt;
  // A grey the map had no room for takes the nearest one it gave.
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
      std::int64_t distance = 0;
      for (const std::int64_t v : cell.Channels) distance += (v - wanted) * (v - wanted);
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
  const std::optional<TGreyCells> greys = GreyCells(connection, colormap, *v);
  if (!greys) return TOutcome::Failed("the screen's colour map has no room for a grey");
  return TX11PixelFormat::Of(info, &*greys);
}

}  // namespace velmira
