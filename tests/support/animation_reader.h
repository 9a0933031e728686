// Independent readers of animated WebP, APNG and AVIF for tests: libwebp's animation decoder,
// FFmpeg's apng demuxer and decoder, libavif's decoder. What a player shows, frame by frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace testsupport {

struct DecodedAnimation {
  bool ok = false;
  std::string error;
  int width = 0;
  int height = 0;
  int loopCount = -1;                     // as the file stores it (0 endless); -1 when the reader cannot tell
  std::vector<int> delaysMs;              // one per frame the decoder returns
  std::vector<platform::Picture> frames;  // the whole canvas after each frame, 24 bits
  // AVIF only: the colour description and layout the decoder reports.
  int colorPrimaries = -1;
  int transferCharacteristics = -1;
  int matrixCoefficients = -1;
  int yuvFormat = -1;                     // libavif's avifPixelFormat (1 = 4:4:4, 3 = 4:2:0)
  std::uint64_t timescale = 0;
};

// libwebp's WebPAnimDecoder.
DecodedAnimation DecodeWebP(const std::vector<std::uint8_t>& bytes);
// FFmpeg's apng demuxer (no frame-rate cap) and decoder; the play count from the acTL chunk
// the demuxer hands the decoder (-1 when it found none or its frame count is wrong).
DecodedAnimation DecodeApng(const std::string& path);
// libavif's decoder (dav1d or libaom, whichever libavif prefers).
DecodedAnimation DecodeAvif(const std::vector<std::uint8_t>& bytes);

}  // namespace testsupport
