// The strip of frames collected from the chosen stretch of a video.
#pragma once

#include <vector>

#include "platform/picture.h"

namespace output {

// One kept frame of the stretch: its thumbnail for the strip, and whether it goes into the output.
struct FrameEntry {
  platform::Picture Thumbnail;
  bool Included = false;
};

// Ordered as the frames were decoded.
using FrameList = std::vector<FrameEntry>;

}  // namespace output
