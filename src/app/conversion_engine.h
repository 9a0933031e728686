// The conversion engine as the windows drive it: the one place that names the engine's entry
// points, so the windows stay the same whatever object the engine offers them.
#pragma once

#include <atomic>

#include "output/extraction.h"
#include "output/generation.h"

namespace app {

// Collects the thumbnails of the stretch into `frames` (ExtractCancel polled after every frame).
inline output::ExtractionResult ExtractStretch(output::FrameSource& source, const output::ExtractionSettings& settings,
                                               output::FrameList& frames, output::ExtractionCallbacks& callbacks,
                                               std::atomic<bool>& extractCancel) {
  return output::ExtractFrames(source, settings, frames, callbacks, extractCancel);
}

// Writes the included frames of `frames` (their flags as they are when the run starts).
inline output::GenerationResult GenerateOutput(output::FrameSource& source, const output::FrameList& frames,
                                               const output::GenerationSettings& settings,
                                               output::GenerationCallbacks& callbacks, output::GenerationState& state) {
  return output::Generate(source, frames, settings, callbacks, state);
}

}  // namespace app
