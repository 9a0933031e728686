// Shrinking an animated GIF document before it is written: unchanged pixels become
// transparent, transparent borders are cut away, frames that show nothing are dropped and
// colour maps are sorted and compacted.
#pragma once

#include <cstdint>

#include "gif/gif_image.h"

namespace gif {

// The option bits of OptimizeFrames.
enum OptimizeOption : std::uint8_t {
  TrimBorders = 0x01,       // crop transparent frames to their visible pixels; drop frames left empty
  MaskUnchanged = 0x02,     // pixels equal to the previous frame become transparent
  CleanUp = 0x04,           // drop unused transparency, extensions that serve nothing, empty frames
  CompactColorMaps = 0x08,  // sort colour maps by use and drop colours no pixel uses
  Requantize = 0x10,        // accepted and ignored
};

// A set of OptimizeOption bits.
using OptimizeOptions = std::uint8_t;

// The two sets the program uses: "Best Quality (slowest)" with the "General" layout keeps
// its per-frame octree maps (no compaction); every other animated GIF uses all five options
// and then gets a global colour table.
inline constexpr OptimizeOptions kOptimizeBestQuality = TrimBorders | MaskUnchanged | CleanUp | Requantize;  // 23
inline constexpr OptimizeOptions kOptimizeAll =
    TrimBorders | MaskUnchanged | CleanUp | CompactColorMaps | Requantize;  // 31
static_assert(kOptimizeBestQuality == 23 && kOptimizeAll == 31, "the two option sets the program uses");

// Runs the chosen steps in their fixed order (compact maps, drop unused transparency, mask
// unchanged pixels from the last frame back, crop and drop transparent frames, remove what
// serves nothing) and sends "Optimizing..." notices (the ending one also on failure). The
// composited animation is unchanged wherever a frame is kept; a dropped frame's delay goes
// to the frame before it, so the animation lasts as long as before. The looping extension
// of frame 0 and non-zero delays stay, also when one frame is left. A document without
// frames is left alone. The Requantize option does nothing: frames keep the colours they
// were reduced to.
void OptimizeFrames(TGIFImage& image, OptimizeOptions options);

// The single steps, for tests and for callers that want one of them alone.

// Switches transparency off on every transparent frame none of whose pixels holds its
// transparent index.
void DropUnusedTransparency(TGIFImage& image);

// Turns the pixels of frame `index` (>= 1) that show the same colour as frame index - 1
// into transparent pixels, adding a transparent colour (and a graphic control extension)
// when the frame had none. Returns the number of pixels changed; 0 also when the frame has
// no room for a transparent colour or the frames do not overlap.
int MaskUnchangedPixels(TGIFImage& image, int index);

// Cuts a transparent frame down to the smallest rectangle holding all its non-transparent
// pixels, moving its left and top accordingly; a frame with none is cleared (extensions,
// colour map and pixels) and becomes empty. Non-transparent or empty frames are left alone.
void CropTransparentFrame(TGIFSubImage& frame);

// The delay of a graphic control extension after a dropped frame's delay is added to it:
// the 16-bit field saturates at 65535 hundredths instead of wrapping round to a shorter pause.
std::uint16_t AddDelays(std::uint16_t delay, std::uint16_t added);

}  // namespace gif
