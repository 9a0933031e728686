// The main window's decoder as the engine's frame source, safe against the decoder going away.
#pragma once

#include <memory>

#include "output/frame_source.h"
#include "video/ff_decoder.h"

namespace app {

// Reads through `probe` (the main window's FAVProbe) at every call, so a decoder destroyed
// while events ran (the close sequence) reads as the end of the video instead of a dangling
// reference. Pictures are copied out at 32 bits.
class ProbeFrameSource : public output::FrameSource {
 public:
  explicit ProbeFrameSource(const std::unique_ptr<video::TFFDecoder>& probe) : probe_(probe) {}
  bool Seek(platform::Microseconds time) override { return probe_ && probe_->Seek(time); }
  bool DecodeNextFrame() override { return probe_ && probe_->DecodeNextFrame(); }
  bool EndOfStream() const override { return !probe_ || probe_->EndOfStream(); }
  bool CopyFrameTo(platform::Picture& picture) override {
    if (!probe_) return false;
    probe_->SetOutputBits(32);
    return probe_->CopyFrameTo(picture);
  }

 private:
  const std::unique_ptr<video::TFFDecoder>& probe_;
};

}  // namespace app
