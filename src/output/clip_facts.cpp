#include "output/clip_facts.h"

#include <algorithm>
#include <cstdio>

#include "video/ff_decoder.h"

namespace output {

using platform::Microseconds;
using platform::RoundHalfEven;

std::optional<ClipFacts> DeriveClipFacts(Microseconds duration, int width, int height, int rateNumerator,
                                         int rateDenominator) {
  if (rateDenominator == 0) return std::nullopt;
  // The load divides the width by the height for the proportion; a zero height is a
  // division by zero there, which fails the load like the one of the frame rate.
  if (height == 0) return std::nullopt;
  ClipFacts facts;
  facts.duration = duration;
  facts.width = width;
  facts.height = height;
  // Whole frames per second, truncated: 30000/1001 counts as 29.
  facts.frameRate = rateNumerator / rateDenominator;
  if (facts.frameRate == 0) facts.frameRate = 1;
  // Stepping goes by the exact rate; a rate that is unknown or not positive steps as the
  // whole-number rate does.
  facts.exactFrameRate = rateNumerator > 0 && rateDenominator > 0
                             ? static_cast<double>(rateNumerator) / static_cast<double>(rateDenominator)
                             : static_cast<double>(facts.frameRate);
  facts.frameCount = RoundHalfEven(static_cast<double>(facts.frameRate) * (static_cast<double>(duration) / 1'000'000.0));
  // The frame step divides by the count; a clip without a positive count cannot be worked with.
  if (facts.frameCount <= 0) return std::nullopt;
  facts.frameStep = duration / facts.frameCount;
  return facts;
}

std::optional<ClipFacts> DeriveClipFacts(const video::TFileStreamInfo& file, const video::TVideoStreamInfo& stream) {
  std::optional<ClipFacts> facts =
      DeriveClipFacts(file.Duration, stream.ShownWidth, stream.ShownHeight, stream.FrameRateNum, stream.FrameRateDen);
  if (!facts) return facts;
  facts->storedWidth = stream.Width;
  facts->storedHeight = stream.Height;
  facts->rotation = std::max(stream.Rotation, 0);
  facts->mirrored = stream.Mirrored;
  facts->interlaced = stream.Interlaced;
  facts->dynamicRange = stream.Range;
  return facts;
}

std::string DynamicRangeText(video::DynamicRange range) {
  switch (range) {
    case video::DynamicRange::Pq: return "HDR (PQ)";
    case video::DynamicRange::Hlg: return "HDR (HLG)";
    default: return "SDR";
  }
}

std::string SizeFact(const ClipFacts& facts) {
  std::string text = std::to_string(facts.width) + " x " + std::to_string(facts.height);
  if (facts.dynamicRange != video::DynamicRange::Standard) text += ", " + DynamicRangeText(facts.dynamicRange);
  return text;
}

std::string FormatLongTime(Microseconds time) {
  const std::int64_t ms = RoundHalfEven(static_cast<double>(time) / 1000.0);
  const std::int64_t dayMs = 24LL * 3600 * 1000;
  const std::int64_t inDay = ((ms % dayMs) + dayMs) % dayMs;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d:%03d", static_cast<int>(inDay / 3'600'000),
                static_cast<int>(inDay / 60'000 % 60), static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
  return text;
}

std::string FormatRatio(double value) {
  const std::int64_t hundredths = RoundHalfEven(value * 100.0);
  const bool negative = hundredths < 0;
  const std::int64_t magnitude = negative ? -hundredths : hundredths;
  std::string text = negative ? "-" : "";
  if (magnitude / 100 != 0) text += std::to_string(magnitude / 100);
  const int decimals = static_cast<int>(magnitude % 100);
  if (decimals != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02d", decimals);
    std::string fraction = digits;
    if (fraction.back() == '0') fraction.pop_back();
    text += '.';
    text += fraction;
  }
  if (text.empty() || text == "-") return std::string(1, '0');
  return text;
}

std::vector<std::string> ProbeLines(const ClipFacts& facts) {
  std::vector<std::string> lines = {
      "Duration: " + FormatLongTime(facts.duration),
      "Total frames: " + std::to_string(facts.frameCount),
      "Size: " + std::to_string(facts.width) + " x " + std::to_string(facts.height),
      "Aspect: " + FormatRatio(static_cast<double>(facts.width) / static_cast<double>(facts.height)) + " : 1",
      "Frame Rate: " + std::to_string(facts.frameRate) + " FPS",
  };
  if (facts.dynamicRange != video::DynamicRange::Standard) {
    lines.push_back("Dynamic Range: " + DynamicRangeText(facts.dynamicRange));
  }
  return lines;
}

OutputSize ConstrainedSize(int clipWidth, int clipHeight, std::optional<int> width, std::optional<int> height) {
  auto field = [](std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, 10000)); };
  OutputSize size{field(clipWidth), field(clipHeight)};
  if (width && height) return {field(*width), field(*height)};
  const double ratio = clipHeight != 0 ? static_cast<double>(clipWidth) / clipHeight : 0.0;
  // The two fields write each other, and a write that leaves a field's value as it was
  // raises no change, which ends the exchange; with sane ratios that takes two or three
  // writes, the bound only guards odd ones.
  auto heightFor = [&](int w) { return ratio != 0.0 ? field(RoundHalfEven(w / ratio)) : size.height; };
  auto widthFor = [&](int h) { return field(RoundHalfEven(h * ratio)); };
  bool widthChanged = false;
  bool heightChanged = false;
  if (width && field(*width) != size.width) {
    size.width = field(*width);
    widthChanged = true;
  } else if (!width && height && field(*height) != size.height) {
    size.height = field(*height);
    heightChanged = true;
  }
  for (int writes = 0; writes < 64 && (widthChanged || heightChanged); ++writes) {
    if (widthChanged) {
      const int h = heightFor(size.width);
      widthChanged = false;
      heightChanged = h != size.height;
      size.height = h;
    } else {
      const int w = widthFor(size.height);
      heightChanged = false;
      widthChanged = w != size.width;
      size.width = w;
    }
  }
  return size;
}

}  // namespace output
