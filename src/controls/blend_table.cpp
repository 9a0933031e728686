/*
 * Builds the shared fade table once and applies it across two RGB888 images. The constructor fills
 * every level and difference cell. instance() returns a function-local static made on first use,
 * and BlendInPlace looks up each pair of colour bytes.
 */
#include "controls/blend_table.h"

#include <QImage>

namespace controls {

TBlendTable::TBlendTable() {
  for (int level = 0; level < 256; ++level) {
    // Level 128 with difference -1 gives -128 >> 8 = -1, stored as 0xFF, so blending normal 10
    // wraps to 9.
    for (int difference = -255; difference <= 255; ++difference) {
      // >> on a negative int is an arithmetic shift in C++20: floor division by 256.
      cells_[level * kDifferences + difference + 255] = static_cast<std::uint8_t>((level * difference) >> 8);
    }
  }
}

const TBlendTable& TBlendTable::instance() {
  static const TBlendTable table;
  return table;
}

void BlendInPlace(QImage& normal, const QImage& hover, int level) {
  if (normal.format() != QImage::Format_RGB888 || hover.format() != QImage::Format_RGB888 ||
      normal.size() != hover.size() || level < 0 || level > 255) {
    return;
  }
  const TBlendTable& table = TBlendTable::instance();
  // Only width * 3 bytes are touched per row, and each row is found through scanLine, so stride
  // padding is left alone.
  const int bytesPerRow = normal.width() * 3;
  for (int y = 0; y < normal.height(); ++y) {
    std::uint8_t* out = normal.scanLine(y);
    const std::uint8_t* in = hover.constScanLine(y);
    for (int i = 0; i < bytesPerRow; ++i) out[i] = table.blend(out[i], in[i], level);
  }
}

}  // namespace controls
