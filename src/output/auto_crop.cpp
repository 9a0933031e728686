#include "output/auto_crop.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace output {

namespace {

// Luma on the video scale from blue, green, red (the integer BT.601 form, exact to a step).
inline int VideoLuma(int b, int g, int r) { return 16 + ((66 * r + 129 * g + 25 * b + 128) >> 8); }

// Sums of luma along every row and every column of a picture.
struct LumaSums {
  std::vector<std::int64_t> rows;
  std::vector<std::int64_t> columns;
};

LumaSums SumLuma(const platform::Picture& picture) {
  LumaSums sums{std::vector<std::int64_t>(static_cast<std::size_t>(picture.height()), 0),
                std::vector<std::int64_t>(static_cast<std::size_t>(picture.width()), 0)};
  const int step = picture.bytesPerPixel();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.row(y);
    std::int64_t rowSum = 0;
    for (int x = 0; x < picture.width(); ++x) {
      int luma = 0;
      if (step == 1) {
        const platform::Rgb colour = picture.pixel(x, y);
        luma = VideoLuma(colour.b, colour.g, colour.r);
      } else {
        const std::uint8_t* pixel = row + x * step;
        luma = VideoLuma(pixel[0], pixel[1], pixel[2]);
      }
      rowSum += luma;
      sums.columns[static_cast<std::size_t>(x)] += luma;
    }
    sums.rows[static_cast<std::size_t>(y)] = rowSum;
  }
  return sums;
}

// First and last index whose mean (sum / length, truncated) is above limit; first > last when none.
std::pair<int, int> PictureSpan(const std::vector<std::int64_t>& sums, std::int64_t length, int limit) {
  const auto isPicture = [&](std::int64_t sum) { return sum / length > limit; };
  const auto first = std::find_if(sums.begin(), sums.end(), isPicture);
  if (first == sums.end()) return {1, 0};
  const auto last = std::find_if(sums.rbegin(), sums.rend(), isPicture);
  return {static_cast<int>(first - sums.begin()), static_cast<int>(sums.rend() - last) - 1};
}

// cropdetect's rounding of one side: start moves in to an even pixel, the length shrinks to a
// multiple of round and the start moves on by half the shrinking, in even steps.
std::pair<int, int> RoundSpan(int first, int last, int round) {
  int start = (first + 1) & ~1;
  int length = last - start + 1;
  const int shrink = length % round;
  length -= shrink;
  start += (shrink / 2 + 1) & ~1;
  return {start, length};
}

}  // namespace

bool AutoCropSettingsValid(const AutoCropSettings& settings) {
  return settings.Limit >= 0 && settings.Limit <= 255 && settings.Round >= 2 && settings.Round <= kMaxAutoCropRound &&
         settings.Round % 2 == 0;
}

BlackBarFinder::BlackBarFinder(const AutoCropSettings& settings) : settings_(settings) {
  if (!AutoCropSettingsValid(settings)) throw std::invalid_argument("auto crop settings out of range");
}

void BlackBarFinder::Add(const platform::Picture& picture) {
  if (picture.empty()) throw std::invalid_argument("auto crop was given an empty picture");
  if (width_ == 0) {
    width_ = picture.width();
    height_ = picture.height();
    left_ = width_;
    top_ = height_;
  } else if (picture.width() != width_ || picture.height() != height_) {
    throw std::invalid_argument("auto crop was given pictures of different sizes");
  }
  const LumaSums sums = SumLuma(picture);
  const auto [top, bottom] = PictureSpan(sums.rows, width_, settings_.Limit);
  const auto [left, right] = PictureSpan(sums.columns, height_, settings_.Limit);
  if (top > bottom || left > right) return;  // bar throughout
  left_ = std::min(left_, left);
  top_ = std::min(top_, top);
  right_ = std::max(right_, right);
  bottom_ = std::max(bottom_, bottom);
}

std::optional<CropRect> BlackBarFinder::Crop() const {
  if (width_ == 0 || left_ > right_ || top_ > bottom_) return std::nullopt;
  const auto [x, width] = RoundSpan(left_, right_, settings_.Round);
  const auto [y, height] = RoundSpan(top_, bottom_, settings_.Round);
  const CropRect crop{x, y, width, height};
  if (CheckCrop(crop, width_, height_) != CropError::None) return std::nullopt;
  return crop;
}

std::optional<CropRect> DetectBlackBars(const std::vector<platform::Picture>& pictures,
                                        const AutoCropSettings& settings) {
  BlackBarFinder finder(settings);
  for (const platform::Picture& picture : pictures) finder.Add(picture);
  return finder.Crop();
}

std::vector<platform::Picture> SampleStretch(FrameSource& source, platform::Microseconds start,
                                             platform::Microseconds end, int count) {
  std::vector<platform::Picture> pictures;
  if (count <= 0 || end < start) return pictures;
  for (int i = 0; i < count; ++i) {
    // The middle of part i of count: start + (end - start) * (2i + 1) / (2 count).
    const platform::Microseconds target =
        start + static_cast<platform::Microseconds>(static_cast<double>(end - start) * (2 * i + 1) / (2.0 * count));
    source.SeekAtOrBefore(target);
    bool held = false;
    while (source.DecodeNextFrame()) {
      const platform::Microseconds time = source.FrameTime();
      if (time == platform::NoTimestamp || time >= target) {
        held = true;
        break;
      }
    }
    if (!held) break;  // the source ended before the target, or failed
    platform::Picture picture;
    if (!source.CopyFrameTo(picture)) break;
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace output
