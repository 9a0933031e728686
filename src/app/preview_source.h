// What the main window asks of its video decoder when it loads a clip, plays it and converts
// it, so tests can put a scripted clip (frame times of 0, unknown times, an early end) in its
// place.
#pragma once

#include <string>

#include "output/conversion.h"
#include "platform/picture.h"
#include "platform/timing.h"
#include "video/ff_decoder.h"

namespace app {

class PreviewSource {
 public:
  virtual ~PreviewSource() = default;
  virtual bool LibrariesLoaded() const = 0;
  virtual bool LoadLibraries(const std::string& folder) = 0;
  // May throw std::runtime_error when the libraries are unusable; the load takes that as a failure.
  virtual bool OpenFile(const std::string& fileName) = 0;
  // Why the last OpenFile failed (NoSuchFile for a name that leads nowhere, NotRecognised when
  // the decoder has no words of its own for it), and the decoder's words.
  virtual output::OpenError OpenFailure() const { return output::OpenError::NotRecognised; }
  virtual std::string OpenDetail() const { return {}; }
  virtual bool GetFileInfo(video::TFileStreamInfo& info) = 0;
  virtual bool GetVideoStreamInfo(video::TVideoStreamInfo& info) = 0;
  // Video streams of the open file: a file without one loads but is not converted.
  virtual int VideoStreamCount() const = 0;
  virtual bool Seek(platform::Microseconds time) = 0;
  // The same, asking for the key frame at or before `time` where the source can tell.
  virtual bool SeekAtOrBefore(platform::Microseconds time) { return Seek(time); }
  virtual bool DecodeNextFrame() = 0;
  // True once reading hit the end of the input (cleared by a seek).
  virtual bool EndOfStream() const = 0;
  virtual void SetOutputBits(int bits) = 0;
  virtual bool CopyFrameTo(platform::Picture& picture) = 0;
  // Time of the last decoded picture; NoTimestamp when unknown.
  virtual platform::Microseconds FrameTime() const = 0;
};

// The program's decoder behind that interface (not owned).
class DecoderPreviewSource : public PreviewSource {
 public:
  explicit DecoderPreviewSource(video::TFFDecoder& decoder) : decoder_(decoder) {}
  video::TFFDecoder& Decoder() const { return decoder_; }

  bool LibrariesLoaded() const override { return decoder_.LibrariesLoaded(); }
  bool LoadLibraries(const std::string& folder) override { return decoder_.LoadLibraries(folder); }
  bool OpenFile(const std::string& fileName) override {
    fileName_ = fileName;
    return decoder_.OpenFile(fileName);
  }
  // A name that leads nowhere is missing, as the command line finds it before it opens.
  output::OpenError OpenFailure() const override {
    return output::NothingAt(fileName_) ? output::OpenError::NoSuchFile : output::OpenErrorOf(decoder_);
  }
  std::string OpenDetail() const override { return decoder_.LastError(); }
  bool GetFileInfo(video::TFileStreamInfo& info) override { return decoder_.GetFileInfo(info); }
  bool GetVideoStreamInfo(video::TVideoStreamInfo& info) override { return decoder_.GetVideoStreamInfo(info); }
  int VideoStreamCount() const override { return decoder_.VideoStreamCount(); }
  bool Seek(platform::Microseconds time) override { return decoder_.Seek(time); }
  bool SeekAtOrBefore(platform::Microseconds time) override { return decoder_.SeekAtOrBefore(time); }
  bool DecodeNextFrame() override { return decoder_.DecodeNextFrame(); }
  bool EndOfStream() const override { return decoder_.EndOfStream(); }
  void SetOutputBits(int bits) override { decoder_.SetOutputBits(bits); }
  bool CopyFrameTo(platform::Picture& picture) override { return decoder_.CopyFrameTo(picture); }
  platform::Microseconds FrameTime() const override { return decoder_.FrameTime(); }

 private:
  video::TFFDecoder& decoder_;
  std::string fileName_;  // of the last OpenFile
};

}  // namespace app
