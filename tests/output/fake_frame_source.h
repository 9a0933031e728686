// A frame source for tests: a clip of `count` frames at `fps` whose frame k is one flat
// colour that encodes k, so a test can tell from any picture which frame it came from.
#pragma once

#include <algorithm>

#include "output/frame_source.h"

namespace output::testing {

inline platform::Rgb FrameColour(int k) {
  return {static_cast<std::uint8_t>((k * 37) % 256), static_cast<std::uint8_t>((k * 11) % 256 ), static_cast<std::uint8_t>(k / 256 * 40 + 20)};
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
