// SPDX-License-Identifier: MIT
// X11PutImagePresenter.cpp: requests cut to the server's largest.
#include "X11PutImagePresenter.h"

#include <algorithm>
#include <cstring>

namespace velmira {

namespace {
// What a PutImage request holds besides its pixels, in bytes.
constexpr std::size_t kPutImageHeader = 24;
// The most bytes of pixels a request of ours copies out of the picture.
constexpr std::size_t kRowsCapacity = 65536;
}  // namespace

TX11PutImagePresenter::TX11PutImagePresenter(xcb_connection_t* connection, const TX11Target& target)
    : connection_(connection),
      target_(target),
      gc_(xcb_generate_id(connection)),
      // In units of four bytes, with BIG-REQUESTS when the server has it.
      max_bytes_(std::min<std::size_t>(
          kRowsCapacity,
          std::size_t{xcb_get_maximum_request_length(connection)} * 4 - kPutImageHeader)),
      pixels_(static_cast<std::size_t>(target.Width) * static_cast<std::size_t>(target.Height)),
      rows_(kRowsCapacity) {
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(connection_, gc_, target_.Drawable, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
}

void TX11PutImagePresenter::FreeOnServer() {
  xcb_free_gc(connection_, gc_);
}

void TX11PutImagePresenter::Show(std::span<const TRect> boxes) {
  for (TRect area : boxes) {
    area.Left = std::max(area.Left, 0);
    area.Top = std::max(area.Top, 0);
    area.Right = std::min(area.Right, target_.Width);
    area.Bottom = std::min(area.Bottom, target_.Height);
    if (area.Left < area.Right && area.Top < area.Bottom) Put(area);
  }
}

void TX11PutImagePresenter::Put(TRect area) {
  const TX11PixelFormat& format = *target_.Format;
  const bool direct = format.Direct().has_value();
  const auto width = static_cast<std::size_t>(area.Right - area.Left);
  // Whole rows when even one row is too long for a request; else as many rows as fit.
  std::size_t columns =
      std::min(width, max_bytes_ / static_cast<std::size_t>(format.BytesPerPixel()));
  while (format.RowBytes(static_cast<int>(columns)) > max_bytes_) --columns;
  const int rows_per_request = static_cast<int>(
      std::max<std::size_t>(1, max_bytes_ / format.RowBytes(static_cast<int>(columns))));
  for (int x = area.Left; x < area.Right; x += static_cast<int>(columns)) {
    const int w = std::min(static_cast<int>(columns), area.Right - x);
    const std::size_t row_bytes = format.RowBytes(w);
    for (int y = area.Top; y < area.Bottom; y += rows_per_request) {
      const int h = std::min(rows_per_request, area.Bottom - y);
      const std::uint32_t* from =
          pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target_.Width) +
          static_cast<std::size_t>(x);
      const auto* data = reinterpret_cast<const std::uint8_t*>(from);
      if (!direct || w != target_.Width) {
        // Not whole rows of the picture, or not in the server's pixels: packed one after the
        // other first.
        for (int row = 0; row < h; ++row) {
          const std::uint32_t* line =
              from + static_cast<std::size_t>(row) * static_cast<std::size_t>(target_.Width);
          std::uint8_t* to = rows_.data() + static_cast<std::size_t>(row) * row_bytes;
          if (direct) {
            std::memcpy(to, line, static_cast<std::size_t>(w) * 4);
          } else {
            format.Write(line, w, to);
          }
        }
        data = rows_.data();
      }
      xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, target_.Drawable, gc_,
                    static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                    static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, target_.Depth,
                    static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(h)), data);
    }
  }
}

}  // namespace velmira
