// The strip of frames collected from the chosen stretch of a video.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/crop.h"
#include "output/output_types.h"
#include "overlay/text_overlay.h"
#include "palette/color_reduction.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace output {

// The text drawn into the output pictures, in drawing order (a clip's subtitles, then the
// captions over them). Shared: the same objects draw every picture of a run.
using Overlays = std::vector<std::shared_ptr<overlay::TextOverlay>>;

// How a decoded frame becomes an output picture, in this order: cut to Crop (none while its
// Width is 0), resized to Width x Height with Filter when its size differs, given Effect, and
// Overlays drawn in at the frame's time. Two looks are equal when they hold the same overlay
// objects.
struct FrameLook {
  int Width = 0;
  int Height = 0;
  ResizeFilter Filter = ResizeFilter::Sharpen;
  std::string Effect;
  CropRect Crop{};
  Overlays Text{};
  friend bool operator==(const FrameLook&, const FrameLook&) = default;
};

// The colour reduction of an animated GIF whose frames are each reduced alone to a fixed
// palette: a kept frame may have gone through it already.
struct FrameReduction {
  palette::ReductionMode Mode = palette::ReductionMode::ReduceHalftone256;
  palette::DitherKind Dither = palette::DitherKind::DitherFloydSteinberg;
  unsigned PaletteBits = palette::kDefaultPaletteBits;
  friend bool operator==(const FrameReduction&, const FrameReduction&) = default;
};

// A frame kept at output size by an extraction, so that generation need not decode it again:
// 24 bits, after resize and effect, before any colour reduction; or, when Reduced is set,
// the 8-bit picture that reduction makes of it (a third of the memory).
struct PreparedFrame {
  FrameLook Look;
  std::optional<FrameReduction> Reduced;
  platform::Picture Picture;
};

// One kept frame of the stretch: its thumbnail for the strip, whether it goes into the output,
// and the output picture when the extraction kept it (shared: copies of a list share it).
struct FrameEntry {
  platform::Picture Thumbnail;
  bool Included = false;
  platform::Microseconds Time{platform::NoTimestamp};  // when the picture is shown in the clip
  std::shared_ptr<const PreparedFrame> Prepared{};
  // Cut out of the middle of the list (dropped as a still frame): excluded, not to be included
  // again by what adds frames at either end.
  bool Cut = false;
  // How many delays the frame shows for: 1, more once it took over the time of the still
  // frames dropped after it.
  int Hold = 1;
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

// True when every included entry holds a prepared frame made with look (and one is
// included), each unreduced or reduced as `reduction` says (null: no reduced one will do).
bool PreparedForAll(const FrameList& frames, const FrameLook& look, const FrameReduction* reduction = nullptr);

// Frees the prepared frames of every entry.
void ReleasePrepared(FrameList& frames);

}  // namespace output
