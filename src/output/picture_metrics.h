// How close shown pictures are to the pictures they were made from: PSNR over all channels
// and SSIM of the brightness, summed over a run of frames.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/picture.h"

namespace output {

class FidelityTally {
 public:
  // Adds one frame: reference is the unreduced picture, shown what a viewer displays for
  // it (any depth; 8-bit through its colour table). Pictures of different sizes are
  // compared over the area they share.
  void Add(const platform::Picture& reference, const platform::Picture& shown);

  // Adds one frame measured elsewhere (StripFidelity).
  void AddMeasured(long double squaredError, std::uint64_t samples, double ssim);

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

// Frames stacked into one tall picture, measured as FidelityTally::Add measures that picture,
// but given one frame after the other, so that the strip is never held: only the rows its
// current windows span are kept.
class StripFidelity {
 public:
  // The strip of `frames` frames of width x height.
  StripFidelity(int width, int height, int frames);
  // The next frame of the strip: the unreduced picture and what is shown for it.
  void Add(const platform::Picture& reference, const platform::Picture& shown);
  // Adds the whole strip to tally as one frame (nothing when no frame was added).
  void AddTo(FidelityTally& tally) const;

 private:
  int width_;
  std::int64_t stripHeight_;
  int window_ = 0;
  long double error_ = 0;
  std::uint64_t samples_ = 0;
  double sum_ = 0;
  int windows_ = 0;
  std::int64_t rows_ = 0;   // rows added
  std::int64_t next_ = 0;   // first row of the next window
  std::int64_t first_ = 0;  // strip row of lumaA_.front()
  std::deque<std::vector<double>> lumaA_, lumaB_;
  // Working rows of the last frame, kept for the next.
  std::vector<std::uint8_t> rgbA_, rgbB_;
};

}  // namespace output
