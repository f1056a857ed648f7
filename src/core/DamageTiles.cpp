// SPDX-License-Identifier: MIT
// DamageTiles.cpp: per-tile bounding boxes of the damaged pixels.
#include "DamageTiles.h"

#include <algorithm>

namespace velmira {

// Rounds up, so a partly filled tile counts: width 64 gives 1 column, 65 gives 2. A size below 1
// still gives one tile, which keeps the clamps' ranges valid.
TDamageTiles::TDamageTiles(int width, int height)
    : columns_((std::max(width, 1) + kTileSize - 1) / kTileSize),
      rows_((std::max(height, 1) + kTileSize - 1) / kTileSize),
      boxes_(static_cast<std::size_t>(columns_ * rows_)) {
  touched_.reserve(boxes_.size());
  rects_.reserve(boxes_.size());
}

void TDamageTiles::Add(int x, int y) {
  const int column = std::clamp(x / kTileSize, 0, columns_ - 1);
  const int row = std::clamp(y / kTileSize, 0, rows_ - 1);
  Merge(row * columns_ + column, {x, y, x + 1, y + 1});
}

void TDamageTiles::Merge(int tile, TRect part) {
  TRect& box = boxes_[static_cast<std::size_t>(tile)];
  // Right is exclusive, so a box holding any pixel at x >= 0 has Right of at least 1, and 0 can
  // mark an untouched tile. Each tile is thus listed once.
  if (box.Right == 0) {
    box = part;
    touched_.push_back(tile);
    return;
  }
  box.Left = std::min(box.Left, part.Left);
  box.Top = std::min(box.Top, part.Top);
  box.Right = std::max(box.Right, part.Right);
  box.Bottom = std::max(box.Bottom, part.Bottom);
}

void TDamageTiles::AddRect(TRect rect) {
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
  const int first_column = std::clamp(rect.Left / kTileSize, 0, columns_ - 1);
  // Less 1 because Right is exclusive: a rectangle ending at 64 stays in column 0.
  const int last_column = std::clamp((rect.Right - 1) / kTileSize, 0, columns_ - 1);
  const int first_row = std::clamp(rect.Top / kTileSize, 0, rows_ - 1);
  const int last_row = std::clamp((rect.Bottom - 1) / kTileSize, 0, rows_ - 1);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      // Cuts the rectangle at tile edges: Left 60 and Right 130 give 60-64, 64-128 and 128-130.
      Merge(row * columns_ + column,
            {std::max(rect.Left, column * kTileSize), std::max(rect.Top, row * kTileSize),
             std::min(rect.Right, (column + 1) * kTileSize),
             std::min(rect.Bottom, (row + 1) * kTileSize)});
    }
  }
}

// The span views rects_, which the next call refills; Clear leaves it alone.
std::span<const TRect> TDamageTiles::Rects() {
  rects_.clear();
  for (const int tile : touched_) rects_.push_back(boxes_[static_cast<std::size_t>(tile)]);
  return rects_;
}

void TDamageTiles::Clear() {
  // Must come before the list is emptied: a box left set would be widened by Merge but never
  // listed again.
  for (const int tile : touched_) boxes_[static_cast<std::size_t>(tile)] = TRect{};
  touched_.clear();
}

}  // namespace velmira
