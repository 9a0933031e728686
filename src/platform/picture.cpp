/*
 * Builds and reads the engine's picture. The constructor checks the depth, the sides and the pixel
 * count before it sizes one zero-filled buffer of stride times height bytes. pixel and setPixel
 * then find a pixel through row(y) plus x times the bytes per pixel.
 */
#include "platform/picture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

Picture::Picture(int width, int height, int depth) {
  if (depth != 8 && depth != 24 && depth != 32) {
    throw std::invalid_argument("Unsupported picture depth " + std::to_string(depth));
  }
  if (width < 0 || height < 0) {
    throw std::invalid_argument("Negative picture size");
  }
  // The product is taken in 64 bits so two large ints cannot overflow before the comparison; 16384
  // x 16384 equals kMaxPixels and passes, while 16385 x 16384 throws.
  if (static_cast<std::int64_t>(width) * height > kMaxPixels) {
    throw std::length_error("Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels is too large");
  }
  width_ = width;
  height_ = height;
  depth_ = depth;
  // Example: width 3 at depth 24 gives (72 + 31) / 32 * 4 = 12 bytes per row, 9 of pixels and 3 of
  // padding.
  stride_ = strideFor(width, depth);
  data_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0);
}

void Picture::fill(std::uint8_t value) { std::fill(data_.begin(), data_.end(), value); }

Rgb Picture::pixel(int x, int y) const {
  const std::uint8_t* p = row(y);
  if (depth_ == 8) {
    const std::uint8_t index = p[x];
    return index < colorTable_.size() ? colorTable_[index] : Rgb{};
  }
  // Bytes are stored blue first, so red is read from p[2].
  p += static_cast<std::size_t>(x) * bytesPerPixel();
  return Rgb{p[2], p[1], p[0]};
}

void Picture::setPixel(int x, int y, Rgb colour) {
  std::uint8_t* p = row(y) + static_cast<std::size_t>(x) * bytesPerPixel();
  p[0] = colour.b;
  p[1] = colour.g;
  p[2] = colour.r;
  if (depth_ == 32) p[3] = 0;
}

}  // namespace platform
