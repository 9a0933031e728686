// A scripted clip in place of the decoder: frame times as given (0 and NoTimestamp
// included), key frames every few frames, an end after the last frame, and a hook that runs
// after each decode so a test can press buttons or keys at a chosen frame.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/preview_source.h"
#include "platform/timing.h"

namespace testqt {

// What the window asked of the source, kept by the test (it outlives the source).
struct SourceLog {
  std::vector<platform::Microseconds> seeks;
  std::vector<std::string> opened;
  std::vector<std::string> libraryFolders;
  int calls = 0;       // every call of any kind
  int decodes = 0;     // successful decodes
  int copies = 0;      // pictures copied out
  int lastCopied = -1; // index of the last picture copied out
  int lastDecoded = -1; // index of the last picture decoded
};

class ScriptedSource : public app::PreviewSource {
 public:
  // A clip of `count` frames at `rate` frames per second whose pictures carry their own times.
  static std::vector<platform::Microseconds> Times(int count, int rate) {
    std::vector<platform::Microseconds> times;
    for (int i = 0; i < count; ++i) times.push_back(platform::Microseconds{i} * 1'000'000 / rate);
    return times;
  }

  ScriptedSource(SourceLog& log, std::vector<platform::Microseconds> times, int rate = 25, int width = 64, int height = 48)
      : log_(log), times_(std::move(times)) {
    file.Duration = static_cast<platform::Microseconds>(times_.size()) * 1'000'000 / rate;
    stream.Width = stream.ShownWidth = width;  // shown as stored
    stream.Height = stream.ShownHeight = height;
    stream.FrameRateNum = rate;
    stream.FrameRateDen = 1;
  }

  // Colour of the picture with index i: every picture differs from its neighbours.
  static platform::Rgb ColourOf(int i) {
    return {static_cast<std::uint8_t>(40 + (i * 37) % 200), static_cast<std::uint8_t>(30 + (i * 11) % 200), 90};
  }

  video::TFileStreamInfo file;
  video::TVideoStreamInfo stream;
  bool librariesLoaded = true;
  bool loadLibrariesResult = true;
  bool openResult = true;
  bool openThrows = false;
  int keyInterval = 10;                 // seeks land on the last key frame at or before the time
  bool landAfter = false;               // ... or, as FFmpeg's decoder does, on the first one at or after it
  std::function<void(int)> onDecode;    // runs after picture i was decoded

  bool LibrariesLoaded() const override {
    ++log_.calls;
    return librariesLoaded;
  }
  bool LoadLibraries(const std::string& folder) override {
    ++log_.calls;
    log_.libraryFolders.push_back(folder);
    librariesLoaded = loadLibrariesResult;
    return loadLibrariesResult;
  }
  bool OpenFile(const std::string& fileName) override {
    ++log_.calls;
    log_.opened.push_back(fileName);
    if (openThrows) throw std::runtime_error("FFmpeg is unusable");
    next_ = 0;
    time_ = platform::NoTimestamp;
    return openResult;
  }
  bool GetFileInfo(video::TFileStreamInfo& info) override {
    ++log_.calls;
    info = file;
    return true;
  }
  bool GetVideoStreamInfo(video::TVideoStreamInfo& info) override {
    ++log_.calls;
    info = stream;
    return true;
  }
  int VideoStreamCount() const override {
    ++log_.calls;
    return 1;
  }
  bool Seek(platform::Microseconds time) override {
    ++log_.calls;
    log_.seeks.push_back(time);
    int landing = 0;
    for (int i = 0; i < static_cast<int>(times_.size()); i += keyInterval) {
      if (times_[i] != platform::NoTimestamp && times_[i] <= time) landing = i;
    }
    if (landAfter) {
      landing = static_cast<int>(times_.size());  // no key frame after the time: the end
      for (int i = 0; i < static_cast<int>(times_.size()); i += keyInterval) {
        if (times_[i] != platform::NoTimestamp && times_[i] >= time) {
          landing = i;
          break;
        }
      }
    }
    next_ = landing;
    return true;
  }
  bool DecodeNextFrame() override {
    ++log_.calls;
    if (next_ >= static_cast<int>(times_.size())) return false;
    held_ = next_++;
    time_ = times_[held_];
    ++log_.decodes;
    log_.lastDecoded = held_;
    if (onDecode) onDecode(held_);
    return true;
  }
  bool EndOfStream() const override {
    ++log_.calls;
    return next_ >= static_cast<int>(times_.size());
  }
  void SetOutputBits(int) override { ++log_.calls; }
  bool CopyFrameTo(platform::Picture& picture) override {
    ++log_.calls;
    if (held_ < 0) return false;
    picture = platform::Picture(stream.ShownWidth, stream.ShownHeight, 32);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, ColourOf(held_));
    }
    ++log_.copies;
    log_.lastCopied = held_;
    return true;
  }
  platform::Microseconds FrameTime() const override {
    ++log_.calls;
    return time_;
  }

 private:
  SourceLog& log_;
  std::vector<platform::Microseconds> times_;
  int next_ = 0;
  int held_ = -1;
  platform::Microseconds time_ = platform::NoTimestamp;
};

}  // namespace testqt
