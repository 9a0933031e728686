// One octree palette over every frame of an animation, and each frame mapped onto it without
// dithering: the same pictures as reducing the frames stacked into one tall strip
// (palette::ReducePicture with ReduceOptimized, DitherNone, 8 bits), without ever holding that strip,
// so its size is bounded by memory rather than by the largest picture, and with the mapping
// spread over threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "palette/color_quantizer.h"
#include "platform/picture.h"

namespace output {

class StripPalette {
 public:
  // Frames of width x height, 24 or 32 bits.
  StripPalette(int width, int height);
  ~StripPalette();
  StripPalette(const StripPalette&) = delete;
  StripPalette& operator=(const StripPalette&) = delete;

  // Adds the next frame to the palette, rows top to bottom. The frame must stay alive and
  // unchanged until Map has run.
  void Add(const platform::Picture& frame);
  int Frames() const { return static_cast<int>(frames_.size()); }

  // The palette of every frame added (256 entries, unused ones black) and each frame as an
  // 8-bit picture on it, in order. threads as for FramePipeline; letEventsRun is called while
  // the calling thread waits.
  std::vector<platform::Picture> Map(int threads, const std::function<void()>& letEventsRun);

 private:
  int width_;
  int height_;
  std::unique_ptr<palette::TColorQuantizer> quantizer_;
  std::vector<const platform::Picture*> frames_;
};

// Bytes the frames of one palette may take together by default: half of the machine's memory
// (measured when asked), or 2^28 24-bit pixels' worth when that cannot be read.
std::int64_t DefaultStripBudgetBytes();

// The machine's physical memory in bytes, 0 when it cannot be read.
std::int64_t PhysicalMemoryBytes();

}  // namespace output
