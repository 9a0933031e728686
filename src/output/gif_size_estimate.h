// A quick estimate of an animated GIF's file size from a few of its frames, for the output
// window to show (as "about") before anything is generated.
#pragma once

#include <cstdint>
#include <vector>

#include "output/generation.h"
#include "platform/picture.h"

namespace output {

// About how many bytes the animated GIF of totalFrames frames would take with the quality
// and dither choice, judged from sample: a run of consecutive frames at the output size
// (24- or 32-bit, the effect already applied), encoded as generation would encode them,
// the per-frame part scaled to the whole count. More sample frames give a closer figure;
// 6 to 10 spread over a few seconds are typical. 0 for no sample or no frames. For High
// Fidelity the figure is that of the best quality (no size limit).
std::uint64_t EstimateAnimatedGifSize(const std::vector<platform::Picture>& sample, std::int64_t totalFrames,
                                      GifQuality quality, bool dither);

}  // namespace output
