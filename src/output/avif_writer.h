// Animated AVIF (an AV1 image sequence) through libavif with libaom's encoder.
#pragma once

#include <memory>

#include "output/animation_writer.h"

namespace output {

struct AvifEncoderState;

// 8-bit frames, 4:2:0 or (FullChroma) 4:4:4, full range, tagged BT.709 primaries and matrix
// with the sRGB transfer (the frames are sRGB pictures); timescale 1000 per second, so each
// delay is stored in exact milliseconds (a delay of 0 as 1). libaom, because it is the one AV1
// encoder in Debian's libavif that takes 4:4:4, and with the header times cleared it gives the
// same bytes for the same frames. libavif 0.11 writes no play count: players repeat the
// animation endlessly.
class AvifWriter final : public AnimationWriter {
 public:
  explicit AvifWriter(const AnimationOptions& options);
  ~AvifWriter() override;

 private:
  void Started() override;
  void Encode(const platform::Picture& frame, int delayMs) override;
  void Complete() override;
  void Dropped() override;

  std::unique_ptr<AvifEncoderState> state_;
};

// The AV1 quantizer (0 best to 63 smallest) for a quality of 0 to 100.
int AvifQuantizerFor(int quality);

}  // namespace output
