// Cropping: the rectangle of the decoded picture that goes on to be resized, its checks, and
// the proportion presets the crop tools offer.
#pragma once

#include <optional>

#include "platform/picture.h"

namespace output {

// A rectangle of a picture in its own pixels: top-left corner (X, Y), Width x Height.
struct CropRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};

// Why a crop rectangle was refused; None when it can be used.
enum class CropError {
  None,
  TooSmall,        // a side below kMinCropSide
  OutsidePicture,  // a corner negative, or the rectangle reaches past the picture's right or bottom
};

// The smallest side a crop may have: the smallest output side the size fields take.
inline constexpr int kMinCropSide = 1;

// Checks crop against a pictureWidth x pictureHeight picture.
CropError CheckCrop(const CropRect& crop, int pictureWidth, int pictureHeight);

// The whole of a width x height picture as a crop rectangle.
inline CropRect WholePicture(int width, int height) { return CropRect{0, 0, width, height}; }

// The part of `source` inside crop, at the source's depth (an 8-bit picture keeps its colour
// table). Throws std::invalid_argument when CheckCrop refuses crop for the source's size.
platform::Picture CropPicture(const platform::Picture& source, const CropRect& crop);

// The proportions the crop tools offer.
enum class CropProportion { Free, Square, Portrait4x5, Wide16x9, Tall9x16 };

// Width and height of a preset's proportion (1:1, 4:5, 16:9, 9:16); nullopt for Free.
struct Proportion {
  int Width = 1;
  int Height = 1;
};
std::optional<Proportion> ProportionOf(CropProportion proportion);

// The largest rectangle of the preset's proportion inside `bounds` (which CheckCrop accepts
// for some picture), centred on (centreX, centreY) as nearly as the bounds allow: it is moved,
// never shrunk, to stay inside them. The side that meets the bounds takes them whole and the
// other is rounded to the nearest pixel (halves to even) without passing them, so 9:16 in
// 1920 x 1080 is 608 x 1080. Free gives `bounds` itself.
CropRect FitProportion(CropProportion proportion, const CropRect& bounds, double centreX, double centreY);

}  // namespace output
