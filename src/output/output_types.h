// The choices the output files are made with, shared by every part of the conversion engine
// (naming, resizing, still writers, generation); the lists that offer them: choices.h.
#pragma once

#include <cstdint>
#include <string>

namespace output {

// The output formats; a format's number is its place in the output window's list ComboBox1
// (and what Setup.ini keeps), so new formats are appended. Their rows: choices.h.
enum class OutputFormat {
  AnimatedGif = 0, StillGif, Jpeg, Bmp, Tga, Tif, Pcx, Png, Ico,
  AnimatedWebP, AnimatedPng, AnimatedAvif  // written by the animation writers (animation_writer.h)
};

// The colour reductions of an animated GIF, in the order of the list ComboBox2.
enum class GifQuality {
  BestQuality = 0,  // one octree palette over all frames
  Windows256,       // the halftone palette
  Netscape216,      // the web-safe palette
  GrayScale,        // 256 greys
  Windows20,        // the 20 stock colours
  Windows4Gray,     // 4 greys
  Monochrome,       // black and white
  HighFidelity      // a palette per frame, light dither, only changed pixels
};

// How often an animated GIF plays, in the order of CycleTimes.
enum class CycleItem { AlwaysCycling = 0, FiveTimes, TwoTimes, OneTime };

// The resampling filters, in the order of the main window's interpolation list.
enum class ResizeFilter { Smooth = 0, Sharpen = 1, Sawtooth = 2 };

// The LoopCount a CycleTimes item selects: 0 (endless), 4, 1, and 0 for "1 Times" (which writes no loop extension).
std::uint16_t LoopCountForCycle(CycleItem item);

// A picture size as the program's messages write it: "640 x 480".
std::string SizeText(std::int64_t width, std::int64_t height);

}  // namespace output
