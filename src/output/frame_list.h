// The strip of frames collected from the chosen stretch of a video.
#pragma once

#include <cstdint>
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

// Height of the output window's strip, and so of every thumbnail.
inline constexpr int kDefaultStripHeight = 75;
// Width of every thumbnail; the frame itself takes 95 of it, the rest is a black margin.
inline constexpr int kThumbnailWidth = 100;

// Counters describing which part of FrameList is included, set by every extraction.
struct StripCounters {
  std::int64_t LeadingExcluded = 0;  // excluded entries at the front = index of the first included
  std::int64_t LastIncluded = -1;    // index of the last included entry
  std::int64_t LastIndex = -1;       // FrameList count - 1
  std::int32_t IncludedCount = 0;    // entries with Included true
};

// Number of entries with Included true.
std::int32_t CountIncluded(const FrameList& frames);

}  // namespace output
