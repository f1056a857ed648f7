// SPDX-License-Identifier: MIT
// DamageTiles.cpp: per-tile bounding boxes of the damaged pixels.
#include "DamageTiles.h"

#include <algorithm>

namespace velmira {

TDamageTiles::TDamageTiles(int width, int height)
    : columns_((std::max(width, 1) + kTileSize - 1) / kTileSize),
      rows_((std::max(height, 1) + kTileSize - 1) / kTileSize),
      boxes_(static_cast<std::size_t>(columns_ * rows_)) {
  touched_.reserve(boxes_.size());
  rects_.reserve(boxes_.size());
}

void TDamageTiles::Add(TPixelPos p) {
  const int column = std::clamp(p.X / kTileSize, 0, columns_ - 1);
  const int row = std::clamp(p.Y / kTileSize, 0, rows_ - 1);
  const int tile = row * columns_ + column;
  TRect& box = boxes_[static_cast<std::size_t>(tile)];
  if (box.Right == 0) {
    box = {p.X, p.Y, p.X + 1, p.Y + 1};
    touched_.push_back(tile);
    return;
  }
  box.Left = std::min<int>(box.Left, p.X);
  box.Top = std::min<int>(box.Top, p.Y);
  box.Right = std::max<int>(box.Right, p.X + 1);
  box.Bottom = std::max<int>(box.Bottom, p.Y + 1);
}

void TDamageTiles::AddRect(TRect rect) {
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
  const int first_column = std::clamp(rect.Left / kTileSize, 0, columns_ - 1);
  const int last_column = std::clamp((rect.Right - 1) / kTileSize, 0, columns_ - 1);
  const int first_row = std::clamp(rect.Top / kTileSize, 0, rows_ - 1);
  const int last_row = std::clamp((rect.Bottom - 1) / kTileSize, 0, rows_ - 1);
  if (first_column == last_column && first_row == last_row) {
    // A frame's usual change (a pixel, or one pixel's block at a scale): one tile, no loop.
    const int tile = first_row * columns_ + first_column;
    rect = {std::max(rect.Left, first_column * kTileSize),
            std::max(rect.Top, first_row * kTileSize),
            std::min(rect.Right, (first_column + 1) * kTileSize),
            std::min(rect.Bottom, (first_row + 1) * kTileSize)};
    TRect& box = boxes_[static_cast<std::size_t>(tile)];
    if (box.Right == 0) {
      box = rect;
      touched_.push_back(tile);
      return;
    }
    box.Left = std::min(box.Left, rect.Left);
    box.Top = std::min(box.Top, rect.Top);
    box.Right = std::max(box.Right, rect.Right);
    box.Bottom = std::max(box.Bottom, rect.Bottom);
    return;
  }
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      const int tile = row * columns_ + column;
      const TRect part{std::max(rect.Left, column * kTileSize), std::max(rect.Top, row * kTileSize),
                       std::min(rect.Right, (column + 1) * kTileSize),
                       std::min(rect.Bottom, (row + 1) * kTileSize)};
      TRect& box = boxes_[static_cast<std::size_t>(tile)];
      if (box.Right == 0) {
        box = part;
        touched_.push_back(tile);
        continue;
      }
      box.Left = std::min(box.Left, part.Left);
      box.Top = std::min(box.Top, part.Top);
      box.Right = std::max(box.Right, part.Right);
      box.Bottom = std::max(box.Bottom, part.Bottom);
    }
  }
}

std::span<const TRect> TDamageTiles::Rects() {
  rects_.clear();
  for (const int tile : touched_) rects_.push_back(boxes_[static_cast<std::size_t>(tile)]);
  return rects_;
}

void TDamageTiles::Clear() {
  for (const int tile : touched_) boxes_[static_cast<std::size_t>(tile)] = TRect{};
  touched_.clear();
}

}  // namespace velmira
