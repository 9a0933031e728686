// Colour reduction and dithering: for any picture, mode, dither and palette size the indexes
// stay inside the colour table, the table has the size the mode gives, and the same input
// always gives the same output.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "palette/color_reduction.h"
#include "platform/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  const auto mode = static_cast<palette::ReductionMode>(input.ConsumeIntegralInRange(1, 7));
  const auto dither = static_cast<palette::DitherKind>(input.ConsumeIntegralInRange(0, 2));
  const unsigned paletteBits = input.ConsumeIntegralInRange(0u, 9u);  // clamped to 1..8 by the callee
  const int depth = input.PickValueInArray({8, 24, 32});
  const int width = input.ConsumeIntegralInRange(1, 96);
  const int height = input.ConsumeIntegralInRange(1, 96);
  platform::Picture source(width, height, depth);
  if (depth == 8) {
    const int entries = input.ConsumeIntegralInRange(0, 256);
    for (int i = 0; i < entries; ++i) {
      source.colorTable().push_back(
          platform::Rgb{input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
                        input.ConsumeIntegral<std::uint8_t>()});
    }
  }
  const std::vector<std::uint8_t> pattern = input.ConsumeRemainingBytes<std::uint8_t>();
  if (!pattern.empty()) {
    for (std::size_t i = 0; i < source.byteCount(); ++i) source.bits()[i] = pattern[i % pattern.size()];
  }

  const platform::Picture first = palette::ReducePicture(source, mode, dither, paletteBits);
  const platform::Picture second = palette::ReducePicture(source, mode, dither, paletteBits);
  if (!(first == second)) std::abort();  // not deterministic
  if (first.depth() != 8 || first.width() != width || first.height() != height) std::abort();
  const std::size_t tableSize = first.colorTable().size();
  if (tableSize == 0 || tableSize > 256) std::abort();
  if (mode == palette::ReductionMode::ReduceOptimized) {
    const unsigned bits = paletteBits < 1 ? 1 : paletteBits > 8 ? 8 : paletteBits;
    if (tableSize != (std::size_t{1} << bits)) std::abort();
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (first.row(y)[x] >= tableSize) std::abort();  // index outside the table
    }
  }
  return 0;
}
