#include "output/frame_list.h"

#include <algorithm>

namespace output {

std::int32_t CountIncluded(const FrameList& frames) {
  return static_cast<std::int32_t>(std::count_if(frames.begin(), frames.end(), [](const FrameEntry& e) { return e.Included; }));
}

}  // namespace output
