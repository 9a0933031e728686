// The video source on arbitrary bytes read from memory: opening, decoding, copying pictures
// out and seeking either work or fail with a message, never crash or hang; pictures stay
// within the size limits, and a stop request ends reading at once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/picture.h"
#include "video/byte_reader.h"
#include "video/ff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  // The first byte chooses when the stop request comes (0: never) and the output depth.
  const int stopAfter = bytes[0] & 0x3F;
  const int bits = (bytes[0] & 0x40) ? 24 : 32;
  const bool seekBack = (bytes[0] & 0x80) != 0;
  static video::TFFDecoder* decoder = [] {
    auto* d = new video::TFFDecoder();
    d->SetThreadCount(1);
    return d;
  }();
  int checks = 0;
  decoder->SetStopCheck([&checks, stopAfter] { return stopAfter != 0 && ++checks > stopAfter * 4; });
  decoder->SetOutputBits(bits);
  if (!decoder->OpenReader(std::make_unique<video::MemoryByteReader>(bytes + 1, size - 1), "fuzz input")) {
    if (decoder->LastError().empty()) std::abort();
    return 0;
  }
  platform::Picture picture;
  for (int pass = 0; pass < (seekBack ? 2 : 1); ++pass) {
    for (int i = 0; i < 32 && decoder->DecodeNextFrame(); ++i) {
      if (!decoder->CopyFrameTo(picture)) continue;
      if (picture.width() > video::kMaxPictureSide || picture.height() > video::kMaxPictureSide ||
          static_cast<std::int64_t>(picture.width()) * picture.height() > platform::Picture::kMaxPixels)
        std::abort();
    }
    if (decoder->LastFailure() == video::TFFDecoder::Failure::Stopped) {
      // Once stopped, reading stays stopped.
      if (decoder->DecodeNextFrame()) std::abort();
      if (decoder->LastFailure() != video::TFFDecoder::Failure::Stopped) std::abort();
      break;
    }
    decoder->Seek(0);
  }
  decoder->SetStopCheck({});
  return 0;
}
