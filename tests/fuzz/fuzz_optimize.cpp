// Frame optimisation never changes the animation: for random indexed frames (moved, smaller,
// transparent, sharing colours under other indexes) a standard decoder composites the same
// picture for every frame that is kept, and a dropped frame showed nothing new.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_image.h"
#include "gif/optimize.h"
#include "gif_reader.h"

namespace {

// Saves the document to memory, reads it back with the test reader and returns one composited
// picture per decoded frame. It aborts if the bytes do not decode, so every call also checks that
// the stream is well formed.
std::vector<platform::Picture> Shown(const gif::TGIFImage& image) {
  gif::MemorySink sink;
  image.SaveToStream(sink);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(sink.Bytes());
  if (!decoded.ok) std::abort();
  return testsupport::CompositeFrames(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  // Four option sets: all optimisations, best quality, masking alone, and trimming with clean-up.
  const gif::OptimizeOptions options = input.PickValueInArray(
      {gif::kOptimizeAll, gif::kOptimizeBestQuality, static_cast<gif::OptimizeOptions>(gif::MaskUnchanged),
       static_cast<gif::OptimizeOptions>(gif::TrimBorders | gif::CleanUp)});
  // Screens of at most 24 by 24 keep each run short while still allowing crops and moves.
  const int screenWidth = input.ConsumeIntegralInRange(1, 24);
  const int screenHeight = input.ConsumeIntegralInRange(1, 24);
  // A small pool of colours, so that frames share colours under different indexes.
  std::vector<platform::Rgb> pool(static_cast<std::size_t>(input.ConsumeIntegralInRange(1, 12)));
  for (platform::Rgb& c : pool) {
    c = platform::Rgb{input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
                      input.ConsumeIntegral<std::uint8_t>()};
  }
  gif::TGIFImage image;
  image.Header().SetScreenWidth(static_cast<std::uint16_t>(screenWidth));
  image.Header().SetScreenHeight(static_cast<std::uint16_t>(screenHeight));
  const int frames = input.ConsumeIntegralInRange(1, 8);
  for (int f = 0; f < frames; ++f) {
    // The first frame covers the screen and is opaque, so the empty canvas never shows.
    const bool first = f == 0;
    const int w = first ? screenWidth : input.ConsumeIntegralInRange(1, screenWidth);
    const int h = first ? screenHeight : input.ConsumeIntegralInRange(1, screenHeight);
    // The offset range keeps the frame on screen; for a screen 10 wide and a frame 4 wide, left
    // falls in 0..6.
    const int left = first ? 0 : input.ConsumeIntegralInRange(0, screenWidth - w);
    const int top = first ? 0 : input.ConsumeIntegralInRange(0, screenHeight - h);
    // Entries are drawn from the pool with repeats allowed, so one colour can sit under several
    // indexes within a frame and across frames.
    std::vector<platform::Rgb> colours(static_cast<std::size_t>(input.ConsumeIntegralInRange(1, 16)));
    for (platform::Rgb& c : colours) c = pool[input.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    // When set, each pixel is index 0 with probability 0.7, which gives long stretches of one
    // index.
    const bool repeatPrevious = input.ConsumeBool();
    for (std::uint8_t& p : pixels) {
      p = repeatPrevious && input.ConsumeProbability<float>() < 0.7f ? 0
                                                                      : input.ConsumeIntegralInRange<std::uint8_t>(
                                                                            0, static_cast<std::uint8_t>(colours.size() - 1));
    }
    // Frames are added to the list directly, with an explicit map, position and control extension.
    auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
    frame->ColorMap().Assign(colours);
    frame->SetPixels(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(w),
                     static_cast<std::uint16_t>(h), pixels);
    auto* control = frame->Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(frame));
    // The delay is 0..300, so optimisation must also keep frames whose delays differ.
    control->SetDelay(input.ConsumeIntegralInRange(0u, 300u));
    if (!first && input.ConsumeBool()) {
      control->SetTransparent(true);
      // The transparent index always lies inside this frame's map.
      control->SetTransparentColorIndex(input.ConsumeIntegralInRange(0, static_cast<int>(colours.size()) - 1));
    }
  }

  // Taken before optimising, because OptimizeFrames changes the document in place.
  const std::vector<platform::Picture> before = Shown(image);
  std::map<const gif::TGIFSubImage*, int> original;
  // Keys are frame addresses, so `at` below throws for any frame object that was not in the
  // original list.
  for (int i = 0; i < image.FrameCount(); ++i) original[&image.Frame(i)] = i;
  gif::OptimizeFrames(image, options);
  std::vector<int> keptFrom;
  for (const gif::TGIFSubImage* frame : image.Images()) keptFrom.push_back(original.at(frame));
  if (keptFrom.empty()) std::abort();  // the first frame always shows something
  const std::vector<platform::Picture> after = Shown(image);
  // The decoded stream must hold exactly the frames left in the document.
  if (after.size() != keptFrom.size()) std::abort();
  for (std::size_t k = 0; k < keptFrom.size(); ++k) {
    if (!(after[k] == before[static_cast<std::size_t>(keptFrom[k])])) std::abort();  // a kept frame changed
  }
  const std::set<int> kept(keptFrom.begin(), keptFrom.end());
  // Stays -1 until the first kept frame, so frames dropped before it are not compared with
  // anything.
  int lastKept = -1;
  for (int i = 0; i < static_cast<int>(before.size()); ++i) {
    if (kept.count(i) != 0) {
      lastKept = i;
    } else if (lastKept >= 0 && !(before[static_cast<std::size_t>(i)] == before[static_cast<std::size_t>(lastKept)])) {
      std::abort();  // a dropped frame changed the picture
    }
  }
  return 0;
}
