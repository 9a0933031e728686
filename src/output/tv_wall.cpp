#include "output/tv_wall.h"

#include "platform/timing.h"

namespace output {

using platform::RoundHalfEven;

TvWallGeometry ComputeTvWall(double picWidth, double picHeight, double rows, double columns, double spacing) {
  TvWallGeometry wall;
  wall.Width = RoundHalfEven(picWidth * columns + (columns + 1) * spacing);
  wall.Height = RoundHalfEven(picHeight * rows + (rows + 1) * spacing);
  wall.Cells = RoundHalfEven(rows * columns);
  return wall;
}

TvWallCursor::TvWallCursor(double picWidth, double picHeight, double rows, double columns, double spacing)
    : picWidth_(picWidth), picHeight_(picHeight), rows_(rows), columns_(columns), spacing_(spacing),
      x_(RoundHalfEven(spacing)), y_(RoundHalfEven(spacing)) {}

void TvWallCursor::Advance() {
  x_ += RoundHalfEven(picWidth_ + spacing_);
  ++column_;
  if (column_ > columns_) {
    column_ = 1;
    ++row_;
    x_ = RoundHalfEven(spacing_);
    y_ += RoundHalfEven(picHeight_ + spacing_);
  }
}

}  // namespace output
