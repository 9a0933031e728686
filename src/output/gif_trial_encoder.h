// The GIF side of the size search: trials over the High Fidelity quality ladder.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include "gif/hifi_encoder.h"
#include "output/trial_encoder.h"

namespace output {

// Level n is step n of gif::HifiQualityLadder(best): from its best pictures down through
// leaving small changes alone and lossy LZW matching, less dither, then fewer colours. Each
// run is encoded as the file would be (real-time delays, looping), and the palettes of a
// size, rate and colour count are planned once per sample and shared by the levels that
// share them.
class GifTrialEncoder : public PictureTrialEncoder {
 public:
  explicit GifTrialEncoder(const gif::HifiSettings& best = {}, ResizeFilter filter = ResizeFilter::Smooth);
  AnimatedFormat Format() const override { return AnimatedFormat::Gif; }
  int Levels() const override { return static_cast<int>(ladder_.size()); }
  // The step's words: "256 colours, dither 20%, change threshold 150, lossy 200 + 400% of the palette error".
  std::string DescribeLevel(int level) const override;
  void StartSample(const FitSample& sample) override;
  // The settings of a level, for the full encode. Throws std::out_of_range outside the ladder.
  const gif::HifiSettings& Settings(int level) const { return ladder_.at(static_cast<std::size_t>(level)); }

 protected:
  RunEncoding EncodeRun(const FitCandidate& candidate, const std::vector<platform::Picture>& pictures,
                        std::size_t run) override;

 private:
  std::vector<gif::HifiSettings> ladder_;
  // Palettes by width, height, rate, run and colour count.
  std::map<std::tuple<int, int, double, std::size_t, int>, gif::HifiPalettes> palettes_;
};

}  // namespace output
