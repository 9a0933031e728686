/*
 * Adapts a TFFDecoder the caller owns to FrameSource: seeking, decoding, the end test and the
 * frame time are passed straight to the decoder, while copying first sets the decoder's output
 * depth.
 */
#include "output/decoder_frame_source.h"

#include "video/ff_decoder.h"

namespace output {

bool DecoderFrameSource::Seek(platform::Microseconds time) { return decoder_.Seek(time); }

bool DecoderFrameSource::SeekAtOrBefore(platform::Microseconds time) { return decoder_.SeekAtOrBefore(time); }

bool DecoderFrameSource::DecodeNextFrame() { return decoder_.DecodeNextFrame(); }

bool DecoderFrameSource::EndOfStream() const { return decoder_.EndOfStream(); }

platform::Microseconds DecoderFrameSource::FrameTime() const { return decoder_.FrameTime(); }

bool DecoderFrameSource::CopyFrameTo(platform::Picture& picture) {
  // Set before every copy, so each picture handed out is 32-bit whatever depth the decoder had
  // before.
  decoder_.SetOutputBits(32);
  return decoder_.CopyFrameTo(picture);
}

}  // namespace output
