#include "output/crop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/timing.h"

namespace output {

CropError CheckCrop(const CropRect& crop, int pictureWidth, int pictureHeight) {
  if (crop.Width < kMinCropSide || crop.Height < kMinCropSide) return CropError::TooSmall;
  // 64-bit sums: X + Width of two large ints must not wrap into the picture.
  if (crop.X < 0 || crop.Y < 0 || std::int64_t{crop.X} + crop.Width > pictureWidth ||
      std::int64_t{crop.Y} + crop.Height > pictureHeight) {
    return CropError::OutsidePicture;
  }
  return CropError::None;
}

platform::Picture CropPicture(const platform::Picture& source, const CropRect& crop) {
  if (CheckCrop(crop, source.width(), source.height()) != CropError::None) {
    throw std::invalid_argument("the crop rectangle does not lie inside the picture");
  }
  platform::Picture result(crop.Width, crop.Height, source.depth());
  result.colorTable() = source.colorTable();
  const std::size_t bytesPerPixel = static_cast<std::size_t>(source.bytesPerPixel());
  const std::size_t rowBytes = static_cast<std::size_t>(crop.Width) * bytesPerPixel;
  for (int y = 0; y < crop.Height; ++y) {
    std::memcpy(result.row(y), source.row(crop.Y + y) + static_cast<std::size_t>(crop.X) * bytesPerPixel, rowBytes);
  }
  return result;
}

std::optional<Proportion> ProportionOf(CropProportion proportion) {
  switch (proportion) {
    case CropProportion::Free: return std::nullopt;
    case CropProportion::Square: return Proportion{1, 1};
    case CropProportion::Portrait4x5: return Proportion{4, 5};
    case CropProportion::Wide16x9: return Proportion{16, 9};
    case CropProportion::Tall9x16: return Proportion{9, 16};
  }
  return std::nullopt;
}

namespace {

// The start of a span of `size` centred on `centre`, moved to lie within [low, low + room).
int PlaceSpan(double centre, int size, int low, int room) {
  const std::int64_t start = platform::RoundHalfEven(centre - size / 2.0);
  return static_cast<int>(std::clamp<std::int64_t>(start, low, std::int64_t{low} + room - size));
}

}  // namespace

CropRect FitProportion(CropProportion proportion, const CropRect& bounds, double centreX, double centreY) {
  const std::optional<Proportion> shape = ProportionOf(proportion);
  if (!shape) return bounds;
  // Compare bounds.Width / bounds.Height with shape's proportion without dividing.
  const std::int64_t wide = std::int64_t{bounds.Width} * shape->Height;
  const std::int64_t tall = std::int64_t{bounds.Height} * shape->Width;
  int width = bounds.Width;
  int height = bounds.Height;
  // The rounded side never passes the bounds: it rounds a value at most the bounds' side,
  // and that side is a whole number.
  if (wide >= tall) {
    width = static_cast<int>(platform::RoundHalfEven(static_cast<double>(tall) / shape->Height));
  } else {
    height = static_cast<int>(platform::RoundHalfEven(static_cast<double>(wide) / shape->Width));
  }
  // A thin bounds' other side may round to 0; bounds' sides are at least kMinCropSide.
  width = std::clamp(width, kMinCropSide, bounds.Width);
  height = std::clamp(height, kMinCropSide, bounds.Height);
  return CropRect{PlaceSpan(centreX, width, bounds.X, bounds.Width), PlaceSpan(centreY, height, bounds.Y, bounds.Height),
                  width, height};
}

}  // namespace output
