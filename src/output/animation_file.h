// The animated WebP, APNG or AVIF file of one generation, beside the GIF's document: frames
// handed over in order as they are made, with the same delay setting (in milliseconds) and the
// same Cycle choice as the GIF's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/animation_fit.h"
#include "output/animation_writer.h"
#include "output/frame_list.h"
#include "output/generation.h"
#include "platform/picture.h"

namespace output {

// Why an output size cannot be an animation of `format` (empty when it can).
std::string AnimationSizeProblem(AnimationFormat format, std::int64_t width, std::int64_t height);

// The milliseconds every frame is shown for the delay field's text: seconds x 1000, rounded,
// at most the longest delay every format stores (a text that is not a number: 100).
int AnimationDelayMs(const std::string& delayText);

// Without a size limit each frame goes to the format's writer at once, so the file grows as
// the run goes (under a temporary name, renamed into place at the end); with one, the frames
// are held until the run ends and the best quality whose file fits is written.
class AnimationFile {
 public:
  // settings.Format is one of the animated formats beside the GIF.
  explicit AnimationFile(const GenerationSettings& settings);
  ~AnimationFile();
  AnimationFile(const AnimationFile&) = delete;
  AnimationFile& operator=(const AnimationFile&) = delete;

  // The reduction every frame of an animated PNG with a palette goes through (workers may make
  // it ahead); none for every other choice.
  const std::optional<FrameReduction>& Reduction() const { return reduction_; }
  // Adds the next frame, reducing it first when it should be and is not. The first frame
  // starts the file at `path`; mayReplace as AnimationWriter::Begin takes it. Throws
  // AnimationError (or bad_alloc); a failure of the file itself (Broken()) ends it, and
  // nothing more can be added.
  void Add(const platform::Picture& picture, const std::string& path, bool mayReplace);
  bool Broken() const { return broken_; }
  int Frames() const { return frames_; }
  int DelayMs() const { return delayMs_; }
  const AnimationOptions& Options() const { return options_; }

  struct Outcome {
    bool written = false;      // the file is in place
    std::uint64_t bytes = 0;   // its size
    bool stopped = false;      // the size search was stopped: nothing was written
    bool fits = true;          // with a size limit: whether any quality fits
    AnimationFit fit;          // with a size limit: what the search found (without the file)
  };
  // Completes the file and puts it in place (at least one frame was added). With a size limit
  // stop is asked before every encoding of the search. Throws AnimationError; the file is then
  // not in place.
  Outcome Finish(const std::function<bool(int done)>& stop);
  // Drops whatever was written; nothing is left behind. Safe at any time.
  void Abort();

 private:
  AnimationOptions options_;
  std::optional<FrameReduction> reduction_;
  std::uint16_t plays_ = 0;
  int delayMs_ = 100;
  std::uint64_t maxBytes_ = 0;
  std::unique_ptr<AnimationWriter> writer_;
  std::vector<platform::Picture> held_;  // with a size limit
  std::string path_;
  bool mayReplace_ = false;
  bool broken_ = false;
  int frames_ = 0;
};

}  // namespace output
