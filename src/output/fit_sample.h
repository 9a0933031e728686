// The sample the size search tries its candidates on, read from the clip: runs of the
// stretch's pictures at the largest size and highest rate the search may choose.
#pragma once

#include <functional>
#include <string>

#include "output/fit_search.h"
#include "output/frame_source.h"
#include "output/output_types.h"
#include "platform/timing.h"

namespace output {

// What the sample is read from and made like: the stretch [start, end] of a clip of clipRate
// pictures a second, each picture resized with filter and given effect (empty or "None" for
// none), as generation would make it.
struct FitSampleSource {
  platform::Microseconds start = 0;
  platform::Microseconds end = 0;
  double clipRate = 25;
  ResizeFilter filter = ResizeFilter::Smooth;
  std::string effect;
  bool fromStretch = true;  // the reading starts at the stretch (else at the seek target), as the run's own
};

// Reads the pictures SampleRuns picks at the plan's highest rate and largest size from source
// (one pass over the stretch, stepping as generation steps). A run the stretch does not reach
// is left out. cancelled, when given, is asked between pictures; a cancelled reading gives
// what it has. Throws like PrepareFrame when a picture cannot be made.
FitSample CollectFitSample(FrameSource& source, const FitSampleSource& from, const FitPlan& plan,
                           const std::function<bool()>& cancelled = {}, int runs = 3, int runLength = 6);

}  // namespace output
