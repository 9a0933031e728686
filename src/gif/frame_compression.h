// Compressing the image data of every frame of a document before it is written, several frames
// at once: each frame's LZW data depends on that frame alone (the string table starts afresh
// with every frame), so it can be made ahead and handed to the writer in turn.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"

namespace gif {

// An encoder for TGIFImage::SaveToStream / WriteToFile that has every frame's data ready: the
// stream it writes is byte for byte the one TLZWEncoder writes. A frame it was not prepared
// for (the document changed since) is compressed when it is asked for.
class TPrecompressedEncoder : public TGIFEncoder {
 public:
  // Runs every job, in any order and on any threads, and returns once all are done.
  using JobRunner = std::function<void(std::vector<std::function<void()>>& jobs)>;

  // Compresses the image data of every non-empty frame of image, as it stands, through runAll.
  TPrecompressedEncoder(const TGIFImage& image, const JobRunner& runAll);

  void Compress(ByteSink& sink, const std::uint8_t* pixels, int width, int height, int colorCount,
                int bitsPerPixel) override;

  // Frames whose data was made ahead (for tests).
  int Prepared() const { return static_cast<int>(frames_.size()); }

 private:
  struct Frame {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int colorCount = 0;
    int bitsPerPixel = 0;
    std::vector<std::uint8_t> bytes;  // what was written, up to a failure
    std::exception_ptr error;         // the failure, thrown again in its place
  };
  std::vector<Frame> frames_;
  std::size_t next_ = 0;
  TLZWEncoder now_;
};

}  // namespace gif
