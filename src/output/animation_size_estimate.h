// A quick estimate of an animated WebP, APNG or AVIF file's size from a few of its frames, for
// the output window to show (as "about") before anything is generated.
#pragma once

#include <cstdint>
#include <vector>

#include "output/animation_writer.h"
#include "platform/picture.h"

namespace output {

// About how many bytes the animation of totalFrames frames would take with `options`, judged
// from sample: a run of consecutive frames at the output size (any depth, the effect already
// applied), encoded in memory exactly as the file would be. The first frame (a whole picture,
// and the file's fixed parts) is paid once, the others' mean for every later frame. Costs one
// encoding of the sample and one of its first frame: 6 to 10 frames are typical (with AVIF's
// default speed about a second for 480 x 270 frames). 0 for no sample or no frames; throws
// AnimationError like the writer.
std::uint64_t EstimateAnimationSize(const AnimationOptions& options, const std::vector<platform::Picture>& sample,
                                    std::int64_t totalFrames, int delayMs);

}  // namespace output
