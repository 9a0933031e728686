// "Remove still frames" on a strip: the included frames nearly equal to the last one kept
// before them are cut out, and their time goes to that frame (its Hold grows), so the
// animation keeps its length. The frames are compared as they will be written (crop, size,
// effect and text applied): the pictures the extraction kept when it kept them all, else the
// stretch decoded again as generation decodes it.
#pragma once

#include <atomic>
#include <string>

#include "output/conversion_events.h"
#include "output/frame_list.h"
#include "output/frame_source.h"
#include "output/generation.h"

namespace output {

// The thresholds the setting takes, on PictureDifference's scale.
inline constexpr double kMinStillThreshold = 0;
inline constexpr double kMaxStillThreshold = 100;
bool StillThresholdValid(double threshold);

struct StillFramesResult {
  int Removed = 0;         // entries cut out
  bool Cancelled = false;  // the cancel flag was set: nothing changed
  std::string Error;       // a picture could not be made (the decoder failed): nothing changed
};

// Cuts the still frames out of `frames` (RemoveStillFrames of frame_edits.h over the included
// entries with their Holds, at `threshold`): a dropped entry is excluded and Cut, a kept one
// takes the Hold the edit gave it. The frame list is left as it was when the run is cancelled
// or fails. Progress is reported as the Decoding stage; `cancel` is polled after every picture.
StillFramesResult RemoveStillEntries(FrameSource& source, FrameList& frames, const GenerationSettings& settings,
                                     double threshold, ConversionEvents& events, const std::atomic<bool>& cancel);

}  // namespace output
