// Small picture operations the conversion needs: depth change, drawing one picture onto another, resizing.
#pragma once

#include <string>

#include "output/frame_list.h"
#include "output/output_types.h"
#include "platform/picture.h"
#include "platform/timing.h"

namespace output {

// A 24-bit copy of a picture of any depth (8 through its colour table, 32 dropping the fourth byte).
platform::Picture ToDepth24(const platform::Picture& source);

// Draws `source` (24 or 32 bits) onto the 24- or 32-bit `target` with its top-left corner at (x, y), clipped to the target.
void DrawPicture(platform::Picture& target, const platform::Picture& source, int x, int y);

// Fills a 24- or 32-bit picture with one colour.
void FillPicture(platform::Picture& target, platform::Rgb colour);

// Resamples a 24- or 32-bit picture to width x height (24-bit result) with libswscale:
// Smooth = B-spline (bicubic B = 1, C = 0), Sharpen = Lanczos with 3 lobes, Sawtooth =
// nearest pixel. Throws std::runtime_error when the sizes are unusable or libswscale refuses.
platform::Picture ResizePicture(const platform::Picture& source, int width, int height, ResizeFilter filter);

// The output picture of a decoded frame (any depth) shown at `time` in the clip: 24 bits, cut
// to look's crop, resized to look's size with its filter when the sizes differ, given its
// effect, and look's text drawn in. Throws like ResizePicture, and std::invalid_argument when
// the crop does not lie inside the frame.
platform::Picture PrepareFrame(const platform::Picture& decoded, const FrameLook& look,
                               platform::Microseconds time = platform::NoTimestamp);

}  // namespace output
