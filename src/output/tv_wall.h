// Geometry of the TV Wall picture: a white grid of frames with spacing around and between them.
#pragma once

#include <cstdint>

namespace output {

// RoundHalfEven for values that may come from any caller: beyond +-2^62 the value is clamped
// there first (a bigger double has no meaningful integer for a picture), NaN gives 0.
std::int64_t RoundClamped(double value);

struct TvWallGeometry {
  std::int64_t Width = 0;   // round(pic_width * columns + (columns + 1) * spacing)
  std::int64_t Height = 0;  // round(pic_height * rows + (rows + 1) * spacing)
  std::int64_t Cells = 0;   // round(rows * columns)
};

// The wall's size and cell count for the main window's size and grid values.
TvWallGeometry ComputeTvWall(double picWidth, double picHeight, double rows, double columns, double spacing);

// Walks the cells of a wall left to right, top to bottom, as frames are drawn onto it.
class TvWallCursor {
 public:
  TvWallCursor(double picWidth, double picHeight, double rows, double columns, double spacing);

  // True once every row has been filled.
  bool Full() const { return row_ > rows_; }
  std::int64_t X() const { return x_; }
  std::int64_t Y() const { return y_; }
  // Moves to the next cell after a frame was drawn at (X(), Y()).
  void Advance();

 private:
  double picWidth_, picHeight_, rows_, columns_, spacing_;
  std::int64_t x_, y_;
  std::int64_t row_ = 1;
  std::int64_t column_ = 1;
};

}  // namespace output
