// What the still writers share in handing pictures to ImageMagick.
#pragma once

#include <Magick++.h>

#include "platform/picture.h"

namespace output {

// Starts ImageMagick, once in the process, before its first use.
void InitializeMagickOnce();

// A Magick++ image of a 24- or 32-bit picture, 8 bits per sample, no alpha (ImageMagick is
// started first when it has not been).
Magick::Image ToMagick(const platform::Picture& picture);

}  // namespace output
