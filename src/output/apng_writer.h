// Animated PNG: our own chunk writer over zlib, streaming each frame to the file as it comes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "output/animation_writer.h"

namespace output {

// Lossless APNG. The first frame decides the kind of file: an 8-bit frame makes an indexed
// file with that frame's colour table (every later frame must use only those colours), any
// other a 24-bit RGB file. After the first, each frame stores only the rectangle that changed
// (dispose_op NONE); in an indexed file with a spare palette entry, unchanged pixels inside
// that rectangle become transparent and the frame is blended OVER the previous one.
class ApngWriter final : public AnimationWriter {
 public:
  explicit ApngWriter(const AnimationOptions& options);
  ~ApngWriter() override;

 private:
  void Started() override;
  void Encode(const platform::Picture& frame, int delayMs) override;
  void Complete() override;
  void Dropped() override;

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };

  void WriteHeader(const platform::Picture& first);
  // Fills current_ with the frame's samples: three bytes per pixel, or one palette index.
  void TakeSamples(const platform::Picture& frame, int number);
  Rect ChangedRect() const;
  void WriteChunk(const char type[4], const std::uint8_t* data, std::size_t size);
  void WriteFrameControl(const Rect& rect, int delayMs, bool blendOver);
  // Filters and compresses rect of current_ into IDAT (first frame) or fdAT chunks.
  void WriteImageData(const Rect& rect, bool first, bool maskUnchanged);

  bool indexed_ = false;
  std::vector<platform::Rgb> palette_;
  int transparentIndex_ = -1;  // the palette entry unchanged pixels get, or -1 when there is none
  int bytesPerPixel_ = 3;      // samples per pixel in current_ and previous_
  std::vector<std::uint8_t> current_;
  std::vector<std::uint8_t> previous_;
  std::uint32_t sequence_ = 0;
  std::uint64_t animationControlAt_ = 0;  // where acTL's data starts, patched with the frame count
};

// The fraction of a second APNG stores for a delay in milliseconds: exact where 16 bits allow,
// else the nearest hundredths (up to 655.35 s).
std::pair<std::uint16_t, std::uint16_t> ApngDelayFraction(int delayMs);

}  // namespace output
