// The choices the output files are made with, shared by every part of the conversion engine
// (naming, resizing, still writers, generation) and by the front ends that offer them.
#pragma once

#include <cstdint>
#include <string>

namespace output {

// Items of the output window's format list ComboBox1, in order.
enum class OutputFormat { AnimatedGif = 0, StillGif, Jpeg, Bmp, Tga, Tif, Pcx, Png, Ico };
inline constexpr int kOutputFormatCount = 9;

// Items of the GIF quality list ComboBox2, in order.
enum class GifQuality {
  BestQuality = 0,  // "Best Quality (slowest)"
  Windows256,       // "Windows 256 Colors"
  Netscape216,      // "Netscape 216 Colors"
  GrayScale,        // "GrayScale "
  Windows20,        // "Windows 20 Colors"
  Windows4Gray,     // "Windows 4 GrayScale "
  Monochrome,       // "Monochrome B/W"
  HighFidelity      // "High Fidelity": a palette per frame, light dither, only changed pixels
};
inline constexpr int kGifQualityCount = 8;

// Items of CycleTimes, in order.
enum class CycleItem { AlwaysCycling = 0, FiveTimes, TwoTimes, OneTime };
inline constexpr int kCycleItemCount = 4;

// Items of the main window's interpolation list, in order.
enum class ResizeFilter { Smooth = 0, Sharpen = 1, Sawtooth = 2 };
inline constexpr int kResizeFilterCount = 3;

// The LoopCount a CycleTimes item selects: 0 (endless), 4, 1, and 0 for "1 Times" (which writes no loop extension).
std::uint16_t LoopCountForCycle(CycleItem item);

// A picture size as the program's messages write it: "640 x 480".
std::string SizeText(std::int64_t width, std::int64_t height);

}  // namespace output
