// The fixed palettes of the colour reduction modes.
#pragma once

#include <vector>

#include "platform/picture.h"

namespace palette {

// The 20 static colours of the Windows default palette, in the platform's order: the
// first ten, then the last ten.
const std::vector<platform::Rgb>& System20Palette();
// The 256-entry halftone palette of a true-colour screen: an 8 x 8 x 4 (red, green, blue)
// cube whose first and last ten entries are the 20 static colours.
const std::vector<platform::Rgb>& Halftone256Palette();
// Black, 128 grey, 192 grey, white.
const std::vector<platform::Rgb>& Gray4Palette();
// Black, white.
const std::vector<platform::Rgb>& BlackWhitePalette();
// Entry i is (i, i, i).
const std::vector<platform::Rgb>& Gray256Palette();
// Entry 36r + 6g + b is (51r, 51g, 51b), r, g, b in 0..5.
const std::vector<platform::Rgb>& WebSafe216Palette();

}  // namespace palette
