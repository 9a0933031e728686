// The video decoder seen as the engine's FrameSource.
#pragma once

#include "output/frame_source.h"

namespace video {
class TFFDecoder;
}

namespace output {

// Forwards to a TFFDecoder the caller owns and keeps open; pictures are copied out at 32 bits.
class DecoderFrameSource : public FrameSource {
 public:
  explicit DecoderFrameSource(video::TFFDecoder& decoder) : decoder_(decoder) {}
  bool Seek(platform::Microseconds time) override;
  bool SeekAtOrBefore(platform::Microseconds time) override;
  bool DecodeNextFrame() override;
  bool EndOfStream() const override;
  bool CopyFrameTo(platform::Picture& picture) override;
  platform::Microseconds FrameTime() const override;

 private:
  video::TFFDecoder& decoder_;
};

}  // namespace output
