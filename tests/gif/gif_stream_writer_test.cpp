// Writing frame by frame: for documents of every shape (frames that repeat the one before and
// are dropped, transparency used and unused, delays that add up past the 16-bit field, loops
// and comments in their places, empty frames, screens that grow) the stream writer's bytes are
// those of the whole document optimised and saved.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/gif_stream_writer.h"
#include "gif/optimize.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One frame as a test builds it, into any document.
struct FrameRecipe {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<platform::Rgb> colours;
  Bytes pixels;
  bool control = false;
  int delay = 0;
  int transparent = -1;  // transparent index, or -1
  bool loop = false;
  bool comment = false;
};

void Build(gif::TGIFImage& image, const FrameRecipe& recipe) {
  auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  if (recipe.loop) frame->Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(frame))->SetLoopCount(3);
  if (recipe.comment) frame->Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(frame, "note"));
  if (!recipe.colours.empty()) frame->ColorMap().Assign(recipe.colours);
  frame->SetPixels(static_cast<std::uint16_t>(recipe.left), static_cast<std::uint16_t>(recipe.top),
                   static_cast<std::uint16_t>(recipe.width), static_cast<std::uint16_t>(recipe.height), recipe.pixels);
  if (recipe.control || recipe.transparent >= 0) {
    auto* control = frame->Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(frame));
    control->SetDelay(static_cast<std::uint32_t>(recipe.delay));
    if (recipe.transparent >= 0) {
      control->SetTransparent(true);
      control->SetTransparentColorIndex(recipe.transparent);
    }
  }
  gif::TGIFHeader& header = image.Header();
  header.SetScreenWidth(static_cast<std::uint16_t>(std::max(header.ScreenWidth(), recipe.left + recipe.width)));
  header.SetScreenHeight(static_cast<std::uint16_t>(std::max(header.ScreenHeight(), recipe.top + recipe.height)));
}

// A run of frames of one random shape: small pictures of few colours that often repeat or
// half repeat the frame before, so masking, cropping and dropping all happen.
std::vector<FrameRecipe> RandomFrames(std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int count = 1 + pick(7);
  const int delays[] = {0, 0, 7, 40000, 65535};
  std::vector<FrameRecipe> frames;
  for (int i = 0; i < count; ++i) {
    FrameRecipe f;
    const bool repeat = i > 0 && pick(3) == 0;
    if (repeat) {
      f = frames.back();
      f.loop = f.comment = false;
      for (std::uint8_t& p : f.pixels)
        if (pick(4) == 0) p = static_cast<std::uint8_t>(pick(static_cast<int>(f.colours.size())));
      if (pick(2) == 0) f.pixels = frames.back().pixels;  // nothing new at all
    } else if (pick(8) == 0) {
      f = FrameRecipe{};  // an empty frame
    } else {
      f.left = pick(3);
      f.top = pick(2);
      f.width = 1 + pick(6);
      f.height = 1 + pick(5);
      const int colours = pick(5) == 0 ? 256 : 1 + pick(6);
      for (int c = 0; c < colours; ++c)
        f.colours.push_back({static_cast<std::uint8_t>(c * 40 % 256), static_cast<std::uint8_t>(pick(2) * 255),
                             static_cast<std::uint8_t>(c % 3 * 100)});
      for (int p = 0; p < f.width * f.height; ++p) f.pixels.push_back(static_cast<std::uint8_t>(pick(colours)));
      f.transparent = pick(4) == 0 ? pick(colours) : -1;
    }
    f.control = pick(3) != 0;
    f.delay = delays[pick(5)];
    f.loop = (i == 0 && pick(2) == 0) || pick(10) == 0;
    f.comment = pick(6) == 0;
    frames.push_back(f);
  }
  return frames;
}

// The bytes of the whole document optimised and saved, or the error's text.
std::string WholeDocument(const std::vector<FrameRecipe>& frames, gif::OptimizeOptions options, Bytes& bytes) {
  gif::TGIFImage image;
  for (const FrameRecipe& f : frames) Build(image, f);
  gif::MemorySink sink;
  try {
    gif::OptimizeFrames(image, options);
    image.SaveToStream(sink);
  } catch (const gif::GIFException& error) {
    return error.what();
  }
  bytes = sink.TakeBytes();
  return {};
}

std::string FrameByFrame(const std::vector<FrameRecipe>& frames, gif::OptimizeOptions options, Bytes& bytes,
                         std::vector<int>& delays) {
  gif::MemorySink sink;
  gif::TGIFStreamWriter writer(sink, options);
  try {
    for (const FrameRecipe& f : frames) {
      Build(writer.Document(), f);
      writer.Push();
    }
    writer.Finish();
  } catch (const gif::GIFException& error) {
    return error.what();
  }
  bytes = sink.TakeBytes();
  delays = writer.Delays();
  return {};
}

TEST(GifStreamWriter, WritesTheBytesOfTheWholeDocumentOptimised) {
  const gif::OptimizeOptions optionSets[] = {gif::kOptimizeBestQuality, gif::CleanUp, gif::MaskUnchanged,
                                             gif::MaskUnchanged | gif::TrimBorders, 0};
  std::mt19937 random(2024);
  int dropped = 0, empty = 0;
  for (int round = 0; round < 1500; ++round) {
    const std::vector<FrameRecipe> frames = RandomFrames(random);
    for (const gif::OptimizeOptions options : optionSets) {
      SCOPED_TRACE("round " + std::to_string(round) + ", options " + std::to_string(options));
      Bytes whole, streamed;
      std::vector<int> delays;
      const std::string wholeError = WholeDocument(frames, options, whole);
      const std::string streamError = FrameByFrame(frames, options, streamed, delays);
      ASSERT_EQ(streamError, wholeError);
      ASSERT_EQ(streamed, whole);
      if (!wholeError.empty()) {
        ++empty;
        continue;
      }
      gif::TGIFImage image;
      for (const FrameRecipe& f : frames) Build(image, f);
      gif::OptimizeFrames(image, options);
      ASSERT_EQ(delays.size(), static_cast<std::size_t>(image.FrameCount()));
      for (int i = 0; i < image.FrameCount(); ++i) {
        const gif::TGIFGraphicControlExtension* control = image.Frame(i).GraphicControlExtension();
        EXPECT_EQ(delays[static_cast<std::size_t>(i)], control != nullptr ? control->Delay() : 0);
      }
      if (image.FrameCount() < static_cast<int>(frames.size())) ++dropped;
    }
  }
  // The random documents reached the cases that matter.
  EXPECT_GT(dropped, 100);
  EXPECT_GT(empty, 0);
}

TEST(GifStreamWriter, RefusesWhatNeedsEveryFrame) {
  gif::MemorySink sink;
  EXPECT_THROW(gif::TGIFStreamWriter(sink, gif::kOptimizeAll), std::invalid_argument);
  gif::TGIFStreamWriter writer(sink, gif::kOptimizeBestQuality);
  FrameRecipe global;  // pixels without a colour map of their own
  global.width = global.height = 2;
  global.pixels = Bytes(4, 0);
  Build(writer.Document(), global);
  EXPECT_THROW(writer.Push(), gif::GIFException);
}

}  // namespace
