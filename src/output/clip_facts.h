// The facts of a loaded clip, derived and worded as the main window derives and shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/timing.h"
#include "video/presentation.h"

namespace video {
struct TFileStreamInfo;
struct TVideoStreamInfo;
}  // namespace video

namespace output {

struct ClipFacts {
  platform::Microseconds duration = 0;  // ClipDuration: the container's duration
  int width = 0;                        // ClipWidth: the shown pictures' (-1 without a video stream)
  int height = 0;                       // ClipHeight
  std::int64_t frameRate = 1;           // whole frames per second, at least 1
  double exactFrameRate = 1;            // the stream's rate fraction (30000/1001 stays 29.97...), as shown
  std::int64_t frameCount = 0;          // ClipFrameCount: round(exactFrameRate x seconds)
  platform::Microseconds frameStep = 0; // FrameStep
  // How the stored pictures become the shown ones (the decoder does it; these only tell).
  int storedWidth = 0;
  int storedHeight = 0;
  int rotation = 0;  // clockwise degrees
  bool mirrored = false;
  bool interlaced = false;
  video::DynamicRange dynamicRange = video::DynamicRange::Standard;
};

// The clip values a load derives from the container duration, the stream's size and its
// frame-rate fraction; nullopt where the load fails with the not-recognised message
// (a zero rate denominator, a zero height, a frame count of 0 or less).
std::optional<ClipFacts> DeriveClipFacts(platform::Microseconds duration, int width, int height, int rateNumerator,
                                         int rateDenominator);
// The same from the decoder's facts: the container's duration, the size the pictures are shown
// at (square pixels, turned) and how they are stored.
std::optional<ClipFacts> DeriveClipFacts(const video::TFileStreamInfo& file, const video::TVideoStreamInfo& stream);

// "HDR (PQ)", "HDR (HLG)", or "SDR".
std::string DynamicRangeText(video::DynamicRange range);
// The "Size" fact: "W x H", and for HDR ", HDR (PQ)" or ", HDR (HLG)" after it.
std::string SizeFact(const ClipFacts& facts);

// "hh:mm:ss:zzz": rounded to whole milliseconds; the hours grow past 24 (and past two digits).
std::string FormatLongTime(platform::Microseconds time);

// The "#.##" pattern: at most two decimals, no trailing zeros, no point for whole values,
// no zero before the point below 1 (1.7777 -> "1.78", 2 -> "2", 0.75 -> ".75").
std::string FormatRatio(double value);

// A frame rate as shown: at most two decimals, no trailing zeros (30000/1001 -> "29.97",
// 25 -> "25", 0.5 -> "0.5").
std::string FormatFrameRate(double rate);

// The information lines of `probe`: Duration, Total frames, Size, Aspect, Frame Rate (the
// shown size and its proportion), and Dynamic Range for HDR clips.
std::vector<std::string> ProbeLines(const ClipFacts& facts);

// The output size for the size options: by default the clip's own size, made smaller with its
// proportion kept when a side is past the fields' 10000; one side given is kept exactly and
// the other follows the clip's proportion, rounded once with halves to even (it may be 0 or
// past 10000: ConversionPlan::SetSize refuses those); both given are taken as they are.
struct OutputSize {
  int width = 0;
  int height = 0;
};
OutputSize ConstrainedSize(int clipWidth, int clipHeight, std::optional<int> width, std::optional<int> height);

// The values a width (width true) or height given alone may take, 1..10000, for the side that
// keeps the clip's proportion to stay within 1..10000 too; smallest > largest when none can.
struct SideRange {
  int smallest = 0;
  int largest = 0;
};
SideRange ProportionalSideRange(int clipWidth, int clipHeight, bool width);

}  // namespace output
