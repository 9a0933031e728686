// A frame source for tests: a clip of `count` frames at `fps` whose frame k is one flat
// colour that encodes k, so a test can tell from any picture which frame it came from.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "output/frame_list.h"
#include "output/frame_source.h"

namespace output::testing {

// A list of `count` entries, every one included, none holding a kept picture.
inline FrameList AllIncluded(int count) {
  FrameList frames(static_cast<std::size_t>(count));
  for (FrameEntry& entry : frames) entry.Included = true;
  return frames;
}

inline platform::Rgb FrameColour(int k) {
  return {static_cast<std::uint8_t>((k * 37) % 256), static_cast<std::uint8_t>((k * 11) % 256 ), static_cast<std::uint8_t>(k / 256 * 40 + 20)};
}

// The frame a picture of one flat colour shows, from its centre; -1 when none below limit matches.
inline int FrameOf(const platform::Picture& picture, int limit) {
  const platform::Rgb c = picture.pixel(picture.width() / 2, picture.height() / 2);
  for (int k = 0; k < limit; ++k)
    if (FrameColour(k) == c) return k;
  return -1;
}

class FakeFrameSource : public FrameSource {
 public:
  FakeFrameSource(int fps, int count, int width = 16, int height = 12)
      : fps_(fps), count_(count), width_(width), height_(height) {}

  bool Seek(platform::Microseconds time) override {
    ++seeks;
    lastSeek = time;
    position_ = time <= 0 ? 0 : static_cast<int>(time * fps_ / 1'000'000);
    endOfStream_ = false;
    held_ = -1;
    return true;
  }
  bool DecodeNextFrame() override {
    ++decodes;
    if (endOfStream_ || position_ >= count_) {
      endOfStream_ = true;
      return false;
    }
    held_ = position_++;
    return true;
  }
  bool EndOfStream() const override { return endOfStream_; }
  bool CopyFrameTo(platform::Picture& picture) override {
    ++copies;
    if (held_ < 0) return false;
    picture = platform::Picture(width_, height_, 32);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) picture.setPixel(x, y, FrameColour(held_));
    return true;
  }

  int seeks = 0;
  int decodes = 0;
  int copies = 0;
  platform::Microseconds lastSeek = -1;

 private:
  int fps_;
  int count_;
  int width_;
  int height_;
  int position_ = 0;
  int held_ = -1;
  bool endOfStream_ = false;
};

}  // namespace output::testing

namespace output::testing {

// A source whose pictures carry their times: picture k is shown at times[k] and has
// FrameColour(k); Seek goes, as the video decoder does, to the first key frame at or after
// the time asked for, SeekAtOrBefore to the last at or before it (every keyEvery-th picture
// is one; 0: only the first).
class TimedFrameSource : public FrameSource {
 public:
  TimedFrameSource(std::vector<platform::Microseconds> times, int keyEvery)
      : times_(std::move(times)), keyEvery_(keyEvery) {}

  bool Seek(platform::Microseconds time) override {
    ++seeks;
    const int count = static_cast<int>(times_.size());
    position_ = 0;
    if (time > 0) {
      position_ = count;
      for (int k = 0; k < count; ++k)
        if (IsKey(k) && times_[static_cast<std::size_t>(k)] >= time) {
          position_ = k;
          break;
        }
    }
    held_ = -1;
    endOfStream_ = false;
    return true;
  }
  // The last key frame at or before the time, as the decoder finds it in an indexed file.
  bool SeekAtOrBefore(platform::Microseconds time) override {
    ++seeks;
    position_ = 0;
    for (int k = 0; k < static_cast<int>(times_.size()); ++k)
      if (IsKey(k) && times_[static_cast<std::size_t>(k)] <= time) position_ = k;
    held_ = -1;
    endOfStream_ = false;
    return true;
  }
  bool DecodeNextFrame() override {
    ++decodes;
    if (position_ >= static_cast<int>(times_.size())) {
      endOfStream_ = true;
      held_ = -1;
      return false;
    }
    held_ = position_++;
    return true;
  }
  bool EndOfStream() const override { return endOfStream_; }
  bool CopyFrameTo(platform::Picture& picture) override {
    if (held_ < 0) return false;
    picture = platform::Picture(16, 12, 32);
    picture.fill(0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) picture.setPixel(x, y, FrameColour(held_));
    return true;
  }
  platform::Microseconds FrameTime() const override {
    return held_ < 0 ? platform::NoTimestamp : times_[static_cast<std::size_t>(held_)];
  }

  int seeks = 0;
  int decodes = 0;

 private:
  bool IsKey(int k) const { return keyEvery_ > 0 ? k % keyEvery_ == 0 : k == 0; }

  std::vector<platform::Microseconds> times_;
  int keyEvery_;
  int position_ = 0;
  int held_ = -1;
  bool endOfStream_ = false;
};

}  // namespace output::testing
