// How close shown pictures are to the pictures they were made from: PSNR over all channels
// and SSIM of the brightness, summed over a run of frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace output {

class FidelityTally {
 public:
  // Adds one frame: reference is the unreduced picture, shown what a viewer displays for
  // it (any depth; 8-bit through its colour table). Pictures of different sizes are
  // compared over the area they share.
  void Add(const platform::Picture& reference, const platform::Picture& shown);

  int Frames() const { return frames_; }
  // 10 log10(255^2 / mean squared error) over every channel of every frame; 99 for no error
  // at all, 0 without frames.
  double Psnr() const;
  // Mean structural similarity of the brightness (BT.601 weights) over 8 x 8 windows moved
  // 4 pixels at a time, averaged over the frames; 1 is identical, 0 without frames.
  double Ssim() const;

 private:
  long double squaredError_ = 0;
  std::uint64_t samples_ = 0;
  double ssimSum_ = 0;
  int frames_ = 0;
  // Working rows of the last frame, kept for the next: (r, g, b) bytes and brightness.
  std::vector<std::uint8_t> rgbA_, rgbB_;
  std::vector<double> lumaA_, lumaB_;
};

}  // namespace output
