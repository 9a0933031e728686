// One octree palette over every frame of an animation, and each frame mapped onto it without
// dithering: the same pictures as reducing the frames stacked into one tall strip
// (palette::ReducePicture with ReduceOptimized, DitherNone, 8 bits), without ever holding that strip
// or even the frames: all that is gathered while they come is bounded (the octree and one
// colour per 15-bit bucket), so a run of any length fits in the same memory. Each frame is then
// mapped on its own, from its pixels or from its two-byte bucket codes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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

  // Adds the next frame, rows top to bottom: its colours to the palette, and for each colour
  // bucket the first colour the strip's serpentine walk meets in it. The frame is not kept.
  void Add(const platform::Picture& frame);
  int Frames() const { return frames_; }

  // Settles the palette of every frame added (256 entries, unused ones black) and the entry
  // of every bucket. Frames are added before, mapped after.
  void Settle();
  const std::vector<platform::Rgb>& Palette() const { return palette_; }

  // A frame as added, as an 8-bit picture on the settled palette. May be called from several
  // threads at once.
  platform::Picture Map(const platform::Picture& frame) const;
  // The frame's bucket codes, one 15-bit code a pixel, rows top to bottom: all that Map needs
  // of it, in two bytes a pixel. out holds width x height codes.
  void Buckets(const platform::Picture& frame, std::uint16_t* out) const;
  // The picture Map gives for the frame whose codes these are.
  platform::Picture MapBuckets(const std::uint16_t* codes) const;

 private:
  void CheckFrame(const platform::Picture& frame) const;

  int width_;
  int height_;
  int frames_ = 0;
  std::unique_ptr<palette::TColorQuantizer> quantizer_;
  // Per bucket: the first colour met (0xRRGGBB), or -1; then, once settled, its entry.
  std::vector<std::int32_t> firstColour_;
  std::vector<std::uint8_t> entry_;
  std::vector<platform::Rgb> palette_;
  bool settled_ = false;
};

// Bytes free for this user on the file system that holds folder; -1 when it cannot be read.
std::int64_t FreeSpaceBytes(const std::string& folder);

}  // namespace output
