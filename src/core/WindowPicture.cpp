// SPDX-License-Identifier: MIT
// WindowPicture.cpp: the client area or the field mapped onto device pixels, each axis on its
// own: blocks of whole device pixels, or area sums kept up to date pixel by pixel; a frame
// reworks only what its damage covers.
#include "WindowPicture.h"

#include <algorithm>
#include <array>

namespace velmira {

namespace {
// The logical pixel that device pixel `device` shows along an axis enlarged by `scale`: the x
// with scale.Device(x) <= device < scale.Device(x + 1).
int LogicalOf(TScale scale, int device) {
  const long long n = scale.Numerator;
  const long long d = scale.Denominator;
  // The ceiling of (device + 1) × d / n, less one, worked in 64 bits. At a scale of 3/2, device
  // pixels 0 to 3 give 0, 1, 1, 2: logical pixel 1 is two device pixels wide and its neighbours
  // one.
  return static_cast<int>(((static_cast<long long>(device) + 1) * d + n - 1) / n - 1);
}

std::size_t At(int i) {
  return static_cast<std::size_t>(i);
}

// `r` cut to `bounds`.
TRect Clipped(TRect r, TRect bounds) {
  // Rectangles that do not meet give one whose Left is not below its Right, or whose Top is not
  // below its Bottom; loops over it run zero times, and UpdateEnlarged tests for it.
  return {std::max(r.Left, bounds.Left), std::max(r.Top, bounds.Top),
          std::min(r.Right, bounds.Right), std::min(r.Bottom, bounds.Bottom)};
}
}  // namespace

TWindowPicture::TAxis TWindowPicture::Enlarged(int source, TScale scale, int offset, int picture) {
  TAxis axis;
  axis.Source = source;
  axis.Device = scale.Device(source);
  axis.Offset = offset;
  axis.Visible = std::clamp(picture - offset, 0, axis.Device);
  // One entry more than there are source pixels, so that Start[j + 1] ends pixel j even for the
  // last one. Start holds places in the picture, with the offset in them, while Of is indexed from
  // the offset and covers the visible device pixels alone.
  axis.Start.resize(At(source) + 1);
  for (int j = 0; j <= source; ++j) axis.Start[At(j)] = offset + scale.Device(j);
  axis.Of.resize(At(axis.Visible));
  for (int i = 0; i < axis.Visible; ++i) axis.Of[At(i)] = LogicalOf(scale, i);
  return axis;
}

TWindowPicture::TAxis TWindowPicture::Shrunk(int source, int device, int offset, int picture) {
  TAxis axis;
  axis.Source = source;
  // With no more device pixels than source pixels, a source pixel lies on two of them at most,
  // which is why Near and Far are enough. The lower bound of 1 keeps the length usable as a
  // divisor in ClientPoint, even when the picture has no room at all.
  axis.Device = std::clamp(device, 1, source);
  axis.Offset = offset;
  axis.Visible = std::clamp(picture - offset, 0, axis.Device);
  axis.Shrunk = true;
  axis.Cover.resize(At(source));
  axis.Near.resize(At(source));
  axis.Far.resize(At(source));
  const long long screen = axis.Device;
  // Lengths are counted in units that make each source pixel `screen` long and each device pixel
  // `source` long, so no fraction arises. With 5 source pixels on 3 device pixels, pixel 1 runs
  // from 3 to 6 and the boundary is at 5: Cover is 0, Near 2 and Far 1. Device pixel 0 then gets 3
  // + 2 = 5 units, its full length.
  for (int j = 0; j < source; ++j) {
    const long long begin = j * screen;
    const long long end = begin + screen;
    const long long cover = begin / source;
    const long long boundary = (cover + 1) * source;
    axis.Cover[At(j)] = static_cast<int>(cover);
    axis.Near[At(j)] = static_cast<int>(std::min(end, boundary) - begin);
    // Far is above 0 only when the pixel crosses a boundary inside the axis, so Cover + 1 is then
    // a valid device index. Code that uses the next column or row must test Far first.
    axis.Far[At(j)] = static_cast<int>(std::max(end - boundary, 0LL));
  }
  return axis;
}

TWindowPicture::TWindowPicture(const TForm& form, TPictureLayout layout, int width, int height,
                               TPixelPacking packing, TColor margin)
    : form_(form),
      layout_(layout),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      packing_(packing),
      margin_(margin),
      background_(packing.Pack(margin)),
      tiles_(std::max(width, 1), std::max(height, 1)) {
  // Done before the division below, which needs a denominator other than 0.
  if (layout_.Scale.Numerator <= 0 || layout_.Scale.Denominator <= 0) layout_.Scale = {};
  // The most device pixels a picture takes for a pixel of the form: far beyond any screen's,
  // and small enough that every device coordinate fits an int.
  constexpr int kLargestPictureScale = 1024;
  // The division is whole, so 2049/2 still passes and 1025/1 is cut to 1024.
  if (layout_.Scale.Numerator / layout_.Scale.Denominator > kLargestPictureScale) {
    layout_.Scale = {kLargestPictureScale, 1};
  }
  boxes_.reserve(tiles_.Capacity());
  if (layout_.Kind == TPictureLayout::TKind::Field) {
    background_ = packing.Pack(clBlack);
    const auto images = form.Images();
    // A bad index or a null image leaves field_ null; the source is then a single pixel, which
    // SourceRow and SourcePixel give as black.
    field_ = layout_.FieldImage < images.size() ? images[layout_.FieldImage] : nullptr;
    const int source_width = std::max(field_ != nullptr ? field_->Width : 1, 1);
    const int source_height = std::max(field_ != nullptr ? field_->Height : 1, 1);
    const TScaledField fit{source_width, source_height, width_, height_};
    const TRect placed = fit.Placement();
    // Both axes are built by the same one of the two functions, here and in the client layout
    // below, so the whole picture is either enlarged or shrunk. The tables each function fills
    // differ: Start and Of for one, Cover, Near and Far for the other.
    if (fit.Scale() > 0) {
      const TScale whole{fit.Scale(), 1};
      columns_ = Enlarged(source_width, whole, placed.Left, width_);
      rows_ = Enlarged(source_height, whole, placed.Top, height_);
    } else {
      columns_ = Shrunk(source_width, placed.Right - placed.Left, placed.Left, width_);
      rows_ = Shrunk(source_height, placed.Bottom - placed.Top, placed.Top, height_);
    }
  } else {
    const TScale scale = layout_.Scale;
    const int client_width = std::max(form.ClientWidth, 1);
    const int client_height = std::max(form.ClientHeight, 1);
    // The client area starts at the picture's top left corner: a smaller picture cuts it off at
    // the right and bottom, and a larger one shows background there.
    if (scale.Numerator >= scale.Denominator) {
      columns_ = Enlarged(client_width, scale, 0, width_);
      rows_ = Enlarged(client_height, scale, 0, height_);
    } else {
      columns_ = Shrunk(client_width, scale.Device(client_width), 0, width_);
      rows_ = Shrunk(client_height, scale.Device(client_height), 0, height_);
    }
  }
  row_.resize(At(columns_.Source));
  packed_.resize(At(columns_.Source));
  if (Shrinks()) {
    summed_.resize(At(columns_.Source) * At(rows_.Source));
    sums_.resize(At(columns_.Device) * At(rows_.Device));
    row_sums_.resize(At(columns_.Device));
    // Fills the sums and the colours they were made from, so that an Update with only a few
    // changed pixels has a true starting point to add its differences to.
    SumAll();
  }
}

TRect TWindowPicture::Placement() const {
  // Built from Visible, not Device, so the part of the image beyond the picture's edge is left
  // out. PaintBox and ClientPoint rely on this to stay inside the Of tables.
  return {columns_.Offset, rows_.Offset, columns_.Offset + columns_.Visible,
          rows_.Offset + rows_.Visible};
}

std::optional<TPixelPos> TWindowPicture::ClientPoint(int device_x, int device_y) const {
  const TRect placed = Placement();
  if (device_x < placed.Left || device_y < placed.Top || device_x >= placed.Right ||
      device_y >= placed.Bottom) {
    return std::nullopt;
  }
  const auto source = [](const TAxis& axis, int device) {
    const int i = device - axis.Offset;
    if (!axis.Shrunk) return axis.Of[At(i)];
    // The source pixel under the device pixel's leading edge. With 5 source pixels on 3 device
    // pixels, device pixels 0, 1 and 2 give 0, 1 and 3.
    return static_cast<int>(static_cast<long long>(i) * axis.Source / axis.Device);
  };
  int x = source(columns_, device_x);
  int y = source(rows_, device_y);
  // In the field layout the axes count from the field's own corner, so its place on the form is
  // added to reach client coordinates.
  if (field_ != nullptr) {
    x += field_->Left;
    y += field_->Top;
  }
  return TPixelPos{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

// `x` and `y` index the axis tables unchecked: Covered and Update first test them against Source.
// A shrunk source pixel gives one or two device pixels on each axis, so up to four in all, before
// the cut to `placed`.
TRect TWindowPicture::SourceCover(int x, int y, TRect placed) const {
  if (Shrinks()) {
    const int column = columns_.Offset + columns_.Cover[At(x)];
    const int row = rows_.Offset + rows_.Cover[At(y)];
    return Clipped({column, row, column + (columns_.Far[At(x)] > 0 ? 2 : 1),
                    row + (rows_.Far[At(y)] > 0 ? 2 : 1)},
                   placed);
  }
  return Clipped({columns_.Start[At(x)], rows_.Start[At(y)], columns_.Start[At(x) + 1],
                  rows_.Start[At(y) + 1]},
                 placed);
}

TRect TWindowPicture::Covered(std::size_t image, TPixelPos p) const {
  const bool field = layout_.Kind == TPictureLayout::TKind::Field;
  const auto images = form_.Images();
  if (image >= images.size() || (field && image != layout_.FieldImage)) return {};
  // In the field layout the image is the whole source, so its position on the form is ignored, as
  // it is in Update.
  const int x = (field ? 0 : images[image]->Left) + p.X;
  const int y = (field ? 0 : images[image]->Top) + p.Y;
  if (x < 0 || y < 0 || x >= columns_.Source || y >= rows_.Source) return {};
  return SourceCover(x, y, Placement());
}

bool TWindowPicture::Uncovered(std::size_t image) const {
  if (layout_.Kind == TPictureLayout::TKind::Field) return image == layout_.FieldImage;
  const auto images = form_.Images();
  const TImage& under = *images[image];
  return std::none_of(images.begin() + static_cast<std::ptrdiff_t>(image) + 1, images.end(),
                      [&under](const TImage* over) {
                        // Strict comparisons, so images that merely touch do not count as
                        // overlapping: one at Left 0 with Width 10 and another at Left 10 share no
                        // pixel.
                        return over->Left < under.Left + under.Width &&
                               under.Left < over->Left + over->Width &&
                               over->Top < under.Top + under.Height &&
                               under.Top < over->Top + over->Height;
                      });
}

// Gives for one pixel what SourceRow gives for a run of them. The two must agree, since Update
// paints single pixels with this into a picture PaintBox made from rows; a change to what shows
// where a bitmap is absent or too small belongs in both.
TColor TWindowPicture::SourcePixel(int x, int y) const {
  if (layout_.Kind == TPictureLayout::TKind::Field) {
    const TBitmap* picture = field_ != nullptr ? field_->Picture() : nullptr;
    if (picture == nullptr || x >= picture->Width() || y >= picture->Height()) return clBlack;
    return picture->Pixel(x, y);
  }
  const TImage* image = form_.ImageAt(x, y);
  if (image == nullptr) return margin_;
  const TBitmap* picture = image->Picture();
  if (picture == nullptr) return margin_;  // no picture yet: the window's colour shows through
  const int ix = x - image->Left;
  const int iy = y - image->Top;
  if (ix >= picture->Width() || iy >= picture->Height()) return margin_;
  return picture->Pixel(ix, iy);
}

void TWindowPicture::SourceRow(int y, int first, int last) const {
  // Images later in the form's order lie over earlier ones, as ImageAt finds them.
  const auto copy = [this](const TBitmap* picture, int left, int from, int to, int iy,
                           TColor outside) {
    // `inside` is where the bitmap's own pixels end within the run. An image at 10 with a bitmap
    // 20 wide, asked for 10 to 40, copies 10 to 30 and fills 30 to 40 with `outside`. With no
    // bitmap, or a row below its last one, the whole run is filled.
    const int inside = picture != nullptr && iy < picture->Height()
                           ? std::clamp(left + picture->Width(), from, to)
                           : from;
    if (inside > from) {
      const TColor* line = picture->Pixels().data() + At(iy) * At(picture->Width());
      std::copy(line + (from - left), line + (inside - left), row_.begin() + from);
    }
    std::fill(row_.begin() + inside, row_.begin() + to, outside);
  };
  if (layout_.Kind == TPictureLayout::TKind::Field) {
    copy(field_ != nullptr ? field_->Picture() : nullptr, 0, first, last, y, clBlack);
    return;
  }
  // Only [first, last) of row_ is written; the rest keeps what an earlier call left there, so a
  // caller must read no further than it asked.
  std::fill(row_.begin() + first, row_.begin() + last, margin_);
  for (const TImage* image : form_.Images()) {
    if (y < image->Top || y >= image->Top + image->Height) continue;
    const int from = std::clamp(image->Left, first, last);
    const int to = std::clamp(image->Left + image->Width, first, last);
    // An image without a bitmap still paints its run in the margin colour, hiding earlier images
    // under it, just as SourcePixel stops at the topmost image.
    if (from < to) copy(image->Picture(), image->Left, from, to, y - image->Top, margin_);
  }
}

void TWindowPicture::AddToSums(int x, int y, TColor was, TColor now) const {
  // Only the difference is added, so the sums need not be remade from the other source pixels that
  // share a device pixel.
  const auto red = static_cast<std::int64_t>(RedOf(now)) - RedOf(was);
  const auto green = static_cast<std::int64_t>(GreenOf(now)) - GreenOf(was);
  const auto blue = static_cast<std::int64_t>(BlueOf(now)) - BlueOf(was);
  const std::array<int, 2> xs{columns_.Near[At(x)], columns_.Far[At(x)]};
  const std::array<int, 2> ys{rows_.Near[At(y)], rows_.Far[At(y)]};
  const int column = columns_.Cover[At(x)];
  const int row = rows_.Cover[At(y)];
  for (int b = 0; b < 2; ++b) {
    if (ys[At(b)] == 0) continue;
    for (int a = 0; a < 2; ++a) {
      // Skipping zero weights also keeps the index in bounds: in the last device column or row
      // there is no next one, and Far is 0 there. With Near 2 and Far 1 across, and Near 3 and Far
      // 0 down, two device pixels get weights 6 and 3.
      if (xs[At(a)] == 0) continue;
      const std::int64_t weight = static_cast<std::int64_t>(xs[At(a)]) * ys[At(b)];
      TSums& sums = sums_[At(row + b) * At(columns_.Device) + At(column + a)];
      // Two's complement: a negative change wraps, and the sum comes out exact.
      sums.Red += static_cast<std::uint64_t>(weight * red);
      sums.Green += static_cast<std::uint64_t>(weight * green);
      sums.Blue += static_cast<std::uint64_t>(weight * blue);
    }
  }
}

void TWindowPicture::SumAll() const {
  // Row by row: each source row summed across into the device columns, then that row's sums
  // added to the one or two device rows it lies on.
  std::fill(sums_.begin(), sums_.end(), TSums{});
  const auto add = [](TSums& sums, std::uint64_t weight, const TSums& part) {
    sums.Red += weight * part.Red;
    sums.Green += weight * part.Green;
    sums.Blue += weight * part.Blue;
  };
  const auto columns = At(columns_.Device);
  for (int y = 0; y < rows_.Source; ++y) {
    SourceRow(y, 0, columns_.Source);
    // Remembers the colours that went into the sums; UpdateShrunk takes its differences from them.
    std::copy(row_.begin(), row_.end(),
              summed_.begin() + static_cast<std::ptrdiff_t>(At(y) * At(columns_.Source)));
    std::fill(row_sums_.begin(), row_sums_.end(), TSums{});
    for (int x = 0; x < columns_.Source; ++x) {
      const TColor c = row_[At(x)];
      const TSums colour{RedOf(c), GreenOf(c), BlueOf(c)};
      const auto cover = At(columns_.Cover[At(x)]);
      add(row_sums_[cover], static_cast<std::uint64_t>(columns_.Near[At(x)]), colour);
      if (columns_.Far[At(x)] > 0) {
        add(row_sums_[cover + 1], static_cast<std::uint64_t>(columns_.Far[At(x)]), colour);
      }
    }
    TSums* line = sums_.data() + At(rows_.Cover[At(y)]) * columns;
    const auto near = static_cast<std::uint64_t>(rows_.Near[At(y)]);
    const auto far = static_cast<std::uint64_t>(rows_.Far[At(y)]);
    for (std::size_t column = 0; column < columns; ++column) {
      // Weighting across first and down second gives the same product of weights as AddToSums
      // uses, which lets later differences be added to these totals exactly.
      add(line[column], near, row_sums_[column]);
      if (far > 0) add(line[columns + column], far, row_sums_[column]);
    }
  }
}

std::uint32_t TWindowPicture::PackedMean(int column, int row) const {
  const TSums& sums = sums_[At(row) * At(columns_.Device) + At(column)];
  // Every device pixel's weights add up to the source's area.
  const std::uint64_t total =
      static_cast<std::uint64_t>(columns_.Source) * static_cast<std::uint64_t>(rows_.Source);
  const auto mean = [total](std::uint64_t sum) {
    // Half the total is added to round to the nearest value. For a source of 5 by 3 the total is
    // 15, and a sum of 100 gives (100 + 7) / 15 = 7, where plain division would give 6.
    return static_cast<std::uint32_t>((sum + total / 2) / total);
  };
  return packing_.Pack(mean(sums.Red) | mean(sums.Green) << 8U | mean(sums.Blue) << 16U);
}

// The box must already lie within the picture, as Refresh sees to. `stride` counts 32-bit pixels,
// not bytes, from one row to the next.
void TWindowPicture::PaintBox(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const {
  const TRect placed = Placement();
  // The clamps keep box.Left <= from <= to <= box.Right. A box wholly beside the placement gives
  // from == to, and its rows are then all background.
  const int from = std::clamp(placed.Left, box.Left, box.Right);
  const int to = std::clamp(placed.Right, from, box.Right);
  int packed_row = -1;
  for (int dy = box.Top; dy < box.Bottom; ++dy) {
    std::uint32_t* row = pixels + dy * stride;
    if (dy < placed.Top || dy >= placed.Bottom || from == to) {
      std::fill(row + box.Left, row + box.Right, background_);
      continue;
    }
    std::fill(row + box.Left, row + from, background_);
    std::fill(row + to, row + box.Right, background_);
    const int i = dy - rows_.Offset;
    if (Shrinks()) {
      for (int dx = from; dx < to; ++dx) row[dx] = PackedMean(dx - columns_.Offset, i);
      continue;
    }
    const int y = rows_.Of[At(i)];
    // The row above may be copied only if this call painted it, hence the test against box.Top;
    // the test against placed.Top keeps i - 1 from going below 0. At scale 3, one device row in
    // three is worked out and two are copied.
    if (dy > box.Top && dy > placed.Top && rows_.Of[At(i - 1)] == y) {
      // Another device row of the same source row: a copy of the one above.
      std::copy(row - stride + from, row - stride + to, row + from);
      continue;
    }
    const int* of = columns_.Of.data() - columns_.Offset;
    if (y != packed_row) {
      // Only the source columns the box shows: a box of one pixel costs one pixel.
      const int first = of[from];
      // Of never decreases along the axis, so its values at the two ends of the run bound the
      // source columns needed.
      const int last = of[to - 1] + 1;
      SourceRow(y, first, last);
      std::transform(row_.begin() + first, row_.begin() + last, packed_.begin() + first,
                     [this](TColor c) { return packing_.Pack(c); });
      packed_row = y;
    }
    for (int dx = from; dx < to; ++dx) row[dx] = packed_[At(of[dx])];
  }
}

void TWindowPicture::Refresh(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const {
  box.Left = std::max(box.Left, 0);
  box.Top = std::max(box.Top, 0);
  box.Right = std::min(box.Right, width_);
  box.Bottom = std::min(box.Bottom, height_);
  if (box.Left >= box.Right || box.Top >= box.Bottom) return;
  // A shrunk picture is painted from the sums as they stand, so a bitmap change not yet passed
  // through Update or PaintAll does not show. An enlarged one reads the bitmaps afresh.
  PaintBox(box, pixels, stride);
}

void TWindowPicture::PaintAll(std::uint32_t* pixels, std::ptrdiff_t stride) const {
  // PaintBox reads the sums without renewing them, so they are remade from the bitmaps first; this
  // also resets the remembered colours.
  if (Shrinks()) SumAll();
  Refresh({0, 0, width_, height_}, pixels, stride);
}

void TWindowPicture::UpdateEnlarged(int x, int y, TColor now, TRect placed, std::uint32_t* pixels,
                                    std::ptrdiff_t stride) {
  const TRect cover = SourceCover(x, y, placed);
  if (cover.Left >= cover.Right || cover.Top >= cover.Bottom) return;  // cut off
  const std::uint32_t colour = packing_.Pack(now);
  if (cover.Right - cover.Left == 1 && cover.Bottom - cover.Top == 1) {
    // One device pixel, as at scale 1.
    pixels[cover.Top * stride + cover.Left] = colour;
    tiles_.Add(cover.Left, cover.Top);
    return;
  }
  // The block can differ in size from pixel to pixel: at 3/2, source pixel 0 is one device pixel
  // wide and pixel 1 is two.
  for (int dy = cover.Top; dy < cover.Bottom; ++dy) {
    std::fill(pixels + dy * stride + cover.Left, pixels + dy * stride + cover.Right, colour);
  }
  tiles_.AddRect(cover);
}

void TWindowPicture::UpdateShrunk(int x, int y, TColor now, TRect placed, std::uint32_t* pixels,
                                  std::ptrdiff_t stride) {
  TColor& was = summed_[At(y) * At(columns_.Source) + At(x)];
  if (now == was) return;  // listed twice, or changed and changed back
  // The old colour must still be in `was` here. Storing the new one first would make the
  // difference 0 and leave the sums behind for good.
  AddToSums(x, y, was, now);
  was = now;
  const TRect cover = SourceCover(x, y, placed);
  for (int dy = cover.Top; dy < cover.Bottom; ++dy) {
    for (int dx = cover.Left; dx < cover.Right; ++dx) {
      // Painted after the sums have changed. When several changed source pixels share a device
      // pixel, it is painted once for each, and the last time holds all their changes.
      pixels[dy * stride + dx] = PackedMean(dx - columns_.Offset, dy - rows_.Offset);
    }
  }
  tiles_.AddRect(cover);
}

void TWindowPicture::ReadAhead(std::span<const TPixelPos> changed, int left, int top, TRect placed,
                               const std::uint32_t* pixels, std::ptrdiff_t stride) const {
  for (const TPixelPos p : changed) {
    const int x = left + p.X;
    const int y = top + p.Y;
    if (x < 0 || y < 0 || x >= columns_.Source || y >= rows_.Source) continue;
    // Only pixels the picture shows: where it is cut off, a source pixel's place lies beyond it.
    const int device_x = columns_.Start[At(x)];
    const int device_y = rows_.Start[At(y)];
    if (device_x < placed.Left || device_y < placed.Top || device_x >= placed.Right ||
        device_y >= placed.Bottom) {
      continue;
    }
    // The qualified name is needed: inside the class, plain ReadAhead would find this member
    // instead.
    velmira::ReadAhead(pixels[device_y * stride + device_x]);
  }
}

std::span<const TRect> TWindowPicture::Update(const TFrameDamage& damage, std::uint32_t* pixels,
                                              std::ptrdiff_t stride) {
  // The returned span looks into boxes_, so it holds only until the next Update clears it; a
  // caller must be done with the rectangles by then.
  boxes_.clear();
  if (width_ == 0 || height_ == 0) return {};
  if (damage.Everything()) {
    PaintAll(pixels, stride);
    boxes_.push_back({0, 0, width_, height_});
    return boxes_;
  }
  tiles_.Clear();
  const bool field = layout_.Kind == TPictureLayout::TKind::Field;
  const auto images = form_.Images();
  const TRect placed = Placement();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (field && i != layout_.FieldImage) continue;
    const TImage* image = images[i];
    const int left = field ? 0 : image->Left;
    const int top = field ? 0 : image->Top;
    // An image no later one overlaps shows its own pixels wherever it lies: they are read
    // straight from its bitmap, with no search for the image on top.
    const TBitmap* own = Uncovered(i) ? image->Picture() : nullptr;
    // A separate pass over the whole list, made before the loop below starts writing to the same
    // places.
    if (!Shrinks()) ReadAhead(damage.Pixels(i), left, top, placed, pixels, stride);
    for (const TPixelPos p : damage.Pixels(i)) {
      const int x = left + p.X;
      const int y = top + p.Y;
      // Guards the axis tables and the remembered colours, which are indexed by source pixel.
      if (x < 0 || y < 0 || x >= columns_.Source || y >= rows_.Source) continue;
      const bool inside = own != nullptr && p.X < own->Width() && p.Y < own->Height() &&
                          (field || (p.X < image->Width && p.Y < image->Height));
      // The damage says where, not what: the colour is read now, so a pixel listed twice gets the
      // same final colour both times. SourcePixel decides wherever another image may lie on top,
      // or the point is outside the bitmap or, in the client layout, outside the image.
      const TColor now = inside ? own->Pixel(p.X, p.Y) : SourcePixel(x, y);
      if (Shrinks()) {
        UpdateShrunk(x, y, now, placed, pixels, stride);
      } else {
        UpdateEnlarged(x, y, now, placed, pixels, stride);
      }
    }
  }
  for (const TRect r : tiles_.Rects()) boxes_.push_back(r);
  return boxes_;
}

}  // namespace velmira
