// Writing an animated GIF frame by frame, for animations too long to hold: each frame is
// optimised as OptimizeFrames optimises it in the whole document and written as soon as
// nothing after it can change it, so at most three frames are held whatever the length. The
// bytes are those that OptimizeFrames and TGIFImage::SaveToStream give for the whole document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"
#include "gif/optimize.h"

namespace gif {

class TGIFStreamWriter {
 public:
  // Writes into sink, which must let the header be rewritten at the end (ByteSink::Rewrite).
  // options: any of TrimBorders, MaskUnchanged, CleanUp and Requantize; CompactColorMaps needs
  // every frame at once and is refused (std::invalid_argument).
  TGIFStreamWriter(ByteSink& sink, OptimizeOptions options);
  ~TGIFStreamWriter();
  TGIFStreamWriter(const TGIFStreamWriter&) = delete;
  TGIFStreamWriter& operator=(const TGIFStreamWriter&) = delete;

  // Where each frame is made: append it (AppendFrame, which grows the logical screen as in a
  // whole document) and give it its extensions, then Push(). Do nothing else with it.
  TGIFImage& Document() { return doc_; }
  // Takes the frame last appended to Document(): optimises it and writes what is final. Every
  // frame that has pixels must have its own colour map (GIFException otherwise).
  void Push();
  // Writes the frame still held, the trailer and the header's final fields. Throws
  // GIFException kErrUnsupportedGIFVersion, having written nothing, when no frame is left.
  void Finish();

  // The frames written so far and their delays in hundredths (0 for a frame without control).
  int FramesWritten() const { return static_cast<int>(delays_.size()); }
  const std::vector<int>& Delays() const { return delays_; }

 private:
  void Settle(std::unique_ptr<TGIFSubImage> frame, int index);
  void Write(const TGIFSubImage& frame);

  ByteSink& sink_;
  OptimizeOptions options_;
  TLZWEncoder encoder_;
  // Holds the frame before the one being pushed as it was made, for MaskUnchanged, and the
  // pushed frame itself; both are owned by it, so they see its screen and warnings.
  TGIFImage doc_;
  bool hasPrevious_ = false;
  // The last frame kept by TrimBorders: its delay may still grow by the frames dropped after it.
  std::unique_ptr<TGIFSubImage> pending_;
  int pendingIndex_ = 0;  // its place among the frames TrimBorders keeps
  int kept_ = 0;          // frames TrimBorders kept so far
  bool headerWritten_ = false;
  int version_ = 1;
  int largestBits_ = 0;
  std::vector<int> delays_;
};

}  // namespace gif
