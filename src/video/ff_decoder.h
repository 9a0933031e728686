// The program's one module over FFmpeg: opens a local media file, reports facts about it,
// seeks, decodes its first video stream picture by picture and copies pictures out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/picture.h"
#include "platform/timing.h"
#include "video/byte_reader.h"
#include "video/presentation.h"

namespace video {

// Largest picture side the decoder accepts; with Picture::kMaxPixels it bounds what is allocated.
inline constexpr int kMaxPictureSide = 16384;

// Facts about the container. Numbers are -1 when unknown or when no file is open.
struct TFileStreamInfo {
  std::int64_t StartTime = -1;  // microseconds
  std::int64_t Duration = -1;   // microseconds
  std::int32_t BitRate = -1;    // bits per second, as FFmpeg reports it
  std::int32_t Reserved = -1;   // not filled
  std::int64_t Timestamp = -1;  // creation time (microseconds since 1970) when the container names one
  std::int32_t Year = -1;
  std::int32_t Track = -1;
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

// Facts about one video stream. Every number is -1 (the aspect -1.0) after a failed call.
struct TVideoStreamInfo {
  std::string Language;                 // the stream's "language" tag
  std::string Codec;                    // FFmpeg's one-line description of the codec
  std::int64_t StartTime = -1;          // stream time units, as stored (may be AV_NOPTS_VALUE)
  std::int64_t StartTimeMicroseconds = -1;
  std::int64_t Duration = -1;           // stream time units, as stored
  std::int64_t DurationMicroseconds = -1;
  std::int32_t BitRate = -1;
  std::int32_t Height = -1;             // the stored picture's
  std::int32_t Width = -1;
  float DisplayAspect = -1.0f;          // the shown picture's proportion: sample aspect x width / height, turned
  std::int32_t PixelFormat = -1;        // FFmpeg's AVPixelFormat number
  std::int32_t FrameRateNum = -1;       // average rate, else the base rate of the time stamps
  std::int32_t FrameRateDen = -1;
  // How the pictures are shown, which is how CopyFrameTo hands them out: the stored picture
  // with square pixels (the width scaled, the height kept), then turned and mirrored as the
  // display matrix says; HDR tone-mapped to SDR; interlaced pictures deinterlaced.
  std::int32_t ShownWidth = -1;
  std::int32_t ShownHeight = -1;
  std::int32_t Rotation = -1;           // clockwise: 0, 90, 180 or 270 degrees
  bool Mirrored = false;                // left and right swapped after the turn
  std::int32_t SampleAspectNum = -1;    // width over height of a stored pixel (1:1 when untagged)
  std::int32_t SampleAspectDen = -1;
  DynamicRange Range = DynamicRange::Standard;
  bool Interlaced = false;              // the stream says it is coded as fields
};

// "Load library %s error: %s" when a run-time library's version (as its *_version() returns it)
// has another major number than the program was built against; empty when it matches.
std::string LibraryVersionError(const std::string& libraryPath, unsigned runtimeVersion, int builtMajor);

// Whether FFmpeg has a demuxer of that name (for SetInputFormat).
bool InputFormatKnown(const std::string& name);

// The codec threads a decoder uses unless told otherwise: one per core, at most six. Frame
// threads past about six add memory (a picture and a decoding context each) but no speed,
// and they would compete for the cores with the conversion's own workers.
constexpr int kMostDefaultDecoderThreads = 6;
int DefaultDecoderThreads();

// One open file at a time; every caller seeks before it reads, since the reader is shared.
// Failures are reported by the result plus LastError(); only SetOutputBits (bad depth) and
// OpenFile (FFmpeg unusable) throw std::invalid_argument / std::runtime_error.
class TFFDecoder {
 public:
  TFFDecoder();
  ~TFFDecoder();
  TFFDecoder(const TFFDecoder&) = delete;
  TFFDecoder& operator=(const TFFDecoder&) = delete;

  // True once the FFmpeg libraries in use were checked to be the ones the program was built for.
  bool LibrariesLoaded() const;
  // Remembers folder and checks the run-time FFmpeg libraries; false with
  // "Load library %s error: %s" when one has another major version than at build time.
  bool LoadLibraries(const std::string& folder);

  // Opens and probes a local file (UTF-8 name); false with LastError on failure, the
  // previous file closed in any case. Only that file is read: addresses, playlists and other
  // files that name further files, and video larger than kMaxPictureSide or
  // Picture::kMaxPixels are refused; so is text that would be drawn as video (NotAVideo, see
  // SetInputFormat). Cover pictures (attached to a song or a clip) are not video streams.
  // Throws std::runtime_error when FFmpeg is unusable.
  bool OpenFile(const std::string& fileName);
  // Opens the bytes of reader as a media file called name in messages, with OpenFile's checks;
  // demuxers that open files by name (still pictures) do not apply.
  bool OpenReader(std::unique_ptr<ByteReader> reader, const std::string& name);

  // Reads the files opened after this as FFmpeg's format name (a demuxer's name: "mov",
  // "matroska", "tty" for text art) instead of finding the format from the bytes; empty (the
  // default) finds it. Text that FFmpeg would draw as pictures of its characters is refused
  // as not a video unless its format is named so.
  void SetInputFormat(const std::string& name);

  // Asked while a read waits (a pipe without data: at least every 100 ms) and between packets.
  // Once it returns true, the call in progress and every later one that reads fail with
  // "reading the video was stopped" until it returns false again. Empty (the default): never.
  void SetStopCheck(std::function<bool()> check);
  // Fills info with the container's facts; without a file all numbers are -1 and it returns false.
  bool GetFileInfo(TFileStreamInfo& info);
  // Fills info for the first video stream, or for streamIndex when it is not negative.
  bool GetVideoStreamInfo(TVideoStreamInfo& info, int streamIndex = -1);

  // Puts the reader at a key frame near time (microseconds); 0 or less goes to the start.
  bool Seek(platform::Microseconds time);
  // The same, asking for the key frame at or before time; formats without an index may still
  // land after it (the first picture's time tells).
  bool SeekAtOrBefore(platform::Microseconds time);
  // Decodes up to and including the next picture of the video stream; true when one is held
  // (deinterlaced when it is interlaced; CopyFrameTo gives its shown form, see TVideoStreamInfo).
  // At the end of the input the pictures the codec still holds come out before EndOfStream.
  bool DecodeNextFrame();
  // Depth of pictures from CopyFrameTo: 8, 15, 16, 24 or 32 (24 at creation);
  // throws std::invalid_argument "Invalid BitsPixel %d" for anything else.
  void SetOutputBits(int bits);
  int OutputBits() const;
  // Converts the held picture into picture (its shown size, the chosen depth, upright): 32 bits as
  // blue, green, red, alpha; 24 as blue, green, red; 8 as 3-3-2 indexes with their colour table.
  // 15 and 16 bits have no Picture form and fail with a message.
  bool CopyFrameTo(platform::Picture& picture);

  // Threads of the video codec: 0 (the default) is DefaultDecoderThreads(), 1 decodes on the
  // calling thread. Pictures and their times are the same either way. Takes effect at the next
  // file's first decode.
  void SetThreadCount(int count);

  // Time of the last decoded picture from the stream's start; NoTimestamp when unknown.
  platform::Microseconds FrameTime() const;
  // Reading reached the end of the input; cleared by Seek and OpenFile.
  bool EndOfStream() const;
  // A decoded picture is held and can be copied out.
  bool PictureReady() const;
  // Whether the held picture is a key frame.
  bool KeyFrame() const;
  // Text of the last error or position note; never cleared.
  const std::string& LastError() const;
  // The libavfilter chain that makes the held picture's shown form (the deinterlacing it went
  // through, then what CopyFrameTo does before converting it); empty when it needs none (always,
  // for pictures that need nothing). The display matrix's turn is no part of it: CopyFrameTo
  // turns the converted picture.
  const std::string& TransformChain() const;
  // What kind of failure the last OpenFile, OpenReader, Seek or DecodeNextFrame met, for
  // callers that word it themselves (None when it succeeded or failed otherwise). Unreadable:
  // the file could not be opened for reading; LastError is the system's reason.
  enum class Failure { None, Stopped, PictureTooLarge, NotAVideo, Unreadable };
  Failure LastFailure() const;
  // Video streams in the open file; -1 while no file is open.
  int VideoStreamCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace video
