// Animated WebP through libwebp's animation encoder (WebPAnimEncoder).
#pragma once

#include <cstdint>
#include <memory>

#include "output/animation_writer.h"

namespace output {

struct WebPEncoderState;

// Lossy, lossless or mixed frames at the options' quality and method; frame times in
// milliseconds (a delay of 0 is stored as 1, the shortest WebP can say), the play count in
// the ANIM chunk. libwebp keeps only changed rectangles and merges a frame that repeats the
// one before into its duration.
class WebPWriter final : public AnimationWriter {
 public:
  explicit WebPWriter(const AnimationOptions& options);
  ~WebPWriter() override;

 private:
  void Started() override;
  void Encode(const platform::Picture& frame, int delayMs) override;
  void Complete() override;
  void Dropped() override;

  std::unique_ptr<WebPEncoderState> state_;
};

}  // namespace output
