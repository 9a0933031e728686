/*
 * Converts a platform picture into an opaque 8-bit Magick++ image. ImageMagick is started first
 * through a once_flag, so concurrent first callers start it only once.
 */
#include "output/magick_image.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "output/picture_ops.h"

namespace output {

void InitializeMagickOnce() {
  static std::once_flag once;
  std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

Magick::Image ToMagick(const platform::Picture& picture) {
  InitializeMagickOnce();
  // Conversion to 24 bits makes each row exactly width x 3 bytes, which the tightly packed buffer
  // assumes; copying row by row drops any row padding.
  const platform::Picture packed = picture.depth() == 24 ? picture : ToDepth24(picture);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(packed.width()) * packed.height() * 3);
  for (int y = 0; y < packed.height(); ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * packed.width() * 3, packed.row(y),
                static_cast<std::size_t>(packed.width()) * 3);
  Magick::Image image(packed.width(), packed.height(), "BGR", Magick::CharPixel, pixels.data());
  // Warnings are silenced, and an 8-bit depth with no matte gives a plain opaque image.
  image.quiet(true);
  image.depth(8);
  image.matte(false);
  return image;
}

}  // namespace output
