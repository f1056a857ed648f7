// SPDX-License-Identifier: MIT
// WindowPicture.h: the one way every presenter brings its picture of a form's window up to
// date: a back end's 32-bit pixels (its own memory, a shared-memory buffer, a DIB section, a
// canvas's image data), updated from each frame's damage. The layout says how the form lands
// in the picture: its client area at a scale (1 as designed; a whole factor on a scaled output,
// every pixel a block of device pixels; a fraction, each pixel mapped to whole device pixels;
// below 1, averaged by area so that no star is lost) with the margin beyond it; or the star
// field alone, centred on black, as a screen saver shows it. The work of a frame grows with the
// pixels that changed, not with the picture's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"
#include "PixelPacking.h"
#include "ScaledField.h"

namespace velmira {

// Device pixels per pixel of the form, as a fraction: {2, 1} on an output scaled by 2, {3, 2}
// at 150 %, {1, 2} for a window shown at half its size.
struct TScale {
  int Numerator = 1;
  int Denominator = 1;

  // A length of `logical` pixels in device pixels, rounded down.
  int Device(int logical) const {
    return static_cast<int>(static_cast<long long>(logical) * Numerator / Denominator);
  }
  friend bool operator==(TScale, TScale) = default;
};

struct TPictureLayout {
  enum class TKind {
    Window,  // the client area at Scale from the picture's top-left corner, the margin beyond
    Field,   // the image FieldImage alone, centred on black, scaled to fit the picture
  };
  TKind Kind = TKind::Window;
  TScale Scale;
  std::size_t FieldImage = 0;  // in the form's images

  static TPictureLayout Window(TScale scale = {}) { return {TKind::Window, scale, 0}; }
  static TPictureLayout Field(std::size_t image) { return {TKind::Field, {}, image}; }
};

class TWindowPicture {
 public:
  // A picture of `width` × `height` device pixels; `margin` is the colour the window system
  // gives the form's colour (unused by a field alone, which stands on black).
  TWindowPicture(const TForm& form, TPictureLayout layout, int width, int height,
                 TPixelPacking packing, TColor margin);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const TPictureLayout& Layout() const { return layout_; }
  // Where the form's client area (Window) or the field (Field) lands, in device pixels.
  TRect Placement() const;

  // The client-area point a device pixel of the picture shows, for the mouse; nothing for a
  // pixel outside the form (the margin beyond a tiled window's client area, say).
  std::optional<TPixelPos> ClientPoint(int device_x, int device_y) const;
  // The device pixels that pixel `p` of the form's image `image` lies on, where the picture
  // shows it; an empty box where it does not (cut off, or an image a field alone leaves out).
  TRect Covered(std::size_t image, TPixelPos p) const;

  // The whole picture, from the form as it is now. `pixels` holds Height() rows of Width()
  // pixels, each row `stride` pixels after the one before.
  void PaintAll(std::uint32_t* pixels, std::ptrdiff_t stride) const;
  // Brings a picture that showed the form as it was before this frame up to date with the
  // frame's damage, and returns the boxes of device pixels that changed (at most one per tile
  // of TDamageTiles; valid until the next call). A damage of everything paints it all and
  // returns the whole picture as one box.
  std::span<const TRect> Update(const TFrameDamage& damage, std::uint32_t* pixels,
                                std::ptrdiff_t stride);
  // The device pixels of `box` worked out again: for a picture that missed frames (a buffer
  // the window system held), given the boxes they changed. It shows the form as the last
  // Update or PaintAll saw it, which is the form as it is now once this frame's Update is done
  // (and before it, whatever this frame changed is in the boxes Update then returns).
  void Refresh(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const;

 private:
  // How one axis of the source (the client area, or the field image) lands on the device
  // pixels of the placement. Enlarged (a scale of 1 or more), source pixel j covers device
  // pixels Start[j] to Start[j + 1] and device pixel i shows source pixel Of[i]. Shrunk, in
  // units where a source pixel is Device long and a device pixel Source long, source pixel j
  // lies on device pixel Cover[j] over Near[j] units and on the next one over Far[j] units.
  struct TAxis {
    int Source = 1;
    int Device = 1;   // device pixels the whole source spans
    int Offset = 0;   // where it starts in the picture
    int Visible = 0;  // how many of them lie inside the picture
    bool Shrunk = false;
    std::vector<int> Start;
    std::vector<int> Of;
    std::vector<int> Cover;
    std::vector<int> Near;
    std::vector<int> Far;
  };
  // Every colour channel of a shrunk device pixel, summed over the source pixels it covers,
  // each weighted by the area it covers there.
  struct TSums {
    std::uint64_t Red = 0;
    std::uint64_t Green = 0;
    std::uint64_t Blue = 0;
  };

  static TAxis Enlarged(int source, TScale scale, int offset, int picture);
  static TAxis Shrunk(int source, int device, int offset, int picture);
  bool Shrinks() const { return columns_.Shrunk; }
  // The device pixels source pixel (x, y) lies on, cut to `placed`.
  TRect SourceCover(int x, int y, TRect placed) const;
  // Whether no image after `image` in the form's order overlaps it (for a field alone: whether
  // it is the field's image), so that its pixels are the source's wherever it lies.
  bool Uncovered(std::size_t image) const;
  // The colour the source shows at (x, y): a client-area pixel, or a pixel of the field.
  TColor SourcePixel(int x, int y) const;
  // Row y of the source, columns first to last (not included), into the same places of row_.
  void SourceRow(int y, int first, int last) const;
  // The sums of every shrunk device pixel worked out again from the form as it is now.
  void SumAll() const;
  // Source pixel (x, y) changed from `was` to `now`.
  void AddToSums(int x, int y, TColor was, TColor now) const;
  std::uint32_t PackedMean(int column, int row) const;
  void PaintBox(TRect box, std::uint32_t* pixels, std::ptrdiff_t stride) const;
  // Source pixel (x, y), now `now`, brought into the device pixels it covers inside `placed`,
  // and their box into the frame's tiles.
  void UpdateEnlarged(int x, int y, TColor now, TRect placed, std::uint32_t* pixels,
                      std::ptrdiff_t stride);
  void UpdateShrunk(int x, int y, TColor now, TRect placed, std::uint32_t* pixels,
                    std::ptrdiff_t stride);
  // ReadAhead of the first device pixel of each changed source pixel of an image at (left, top)
  // that lies inside `placed`, before the writes to them.
  void ReadAhead(std::span<const TPixelPos> changed, int left, int top, TRect placed,
                 const std::uint32_t* pixels, std::ptrdiff_t stride) const;

  const TForm& form_;
  TPictureLayout layout_;
  int width_;
  int height_;
  TPixelPacking packing_;
  TColor margin_;
  std::uint32_t background_;       // packed: the margin, or black around a field alone
  const TImage* field_ = nullptr;  // the field alone's image; null in a window, or if none
  TAxis columns_;
  TAxis rows_;
  // Scratch for one source row, as it is and packed; for a shrunk picture, the source as last
  // summed and the sums of every device pixel of the placement (Device × Device), kept between
  // frames so that a frame's work grows with its damage. Reworked by a whole paint, which is why
  // they are mutable: PaintAll brings them up to date with the form it paints.
  mutable std::vector<TColor> row_;
  mutable std::vector<std::uint32_t> packed_;
  mutable std::vector<TColor> summed_;
  mutable std::vector<TSums> sums_;
  mutable std::vector<TSums> row_sums_;  // one source row's, across the device columns
  TDamageTiles tiles_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
