// The GIF encoder end to end: random true-colour frames (up to 256 x 256, up to 16 of them)
// under every reduction mode and dither go through the document and our stream writer, and
// giflib reads back exactly the frames the document meant: their bounds, pixels and colours,
// delays and the loop count.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_image.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  gif::TGIFImage document;
  const auto mode = static_cast<palette::ReductionMode>(input.ConsumeIntegralInRange(1, 7));
  const auto dither = static_cast<palette::DitherKind>(input.ConsumeIntegralInRange(0, 2));
  const unsigned paletteBits = input.ConsumeIntegralInRange(1u, 8u);
  const int frames = input.ConsumeIntegralInRange(1, 16);
  const int width = input.ConsumeIntegralInRange(1, 256);
  const int height = input.ConsumeIntegralInRange(1, 256);
  const int loops = input.ConsumeIntegralInRange(-1, 3);
  std::vector<int> delays;
  for (int f = 0; f < frames; ++f) {
    // Frames may differ in size; the screen grows to the largest.
    const int w = input.ConsumeBool() ? width : input.ConsumeIntegralInRange(1, width);
    const int h = input.ConsumeBool() ? height : input.ConsumeIntegralInRange(1, height);
    platform::Picture picture(w, h, input.ConsumeBool() ? 24 : 32);
    const std::vector<std::uint8_t> pattern = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 4096));
    if (!pattern.empty()) {
      for (std::size_t i = 0; i < picture.byteCount(); ++i) picture.bits()[i] = pattern[i % pattern.size()];
    }
    const int index = document.AppendFrame(palette::ReducePicture(picture, mode, dither, paletteBits));
    gif::TGIFSubImage& frame = document.Frame(index);
    auto* control = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
    delays.push_back(input.ConsumeIntegralInRange(0, 65535));
    control->SetDelay(static_cast<std::uint32_t>(delays.back()));
    if (f == 0 && loops >= 0) {
      frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame))->SetLoopCount(static_cast<std::uint16_t>(loops));
    }
  }

  gif::MemorySink sink;
  document.SaveToStream(sink);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(sink.Bytes());
  if (!decoded.ok) std::abort();
  if (decoded.screenWidth != document.Header().ScreenWidth() || decoded.screenHeight != document.Header().ScreenHeight())
    std::abort();
  if (decoded.loopCount != loops) std::abort();
  if (static_cast<int>(decoded.frames.size()) != document.FrameCount()) std::abort();
  for (int f = 0; f < document.FrameCount(); ++f) {
    const gif::TGIFSubImage& meant = document.Frame(f);
    const testsupport::DecodedFrame& got = decoded.frames[static_cast<std::size_t>(f)];
    if (got.left != meant.Left() || got.top != meant.Top() || got.width != meant.Width() ||
        got.height != meant.Height())
      std::abort();
    if (got.indices != meant.Pixels()) std::abort();
    if (!got.hasGraphicControl || got.delay != delays[static_cast<std::size_t>(f)]) std::abort();
    // Every index used shows the colour the document's map gives it.
    const gif::TGIFColorMap& map = meant.ActiveColorMap();
    const std::vector<platform::Rgb>& table = got.localColorMap.empty() ? decoded.globalColorMap : got.localColorMap;
    for (const std::uint8_t index : got.indices) {
      if (index >= map.Count() || index >= table.size()) std::abort();
      if (!(table[index] == map.Entry(index))) std::abort();
    }
  }
  return 0;
}
