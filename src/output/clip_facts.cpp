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
  // The frames the clip holds, at its exact rate: a 30000/1001 clip of 10.01 s has 300, where
  // the whole-number rate would count 290.
  facts.frameCount = RoundHalfEven(facts.exactFrameRate * (static_cast<double>(duration) / 1'000'000.0));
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
  // Hours are not taken within a day: a clip of 25 hours shows 25, not 1.
  const std::uint64_t magnitude = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  char text[48];
  std::snprintf(text, sizeof text, "%s%02llu:%02d:%02d:%03d", ms < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 3'600'000), static_cast<int>(magnitude / 60'000 % 60),
                static_cast<int>(magnitude / 1000 % 60), static_cast<int>(magnitude % 1000));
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

std::string FormatFrameRate(double rate) {
  std::string text = FormatRatio(rate);
  if (text.front() == '.') text.insert(text.begin(), '0');
  return text;
}

std::vector<std::string> ProbeLines(const ClipFacts& facts) {
  std::vector<std::string> lines = {
      "Duration: " + FormatLongTime(facts.duration),
      "Total frames: " + std::to_string(facts.frameCount),
      "Size: " + std::to_string(facts.width) + " x " + std::to_string(facts.height),
      "Aspect: " + FormatRatio(static_cast<double>(facts.width) / static_cast<double>(facts.height)) + " : 1",
      "Frame Rate: " + FormatFrameRate(facts.exactFrameRate) + " FPS",
  };
  if (facts.dynamicRange != video::DynamicRange::Standard) {
    lines.push_back("Dynamic Range: " + DynamicRangeText(facts.dynamicRange));
  }
  return lines;
}

namespace {

constexpr int kLargestSide = 10000;  // the size fields' largest value

// The side that keeps the proportion clipOther / clipGiven for a given side, rounded once.
std::int64_t ProportionalSide(std::int64_t given, int clipGiven, int clipOther) {
  if (clipGiven <= 0 || clipOther <= 0) return clipOther;
  return RoundHalfEven(static_cast<double>(given) * clipOther / clipGiven);
}

int ClampedSide(std::int64_t side) { return static_cast<int>(std::clamp<std::int64_t>(side, 0, INT32_MAX)); }

}  // namespace

OutputSize ConstrainedSize(int clipWidth, int clipHeight, std::optional<int> width, std::optional<int> height) {
  if (width && height) return {*width, *height};
  if (width) return {*width, ClampedSide(ProportionalSide(*width, clipWidth, clipHeight))};
  if (height) return {ClampedSide(ProportionalSide(*height, clipHeight, clipWidth)), *height};
  // The clip's own size, within the limit: its longer side at the limit, the other in proportion.
  if (clipWidth <= kLargestSide && clipHeight <= kLargestSide) return {std::max(clipWidth, 0), std::max(clipHeight, 0)};
  if (clipWidth >= clipHeight) {
    return {kLargestSide, static_cast<int>(std::clamp<std::int64_t>(ProportionalSide(kLargestSide, clipWidth, clipHeight), 1, kLargestSide))};
  }
  return {static_cast<int>(std::clamp<std::int64_t>(ProportionalSide(kLargestSide, clipHeight, clipWidth), 1, kLargestSide)), kLargestSide};
}

SideRange ProportionalSideRange(int clipWidth, int clipHeight, bool width) {
  const int clipGiven = width ? clipWidth : clipHeight;
  const int clipOther = width ? clipHeight : clipWidth;
  SideRange range{kLargestSide + 1, 0};
  // The other side grows with the given one, so the values that fit are one run.
  for (int side = 1; side <= kLargestSide; ++side) {
    const std::int64_t other = ProportionalSide(side, clipGiven, clipOther);
    if (other < 1 || other > kLargestSide) continue;
    range.smallest = std::min(range.smallest, side);
    range.largest = side;
  }
  return range;
}

}  // namespace output
