// The fixed palettes of the colour reduction modes.
#pragma once

#include <vector>

#include "platform/picture.h"

namespace gif {

// The 20 static colours of the Windows default palette, in the platform's order: the
// first ten, then the last ten.
const std::vector<platform::Rgb>& System20Palette();
// The 256-entry halftone palette: the 20 static colours plus a 6 x 6 x 6 cube of the
// levels 0, 51, ..., 255 and grey shades, without duplicates: the first ten static
// colours, the 208 cube colours that are not static colours (r slowest, b fastest), 28
// greys between the cube's greys, then the last ten static colours.
const std::vector<platform::Rgb>& Halftone256Palette();
// Black, 128 grey, 192 grey, white.
const std::vector<platform::Rgb>& Gray4Palette();
// Black, white.
const std::vector<platform::Rgb>& BlackWhitePalette();
// Entry i is (i, i, i).
const std::vector<platform::Rgb>& Gray256Palette();
// Entry 36r + 6g + b is (51r, 51g, 51b), r, g, b in 0..5.
const std::vector<platform::Rgb>& WebSafe216Palette();

}  // namespace gif
