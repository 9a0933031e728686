// Pictures that tests build their cases from.
#pragma once

#include "platform/picture.h"

namespace testsupport {

// A width x height picture of `depth` bits whose every pixel is `colour`.
inline platform::Picture FlatPicture(int width, int height, int depth, platform::Rgb colour) {
  platform::Picture picture(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, colour);
  return picture;
}

}  // namespace testsupport
