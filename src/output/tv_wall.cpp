/*
 * Computes the TV Wall's pixel size and cell count, and walks its cells as frames are drawn,
 * clamping then rounding every value half to even. The cursor starts one spacing in from the
 * top-left corner, moves one picture plus spacing right per Advance, and wraps to a new row past
 * the last column.
 */
#include "output/tv_wall.h"

#include <algorithm>
#include <cmath>

#include "platform/timing.h"

namespace output {

std::int64_t RoundClamped(double value) {
  // std::clamp passes NaN through unchanged, so NaN is caught before it.
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 4611686018427387904.0;  // 2^62: rounding and the sums below stay inside int64
  return platform::RoundHalfEven(std::clamp(value, -kLimit, kLimit));
}

TvWallGeometry ComputeTvWall(double picWidth, double picHeight, double rows, double columns, double spacing) {
  TvWallGeometry wall;
  wall.Width = RoundClamped(picWidth * columns + (columns + 1) * spacing);
  wall.Height = RoundClamped(picHeight * rows + (rows + 1) * spacing);
  wall.Cells = RoundClamped(rows * columns);
  return wall;
}

TvWallCursor::TvWallCursor(double picWidth, double picHeight, double rows, double columns, double spacing)
    : picWidth_(picWidth), picHeight_(picHeight), rows_(rows), columns_(columns), spacing_(spacing),
      x_(RoundClamped(spacing)), y_(RoundClamped(spacing)) {}

void TvWallCursor::Advance() {
  x_ += RoundClamped(picWidth_ + spacing_);
  ++column_;
  // With columns 3, spacing 10 and width 100, x goes 10, 120, 230; the third Advance makes column_
  // 4, so x returns to 10 and y grows by 110.
  if (column_ > columns_) {
    column_ = 1;
    ++row_;
    x_ = RoundClamped(spacing_);
    y_ += RoundClamped(picHeight_ + spacing_);
  }
}

}  // namespace output
