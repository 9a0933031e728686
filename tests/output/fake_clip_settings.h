// Generation settings for the fake clips of fake_frame_source.h.
#pragma once

#include <string>

#include "output/generation.h"

namespace output::testing {

// Every picture of 4 s of a 16 x 12 clip at 25 frames per second, kept at its size (point
// sampling), as `format` and `quality`, next to the video dir/clip.mp4.
inline GenerationSettings FakeClipSettings(const std::string& dir, OutputFormat format, GifQuality quality) {
  GenerationSettings s;
  s.VideoPath = dir + "/clip.mp4";
  s.ClipFrameRate = 25;
  s.IPS = 25;
  s.RangeStart = 0;
  s.RangeEnd = 4'000'000;
  s.ClipWidth = 16;
  s.ClipHeight = 12;
  s.PicWidth = 16;
  s.PicHeight = 12;
  s.Filter = ResizeFilter::Sawtooth;
  s.Format = format;
  s.Quality = quality;
  return s;
}

}  // namespace output::testing
