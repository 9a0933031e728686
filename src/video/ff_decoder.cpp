// Placeholder bodies so callers can build against the interface; replaced by the decoder.
#include "video/ff_decoder.h"

#include <stdexcept>

namespace video {

struct TFFDecoder::Impl {
  std::string lastError;
  int outputBits = 24;
};

TFFDecoder::TFFDecoder() : impl_(std::make_unique<Impl>()) {}
TFFDecoder::~TFFDecoder() = default;

bool TFFDecoder::LibrariesLoaded() const { return false; }
bool TFFDecoder::LoadLibraries(const std::string&) { impl_->lastError = "not implemented yet"; return false; }
bool TFFDecoder::OpenFile(const std::string&) { impl_->lastError = "not implemented yet"; return false; }
bool TFFDecoder::GetFileInfo(TFileStreamInfo& info) { info = {}; impl_->lastError = "file not loaded."; return false; }
bool TFFDecoder::GetVideoStreamInfo(TVideoStreamInfo& info, int) { info = {}; impl_->lastError = "file not loaded."; return false; }
bool TFFDecoder::Seek(platform::Microseconds) { impl_->lastError = "file not loaded."; return false; }
bool TFFDecoder::DecodeNextFrame() { impl_->lastError = "file not loaded."; return false; }
void TFFDecoder::SetOutputBits(int bits) { impl_->outputBits = bits; }
int TFFDecoder::OutputBits() const { return impl_->outputBits; }
bool TFFDecoder::CopyFrameTo(platform::Picture&) { impl_->lastError = "picture not ready, please decode first"; return false; }
platform::Microseconds TFFDecoder::FrameTime() const { return platform::NoTimestamp; }
bool TFFDecoder::EndOfStream() const { return false; }
bool TFFDecoder::PictureReady() const { return false; }
bool TFFDecoder::KeyFrame() const { return false; }
const std::string& TFFDecoder::LastError() const { return impl_->lastError; }
int TFFDecoder::VideoStreamCount() const { return -1; }

}  // namespace video
