// LZW alone: any pixels of any frame size and colour count compress to image data that giflib
// decodes back to exactly those pixels; a pixel outside the colour table is refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_exception.h"
#include "gif/lzw_encoder.h"
#include "gif_reader.h"

namespace {

// A minimal GIF around one frame's image data: header, screen, a grey global table of
// 2^bits entries, the image descriptor, the data and the trailer.
std::vector<std::uint8_t> WrapInGif(const std::vector<std::uint8_t>& data, int width, int height, int bits) {
  gif::MemorySink sink;
  const std::uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a'};
  sink.Write(header, sizeof header);
  sink.WriteWord(static_cast<std::uint16_t>(width));
  sink.WriteWord(static_cast<std::uint16_t>(height));
  sink.WriteByte(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  sink.WriteByte(0);
  sink.WriteByte(0);
  for (int i = 0; i < (1 << bits); ++i) {
    const std::uint8_t grey = static_cast<std::uint8_t>(i);
    const std::uint8_t rgb[] = {grey, grey, grey};
    sink.Write(rgb, 3);
  }
  sink.WriteByte(0x2C);
  sink.WriteWord(0);
  sink.WriteWord(0);
  sink.WriteWord(static_cast<std::uint16_t>(width));
  sink.WriteWord(static_cast<std::uint16_t>(height));
  sink.WriteByte(0);
  sink.Write(data.data(), data.size());
  sink.WriteByte(0x3B);
  return sink.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  const int bits = input.ConsumeIntegralInRange(1, 8);
  const int colorCount = input.ConsumeIntegralInRange(1, 1 << bits);
  const int width = input.ConsumeIntegralInRange(1, 512);
  const int height = input.ConsumeIntegralInRange(1, 64);
  const bool allowStray = input.ConsumeProbability<float>() < 0.1f;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  const std::vector<std::uint8_t> pattern = input.ConsumeRemainingBytes<std::uint8_t>();
  bool stray = false;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Long runs and repeats come from cycling the pattern; lengths from its bytes.
    const std::uint8_t value = pattern.empty() ? 0 : pattern[i % pattern.size()];
    pixels[i] = allowStray ? value : static_cast<std::uint8_t>(value % colorCount);
    stray = stray || pixels[i] >= colorCount;
  }

  gif::MemorySink sink;
  gif::TLZWEncoder encoder;
  try {
    encoder.Compress(sink, pixels.data(), width, height, colorCount, bits);
  } catch (const gif::GIFException&) {
    if (!stray) std::abort();  // refused good pixels
    return 0;
  }
  if (stray) std::abort();  // took a pixel outside the colour table

  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(WrapInGif(sink.Bytes(), width, height, bits));
  if (!decoded.ok || decoded.frames.size() != 1) std::abort();
  if (decoded.frames[0].indices != pixels) std::abort();
  return 0;
}
