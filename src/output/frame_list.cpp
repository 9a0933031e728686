/*
 * Counts, checks and frees the frames collected from the stretch. It reads only each entry's
 * Included flag and its shared prepared frame.
 */
#include "output/frame_list.h"

#include <algorithm>

namespace output {

std::int32_t CountIncluded(const FrameList& frames) {
  return static_cast<std::int32_t>(std::count_if(frames.begin(), frames.end(), [](const FrameEntry& e) { return e.Included; }));
}

bool PreparedForAll(const FrameList& frames, const FrameLook& look, const FrameReduction* reduction) {
  bool any = false;
  for (const FrameEntry& entry : frames) {
    if (!entry.Included) continue;
    if (!entry.Prepared || !(entry.Prepared->Look == look)) return false;
    // An unreduced prepared frame passes whatever the reduction is. A reduced one must match the
    // reduction that is given.
    if (entry.Prepared->Reduced && (reduction == nullptr || !(*entry.Prepared->Reduced == *reduction))) return false;
    any = true;
  }
  // Returns false when no entry is included, even though no entry failed.
  return any;
}

void ReleasePrepared(FrameList& frames) {
  for (FrameEntry& entry : frames) entry.Prepared.reset();
}

}  // namespace output
