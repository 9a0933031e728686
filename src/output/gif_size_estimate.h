// A quick estimate of an animated GIF's file size from a few of its frames, for the output
// window to show (as "about") before anything is generated: which frames make the sample, the
// sample's pictures, and the figure.
#pragma once

#include <cstdint>
#include <vector>

#include "output/frame_list.h"
#include "output/frame_source.h"
#include "output/frame_strip.h"
#include "output/generation.h"
#include "platform/picture.h"

namespace output {

// At most this many consecutive included frames make the sample.
inline constexpr std::size_t kSizeSampleFrames = 8;

// The entries of the sample: the first run of consecutive included entries from
// strip.LeadingExcluded on, at most `most` of them.
std::vector<std::size_t> SampleEntries(const FrameList& frames, const StripCounters& strip, std::size_t most);

// The sample's pictures at `look`: the pictures the entries keep when each keeps one of that
// look, else the entries' frames decoded again from `source` by their times and prepared with
// look. The decoding gives up after a bounded number of frames (returning what it has), so a
// window never waits long; nothing when the entries carry no times. May throw when a frame
// cannot be prepared.
std::vector<platform::Picture> SamplePictures(FrameSource& source, const FrameList& frames,
                                              const std::vector<std::size_t>& picks, const FrameLook& look);

// About how many bytes the animated GIF of totalFrames frames would take with the quality
// and dither choice, judged from sample: a run of consecutive frames at the output size
// (24- or 32-bit, the effect already applied), encoded as generation would encode them,
// the per-frame part scaled to the whole count. More sample frames give a closer figure;
// 6 to 10 spread over a few seconds are typical. 0 for no sample or no frames. For High
// Fidelity the figure is that of the best quality (no size limit).
std::uint64_t EstimateAnimatedGifSize(const std::vector<platform::Picture>& sample, std::int64_t totalFrames,
                                      GifQuality quality, bool dither);

}  // namespace output
