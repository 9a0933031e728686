#include "gif/frame_compression.h"

namespace gif {

TPrecompressedEncoder::TPrecompressedEncoder(const TGIFImage& image, const JobRunner& runAll) {
  // The arguments the writer passes for each frame: a local table's own size, else the
  // global table sized by the document's largest bits per pixel.
  const int documentBits = image.BitsPerPixel();
  for (const TGIFSubImage* frame : image.Images()) {
    if (frame->Empty()) continue;
    Frame f;
    f.pixels = frame->Pixels().data();
    f.width = frame->Width();
    f.height = frame->Height();
    const bool local = !frame->ColorMap().Empty();
    f.bitsPerPixel = local ? frame->ColorMap().BitsPerPixel() : documentBits;
    f.colorCount = local ? frame->ColorMap().Count() : (1 << documentBits);
    frames_.push_back(std::move(f));
  }
  std::vector<std::function<void()>> jobs;
  jobs.reserve(frames_.size());
  for (Frame& f : frames_) {
    jobs.emplace_back([&f] {
      MemorySink sink;
      try {
        TLZWEncoder encoder;
        encoder.Compress(sink, f.pixels, f.width, f.height, f.colorCount, f.bitsPerPixel);
      } catch (...) {
        f.error = std::current_exception();
      }
      f.bytes = sink.TakeBytes();
    });
  }
  runAll(jobs);
}

void TPrecompressedEncoder::Compress(ByteSink& sink, const std::uint8_t* pixels, int width, int height,
                                     int colorCount, int bitsPerPixel) {
  if (next_ < frames_.size()) {
    Frame& f = frames_[next_];
    if (f.pixels == pixels && f.width == width && f.height == height && f.colorCount == colorCount &&
        f.bitsPerPixel == bitsPerPixel) {
      ++next_;
      if (!f.bytes.empty()) sink.Write(f.bytes.data(), f.bytes.size());
      std::vector<std::uint8_t>().swap(f.bytes);
      if (f.error) std::rethrow_exception(f.error);
      return;
    }
    // The document is not as it was prepared: nothing made ahead can be trusted any more.
    next_ = frames_.size();
  }
  now_.Compress(sink, pixels, width, height, colorCount, bitsPerPixel);
}

}  // namespace gif
