#include "video/presentation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void TurnPicture(const platform::Picture& source, const Orientation& orientation, platform::Picture& target) {
  const int width = source.width();
  const int height = source.height();
  const bool quarter = orientation.rotation == 90 || orientation.rotation == 270;
  const int targetWidth = quarter ? height : width;
  const int targetHeight = quarter ? width : height;
  if (target.width() != targetWidth || target.height() != targetHeight || target.depth() != source.depth()) {
    target = platform::Picture(targetWidth, targetHeight, source.depth());
  }
  target.colorTable() = source.colorTable();
  if (source.empty()) return;
  const int bytes = source.bytesPerPixel();
  const std::ptrdiff_t stride = source.stride();
  // Each target row reads source pixels along a straight line: where the row starts (for
  // target x = 0) and how far apart in memory its pixels lie.
  for (int v = 0; v < targetHeight; ++v) {
    const int first = orientation.mirrored ? targetWidth - 1 : 0;  // the unmirrored x of target x = 0
    const int direction = orientation.mirrored ? -1 : 1;           // how that x moves along the row
    int x = 0, y = 0;
    std::ptrdiff_t step = 0;
    switch (orientation.rotation) {
      case 90:  // target (u, v) shows source (v, height - 1 - u)
        x = v, y = height - 1 - first, step = -direction * stride;
        break;
      case 180:  // source (width - 1 - u, height - 1 - v)
        x = width - 1 - first, y = height - 1 - v, step = -direction * bytes;
        break;
      case 270:  // source (width - 1 - v, u)
        x = width - 1 - v, y = first, step = direction * stride;
        break;
      default:  // source (u, v)
        x = first, y = v, step = direction * bytes;
        break;
    }
    // Offsets from the row's first source pixel, so no pointer is made past either end.
    const std::uint8_t* from = source.row(y) + static_cast<std::ptrdiff_t>(x) * bytes;
    std::uint8_t* to = target.row(v);
    switch (bytes) {
      case 4:
        for (int u = 0; u < targetWidth; ++u) std::memcpy(to + 4 * u, from + u * step, 4);
        break;
      case 3:
        for (int u = 0; u < targetWidth; ++u) std::memcpy(to + 3 * u, from + u * step, 3);
        break;
      default:
        for (int u = 0; u < targetWidth; ++u) to[u] = from[u * step];
        break;
    }
    std::memset(target.row(v) + static_cast<std::size_t>(targetWidth) * bytes, 0,
                static_cast<std::size_t>(target.stride()) - static_cast<std::size_t>(targetWidth) * bytes);
  }
}

}  // namespace video
