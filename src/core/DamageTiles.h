// SPDX-License-Identifier: MIT
// DamageTiles.h: gathers the pixels that changed in a frame into a few rectangles, one per
// tile of the surface that holds any, so that the window system gets a handful of small
// updates instead of a request per pixel or a copy of the whole surface.
#pragma once

#include <span>
#include <vector>

#include "Components.h"

namespace velmira {

class TDamageTiles {
 public:
  // A request costs the X server about as much as copying a few thousand pixels, so a
  // tile's bounding box is worth one request; measured, 64 pixels does best.
  static constexpr int kTileSize = 64;

  TDamageTiles(int width, int height);

  // Pixel (x, y).
  void Add(int x, int y);
  // Every pixel of `rect` (Right and Bottom exclusive), in each tile it overlaps.
  void AddRect(TRect rect);
  // The bounding boxes of the damage in each tile touched since the last Clear, in pixels.
  std::span<const TRect> Rects();
  void Clear();
  // The most rectangles Rects can return.
  std::size_t Capacity() const { return boxes_.size(); }

 private:
  // Widens tile `tile`'s box to hold `part`, which lies in it.
  void Merge(int tile, TRect part);

  int columns_;
  int rows_;
  std::vector<TRect> boxes_;  // per tile; empty when Right == 0
  std::vector<int> touched_;  // tiles with damage, in the order first touched
  std::vector<TRect> rects_;
};

}  // namespace velmira
