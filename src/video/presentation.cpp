#include "video/presentation.h"

#include <algorithm>
#include <cmath>

#include "platform/timing.h"

namespace video {

Orientation OrientationOf(const std::int32_t* matrix) {
  if (!matrix) return {};
  // Points map as (x', y') = (a x + c y, b x + d y), y pointing down.
  const double a = matrix[0] / 65536.0;
  const double b = matrix[1] / 65536.0;
  const double c = matrix[3] / 65536.0;
  const double d = matrix[4] / 65536.0;
  const double determinant = a * d - b * c;
  if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-9) return {};
  Orientation orientation;
  // A mirrored matrix is a turn followed by swapping left and right; undoing the swap
  // (negating the first column) leaves the turn.
  orientation.mirrored = determinant < 0;
  const double degrees = std::atan2(b, orientation.mirrored ? -a : a) * 180.0 / M_PI;
  const long quarters = std::lround(degrees / 90.0);
  orientation.rotation = static_cast<int>(((quarters % 4) + 4) % 4) * 90;
  return orientation;
}

int SquarePixelWidth(const Presentation& presentation, int width) {
  const int num = presentation.aspectNum;
  const int den = presentation.aspectDen;
  if (num <= 0 || den <= 0 || num == den) return width;
  const double scaled = static_cast<double>(width) * num / den;
  return static_cast<int>(std::max<std::int64_t>(1, platform::RoundHalfEven(scaled)));
}

ShownSize ShownSizeOf(const Presentation& presentation, int width, int height) {
  const int square = SquarePixelWidth(presentation, width);
  const int turn = presentation.orientation.rotation;
  if (turn == 90 || turn == 270) return {height, square};
  return {square, height};
}

}  // namespace video
