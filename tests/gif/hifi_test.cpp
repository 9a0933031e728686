// The high-fidelity colour mode: the palette search (exact nearest colour, Wu's split and
// k-means), and the animation encoder, above all that a standard decoder composites from
// the file exactly what the encoder says it shows, frame for frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "gif/byte_sink.h"
#include "gif/gif_image.h"
#include "gif/hifi_encoder.h"
#include "gif/hifi_fit.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"
#include "palette/hifi_quantizer.h"

namespace {

using platform::Picture;
using platform::Rgb;

// ---- Synthetic clips ----------------------------------------------------------------

// A smooth two-way gradient that slides by `shift` pixels, with grain of +-grain.
Picture Gradient(int width, int height, int shift, int grain, unsigned seed) {
  // Every channel is passed through `level`, which clamps to 0..255 after adding grain. Red rises
  // along the doubled width, green follows the row and blue swings on a sine of the shifted
  // column. Blue therefore stays between 28 and 228 before grain. Red stays below about 128 plus
  // half the shift; for example width 57, x 56 and shift 10 give 255 * 66 / 114 = 147.
  Picture p(width, height, 24);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-grain, grain);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int u = x + shift;
      // Noise is drawn only when grain is non-zero, so a grain-free gradient never advances the
      // generator. The three calls in the braced list on the next line run left to right, so a
      // given seed always gives the same picture.
      auto level = [&](double v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + (grain ? noise(random) : 0), 0, 255)); };
      p.setPixel(x, y, Rgb{level(255.0 * u / (width * 2)), level(255.0 * y / height), level(128 + 100 * std::sin(u * 0.05))});
    }
  }
  return p;
}

// A still, busy background (bars and a ramp) with a square that moves `step` pixels a frame.
Picture MovingSquare(int width, int height, int frame, int step) {
  // The background is the same for every frame, so only the 6 x 6 square can differ between two
  // frames of the same width and height.
  Picture p(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.setPixel(x, y, Rgb{static_cast<std::uint8_t>((x / 7) % 2 ? 200 : 30), static_cast<std::uint8_t>(x * 255 / width),
                           static_cast<std::uint8_t>(y * 255 / height)});
  // The square's left edge wraps modulo width - 6 so that it starts inside the picture. The max
  // with 1 keeps the divisor positive when the width is 6 or less. For example, width 50, step 5
  // and frame 5 give 25 % 44 = 25.
  const int left = (frame * step) % std::max(1, width - 6);
  // The square spans 6 rows from a third of the way down and is clipped at the bottom and right
  // edges. A picture 1 or 2 rows high therefore still gets a partial square.
  for (int y = height / 3; y < std::min(height, height / 3 + 6); ++y)
    for (int x = left; x < std::min(width, left + 6); ++x) p.setPixel(x, y, Rgb{255, 40, 40});
  return p;
}

// Random colours from a small set, so exact-palette cases arise.
Picture FewColours(int width, int height, const std::vector<Rgb>& colours, unsigned seed) {
  // The distribution is inclusive at both ends, so every listed colour can be picked. The seed
  // makes the layout repeatable from run to run.
  Picture p(width, height, 24);
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, colours.size() - 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.setPixel(x, y, colours[pick(random)]);
  return p;
}

// The squared error is summed over all three channels of every pixel. Dividing by 3 * width *
// height gives the mean per channel, not per pixel. b must be at least as large as a.
double MeanSquaredError(const Picture& a, const Picture& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const Rgb p = a.pixel(x, y), q = b.pixel(x, y);
      const double dr = p.r - q.r, dg = p.g - q.g, db = p.b - q.b;
      sum += dr * dr + dg * dg + db * db;
    }
  return sum / (3.0 * a.width() * a.height());
}

// PSNR over a whole clip, as the benchmark measures it (mean squared error of all channels
// of all frames).
double Psnr(const std::vector<Picture>& shown, const std::vector<Picture>& source) {
  // Each frame's error is averaged over source.size(), so shown must hold at least that many
  // frames.
  double mse = 0;
  for (std::size_t i = 0; i < source.size(); ++i) mse += MeanSquaredError(shown[i], source[i]);
  mse /= static_cast<double>(source.size());
  // Identical clips would give an infinite ratio, so 99 dB stands in for it. A mean squared error
  // of 1 gives 10 * log10(65025), about 48.1 dB.
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<std::uint8_t> Encode(const std::vector<Picture>& frames, const gif::HifiSettings& settings,
                                 std::vector<Picture>* shown, std::uint32_t delay = 10) {
  gif::TGIFImage doc;
  // Every source frame gets the same delay. `shown` is filled with what the encoder says each
  // source frame displays, and the tests compare that against decoders.
  gif::EncodeHighFidelity(frames, std::vector<std::uint32_t>(frames.size(), delay), settings, doc, std::uint16_t{0},
                          nullptr, shown);
  gif::MemorySink sink;
  doc.SaveToStream(sink);
  // The bytes are taken out of the sink rather than copied, since the sink is not used again.
  return sink.TakeBytes();
}

// ---- Nearest colour and palette -----------------------------------------------------

TEST(NearestColour, AgreesWithAFullSearchOnRandomPalettes) {
  // The fixed seed makes the palettes and queries the same on every run, so a failure can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> channel(0, 255);
  for (int size : {1, 2, 3, 16, 100, 255, 256}) {
    std::vector<Rgb> palette;
    for (int k = 0; k < size; ++k)
      palette.push_back(Rgb{static_cast<std::uint8_t>(channel(random)), static_cast<std::uint8_t>(channel(random)),
                            static_cast<std::uint8_t>(channel(random))});
    // Only palettes of more than 4 entries get the duplicate. The full search below uses a strict
    // less-than, so it keeps index 1, and Find must agree.
    if (size > 4) palette[3] = palette[1];  // a duplicate: the lower index must win
    const palette::TNearestColour nearest(palette);
    for (int q = 0; q < 2000; ++q) {
      const int r = channel(random), g = channel(random), b = channel(random);
      // The starting distance exceeds the largest possible squared distance, 3 * 255^2 = 195075,
      // so the first entry always replaces it.
      int best = -1, bestDistance = 1 << 30;
      for (int k = 0; k < size; ++k) {
        const int dr = palette[k].r - r, dg = palette[k].g - g, db = palette[k].b - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = k;
      }
      int distance = -1;
      // Find returns the index and writes the squared distance through its last argument. The -1
      // start shows whether Find wrote it.
      const int found = nearest.Find(r, g, b, distance);
      ASSERT_EQ(found, best) << "palette of " << size << " at (" << r << "," << g << "," << b << ")";
      ASSERT_EQ(distance, bestDistance);
    }
  }
}

TEST(HifiPalette, PicturesWithFewColoursGetExactlyThoseColours) {
  const std::vector<std::vector<Rgb>> sets = {
      {{10, 20, 30}},
      {{0, 0, 0}, {255, 255, 255}},
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 0, 0}, {1, 2, 3}},
  };
  for (const auto& colours : sets) {
    const Picture p = FewColours(40, 30, colours, 3);
    // The cells gathered from the picture are passed to both the palette builder and the error
    // measure, so the error is judged on the same data the palette was built from.
    const auto cells = palette::CollectColourCells(p);
    const auto palette = palette::BuildHifiPalette(cells, 16);
    // Zero error means every cell has an exactly equal palette colour, so no colour was merged or
    // shifted.
    EXPECT_EQ(palette::PaletteError(cells, palette), 0.0) << colours.size() << " colours";
    EXPECT_LE(palette.size(), 16u);
    for (const Rgb& c : colours) EXPECT_NE(std::find(palette.begin(), palette.end(), c), palette.end());
  }
}

TEST(HifiPalette, StaysWithinTheAskedSizeAndRefiningDoesNotMakeItWorse) {
  const Picture p = Gradient(120, 80, 0, 6, 11);
  const auto cells = palette::CollectColourCells(p);
  // The sizes cover the smallest palette of 2, odd sizes, and the 255 and 256 limits of a GIF
  // table.
  for (int colours : {2, 7, 16, 64, 255, 256}) {
    // The last argument is 0 for the split alone and 6 for the refined run; both must stay within
    // the asked size.
    const auto wu = palette::BuildHifiPalette(cells, colours, 0);
    const auto refined = palette::BuildHifiPalette(cells, colours, 6);
    EXPECT_LE(wu.size(), static_cast<std::size_t>(colours));
    EXPECT_LE(refined.size(), static_cast<std::size_t>(colours));
    // Rounding the means to whole levels may cost up to 3 x 0.5^2 per pixel.
    EXPECT_LE(palette::PaletteError(cells, refined), palette::PaletteError(cells, wu) + 0.75) << colours << " colours";
  }
  // More colours, less error.
  EXPECT_LT(palette::PaletteError(cells, palette::BuildHifiPalette(cells, 256)),
            palette::PaletteError(cells, palette::BuildHifiPalette(cells, 16)));
}

TEST(HifiPalette, ReducePictureInTheModeGivesAFullTableAndValidIndices) {
  const Picture source = Gradient(64, 48, 3, 4, 5);
  // Bits 1, 4 and 8 must give tables of 2, 16 and 256 entries: the table is always full size, even
  // where fewer colours would do.
  for (unsigned bits : {1u, 4u, 8u}) {
    const Picture reduced = palette::ReducePicture(source, palette::ReductionMode::ReduceHighFidelity,
                                               palette::DitherKind::DitherNone, bits);
    ASSERT_EQ(reduced.depth(), 8);
    ASSERT_EQ(reduced.width(), source.width());
    ASSERT_EQ(reduced.colorTable().size(), std::size_t{1} << bits);
    for (int y = 0; y < reduced.height(); ++y)
      for (int x = 0; x < reduced.width(); ++x) ASSERT_LT(reduced.row(y)[x], reduced.colorTable().size());
  }
  // It beats the octree palette on the same picture.
  const Picture octree = palette::ReducePicture(source, palette::ReductionMode::ReduceOptimized, palette::DitherKind::DitherNone, 8);
  const Picture hifi = palette::ReducePicture(source, palette::ReductionMode::ReduceHighFidelity, palette::DitherKind::DitherNone, 8);
  EXPECT_LT(MeanSquaredError(hifi, source), MeanSquaredError(octree, source));
}

// ---- The animation encoder -----------------------------------------------------------

struct ClipCase {
  // The name is passed to SCOPED_TRACE, so a failure reports which clip broke.
  std::string name;
  std::vector<Picture> frames;
  gif::HifiSettings settings;
};

std::vector<ClipCase> Clips() {
  std::vector<ClipCase> cases;
  auto add = [&](std::string name, std::vector<Picture> frames, gif::HifiSettings s = {}) {
    // Every case, including those with their own settings, runs with 3 threads.
    s.threads = 3;
    cases.push_back({std::move(name), std::move(frames), s});
  };
  std::vector<Picture> sliding, square, still, grainy;
  // Each frame shifts by 2 pixels and has no grain, so frames differ only by the slide.
  for (int i = 0; i < 6; ++i) sliding.push_back(Gradient(57, 41, i * 2, 0, 1));
  for (int i = 0; i < 6; ++i) square.push_back(MovingSquare(50, 33, i, 5));
  // Four identical frames: frames after the first change nothing and must be merged into the
  // first.
  for (int i = 0; i < 4; ++i) still.push_back(Gradient(31, 17, 0, 0, 1));
  // A different seed per frame gives each frame different grain, so almost every pixel changes
  // from frame to frame.
  for (int i = 0; i < 5; ++i) grainy.push_back(Gradient(48, 36, i, 8, 100 + i));
  add("sliding gradient", sliding);
  add("moving square", square);
  add("still frames", still);
  add("grain", grainy);
  gif::HifiSettings few;
  // Two colours is the lowest palette size; the decoder check bounds local maps by max(colours,
  // 2).
  few.colours = 2;
  add("two colours", grainy, few);
  gif::HifiSettings sixteen;
  sixteen.colours = 16;
  sixteen.ditherPercent = 50;
  sixteen.changeThreshold = 200;
  add("sixteen colours, half dither, tolerant", sliding, sixteen);
  gif::HifiSettings flat;
  flat.ditherPercent = 0;
  flat.changeThreshold = 30;
  add("no dither", square, flat);
  gif::HifiSettings runs;
  runs.runBias = 60;
  runs.lossy = 0;
  runs.lossyPercent = 0;
  add("runs, no lossy matching", grainy, runs);
  gif::HifiSettings lossy;
  lossy.lossy = 3000;
  lossy.lossyPercent = 2000;
  add("heavy lossy matching", square, lossy);
  add("heavy lossy matching on grain", grainy, lossy);
  // The second and third one-pixel frames are equal, so the third must be merged into the second.
  add("one pixel", {FewColours(1, 1, {{9, 9, 9}}, 1), FewColours(1, 1, {{200, 9, 9}}, 1), FewColours(1, 1, {{200, 9, 9}}, 1)});
  // A single row and a single column test the encoder at degenerate frame shapes.
  add("one row", {Gradient(70, 1, 0, 0, 1), Gradient(70, 1, 5, 0, 1)});
  add("one column", {Gradient(1, 70, 0, 3, 1), Gradient(1, 70, 0, 3, 2)});
  return cases;
}

TEST(HifiAnimation, AStandardDecoderCompositesWhatTheEncoderShows) {
  for (const ClipCase& c : Clips()) {
    SCOPED_TRACE(c.name);
    std::vector<Picture> shown;
    const auto bytes = Encode(c.frames, c.settings, &shown);
    ASSERT_EQ(shown.size(), c.frames.size());
    const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_FALSE(decoded.frames.empty());
    // The 0 that Encode passes to EncodeHighFidelity comes back as loop count 0.
    EXPECT_EQ(decoded.loopCount, 0);
    EXPECT_EQ(decoded.screenWidth, c.frames[0].width());
    EXPECT_EQ(decoded.screenHeight, c.frames[0].height());
    // A frame that changes nothing is not written and its time goes to the frame before:
    // each decoded frame stands for delay / 10 source frames.
    const std::vector<Picture> composited = testsupport::CompositeFrames(decoded);
    // `source` walks through the source frames; each decoded frame consumes delay / 10 of them.
    // With delays of 10, decoded delays 10, 20 and 10 cover source frames 0, 1-2 and 3.
    std::size_t source = 0;
    for (std::size_t j = 0; j < decoded.frames.size(); ++j) {
      const testsupport::DecodedFrame& f = decoded.frames[j];
      ASSERT_GT(f.delay, 0);
      ASSERT_EQ(f.delay % 10, 0);
      EXPECT_LE(f.localColorMap.size(), 256u);
      // The local map may not exceed the asked colour count, with a floor of 2.
      EXPECT_TRUE(f.localColorMap.size() <= static_cast<std::size_t>(std::max(c.settings.colours, 2)));
      for (int k = 0; k < f.delay / 10; ++k, ++source) {
        ASSERT_LT(source, shown.size());
        // Every source frame a decoded frame stands for must show exactly the composited picture,
        // since the merged frames changed nothing.
        ASSERT_TRUE(composited[j] == shown[source]) << "decoded frame " << j << ", source frame " << source;
      }
    }
    // Reaching the end exactly means no source frame was dropped or counted twice.
    EXPECT_EQ(source, c.frames.size());
    // The first frame covers the screen and has no transparency.
    EXPECT_EQ(decoded.frames[0].width, c.frames[0].width());
    // -1 marks no transparent index, so the first frame must be opaque.
    EXPECT_EQ(decoded.frames[0].transparentIndex, -1);
  }
}

// What a reader other than giflib shows, one 24-bit picture per GIF frame, read as raw RGB
// from its standard output; empty when it failed.
std::vector<Picture> ReadWith(const std::vector<std::string>& command, int width, int height) {
  const testsupport::RunResult r = testsupport::Run(command);
  std::vector<Picture> pictures;
  // One frame is width * height packed RGB triples with no row padding.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
  // Output that is not a whole number of frames gives no pictures, which then fails the caller's
  // frame-count assertion.
  if (r.exitCode != 0 || r.out.empty() || r.out.size() % bytes != 0) return pictures;
  for (std::size_t at = 0; at < r.out.size(); at += bytes) {
    Picture p(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Pixel (x, y) of a frame starts 3 * (y * width + x) bytes after the frame's start.
        const auto* px = reinterpret_cast<const std::uint8_t*>(r.out.data() + at + (static_cast<std::size_t>(y) * width + x) * 3);
        p.setPixel(x, y, Rgb{px[0], px[1], px[2]});
      }
    pictures.push_back(std::move(p));
  }
  return pictures;
}

TEST(HifiAnimation, ImageMagickAndFfmpegShowWhatTheEncoderShows) {
  std::vector<Picture> frames;
  // Five moving-square frames are followed by three grainy gradients of the same 60 x 40 size, so
  // the clip has both small changes and whole-frame changes.
  for (int i = 0; i < 5; ++i) frames.push_back(MovingSquare(60, 40, i, 7));
  for (int i = 0; i < 3; ++i) frames.push_back(Gradient(60, 40, i, 5, 60 + i));
  std::vector<Picture> shown;
  const auto bytes = Encode(frames, gif::HifiSettings{}, &shown);
  // The external readers take a file path, so the bytes are written to a temporary file first.
  const std::string path = testsupport::MakeTempDir("hifi-readers") + "/clip.gif";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(decoded.ok);
  // The source frame each GIF frame ends on (frames that change nothing add their time).
  std::vector<std::size_t> lastSource;
  std::size_t source = 0;
  for (const testsupport::DecodedFrame& f : decoded.frames) {
    // The running sum of delay / 10 gives the last source frame each GIF frame covers. For delays
    // 10, 20 and 10 that is 0, 2 and 3.
    source += static_cast<std::size_t>(f.delay / 10);
    lastSource.push_back(source - 1);
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> readers = {
      {"ImageMagick", {"/usr/bin/convert", path, "-coalesce", "-depth", "8", "rgb:-"}},
      {"ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                  "-pix_fmt", "rgb24", "-"}},
  };
  for (const auto& [name, command] : readers) {
    SCOPED_TRACE(name);
    const std::vector<Picture> seen = ReadWith(command, 60, 40);
    ASSERT_EQ(seen.size(), decoded.frames.size());
    // A reader shows a GIF frame for its whole delay, so it is compared with the last source frame
    // it covers.
    for (std::size_t j = 0; j < seen.size(); ++j) EXPECT_TRUE(seen[j] == shown[lastSource[j]]) << "frame " << j;
  }
}

TEST(HifiAnimation, KeepsCloserToTheSourceThanTheBestQualityMode) {
  std::vector<Picture> frames;
  for (int i = 0; i < 8; ++i) frames.push_back(Gradient(96, 64, i * 3, 3, 40 + i));
  std::vector<Picture> shown;
  Encode(frames, gif::HifiSettings{}, &shown);
  // "Best Quality" reduces all frames together, stacked into one strip, with one octree palette.
  Picture strip(96, 64 * static_cast<int>(frames.size()), 24);
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (int y = 0; y < 64; ++y) std::copy_n(frames[i].row(y), 96 * 3, strip.row(static_cast<int>(i) * 64 + y));
  const Picture reduced = palette::ReducePicture(strip, palette::ReductionMode::ReduceOptimized, palette::DitherKind::DitherNone, 8);
  std::vector<Picture> best;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Picture band(96, 64, 24);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) band.setPixel(x, y, reduced.pixel(x, static_cast<int>(i) * 64 + y));
    best.push_back(band);
  }
  const double hifi = Psnr(shown, frames);
  const double octree = Psnr(best, frames);
  // The encoder must beat the single shared palette by more than 1 dB over the whole clip.
  EXPECT_GT(hifi, octree + 1.0) << "hifi " << hifi << " dB, best " << octree << " dB";
}

TEST(HifiAnimation, IdenticalFramesKeepTheirPaletteAndCostNoFrame) {
  const Picture a = Gradient(60, 40, 0, 5, 9);
  const Picture b = MovingSquare(60, 40, 3, 4);
  gif::HifiSettings settings;
  // perFrame is compared by value: repeated pictures must share a palette, and different
  // neighbours must not.
  const gif::HifiPalettes palettes = gif::PlanHifiPalettes({a, b, b, a, a}, settings);
  ASSERT_EQ(palettes.perFrame.size(), 5u);
  EXPECT_EQ(palettes.perFrame[1], palettes.perFrame[2]);
  EXPECT_EQ(palettes.perFrame[3], palettes.perFrame[4]);
  EXPECT_NE(palettes.perFrame[0], palettes.perFrame[1]);

  // Grain of one level does not make a new palette either.
  Picture nudged = a;
  for (int y = 0; y < nudged.height(); y += 2)
    for (int x = 0; x < nudged.width(); x += 3) nudged.row(y)[x * 3] ^= 1;
  const gif::HifiPalettes close = gif::PlanHifiPalettes({a, nudged}, settings);
  EXPECT_EQ(close.perFrame[0], close.perFrame[1]);

  // The repeated frames are not written: their time goes to the one before.
  const auto bytes = Encode({a, a, a}, settings, nullptr, 7);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].delay, 21);
}

TEST(HifiAnimation, PlanningWhileFramesComeGivesTheSamePalettes) {
  std::vector<Picture> frames;
  for (int i = 0; i < 40; ++i) {
    // Runs of nearly equal frames (the palette is kept) broken by changes of scene.
    Picture p = i % 13 < 7 ? Gradient(40, 30, (i / 13) * 9, 0, 1) : MovingSquare(40, 30, i, 3);
    // The grain pattern's offsets depend on i, so no two consecutive frames are byte-identical.
    for (int y = i % 2; y < p.height(); y += 2)
      for (int x = i % 3; x < p.width(); x += 3) p.row(y)[x * 3] ^= 1;
    frames.push_back(std::move(p));
  }
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    gif::HifiSettings settings;
    settings.threads = threads;
    const gif::HifiPalettes whole = gif::PlanHifiPalettes(frames, settings);
    gif::THifiPalettePlanner planner(settings);
    // Feeding the frames one at a time must reach the same colours, assignments and mean error as
    // planning the whole list, for 1, 3 and 8 threads.
    for (const Picture& frame : frames) planner.Add(frame);
    const gif::HifiPalettes streamed = planner.Finish();
    EXPECT_EQ(streamed.colours, whole.colours);
    EXPECT_EQ(streamed.perFrame, whole.perFrame);
    EXPECT_EQ(streamed.meanError, whole.meanError);
  }
  // Some palettes were kept and some made afresh, so both paths of the choice ran.
  const gif::HifiPalettes whole = gif::PlanHifiPalettes(frames, gif::HifiSettings{});
  int kept = 0;
  for (std::size_t i = 1; i < whole.perFrame.size(); ++i) kept += whole.perFrame[i] == whole.perFrame[i - 1] ? 1 : 0;
  // A count above 0 and below 39 (the number of neighbouring pairs) shows both keeping and
  // rebuilding happened.
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 39);
  // A planner given nothing gives nothing, and one dropped unfinished stops cleanly.
  EXPECT_TRUE(gif::THifiPalettePlanner(gif::HifiSettings{}).Finish().perFrame.empty());
  {
    // The planner goes out of scope without Finish; the test only needs its destructor to return.
    gif::THifiPalettePlanner dropped(gif::HifiSettings{});
    for (const Picture& frame : frames) dropped.Add(frame);
  }
}

TEST(HifiAnimation, AMovingSquareIsWrittenAsTheRectangleItTouches) {
  std::vector<Picture> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(MovingSquare(80, 30, i, 10));
  // The small busy picture has almost as many colours as pixels, so the square's move
  // changes its best palette noticeably; this keeps the first palette throughout.
  gif::HifiSettings settings;
  // 25 is the keep setting that holds frame 0's palette through frame 2, as the assertion on the
  // next line requires.
  settings.paletteKeepPercent = 25;
  ASSERT_EQ(gif::PlanHifiPalettes(frames, settings).perFrame[0], gif::PlanHifiPalettes(frames, settings).perFrame[2]);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(Encode(frames, settings, nullptr));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.frames.size(), 3u);
  for (std::size_t j = 1; j < 3; ++j) {
    // The square moved 10 pixels right: old and new place, 16 x 6 at most around row 10.
    EXPECT_LE(decoded.frames[j].width, 16 + 4) << j;
    EXPECT_LE(decoded.frames[j].height, 6 + 4) << j;
    // A non-negative transparent index shows that unchanged pixels inside the rectangle are left
    // transparent.
    EXPECT_GE(decoded.frames[j].transparentIndex, 0) << j;
  }
}

TEST(HifiAnimation, LowerSettingsGiveSmallerFilesOnGrain) {
  std::vector<Picture> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(Gradient(96, 64, i, 10, 70 + i));
  gif::HifiSettings full;
  gif::HifiSettings low;
  // Fewer colours, no dithering and a higher change threshold must each give up size; together
  // they must give a smaller file on grainy frames.
  low.colours = 32;
  low.ditherPercent = 0;
  low.changeThreshold = 400;
  EXPECT_LT(Encode(frames, low, nullptr).size(), Encode(frames, full, nullptr).size());
}

TEST(HifiAnimation, LossyMatchingShortensTheFileAndStaysNearTheSource) {
  std::vector<Picture> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(Gradient(120, 80, i * 2, 6, 300 + i));
  gif::HifiSettings exact;
  exact.lossy = 0;
  exact.lossyPercent = 0;
  // The lossy settings copy the exact ones, so only the lossy field differs between the two runs.
  gif::HifiSettings lossy = exact;
  lossy.lossy = 400;
  std::vector<Picture> shownExact, shownLossy;
  const auto exactBytes = Encode(frames, exact, &shownExact);
  const auto lossyBytes = Encode(frames, lossy, &shownLossy);
  EXPECT_LT(lossyBytes.size(), exactBytes.size());
  // Each pixel strays at most sqrt(400) = 20 levels farther than its dithered colour, so the
  // whole stays within a few dB.
  EXPECT_GT(Psnr(shownLossy, frames), Psnr(shownExact, frames) - 4.0);
}

TEST(HifiAnimation, RefusesFramesOfDifferentSizesAndMismatchedDelays) {
  gif::TGIFImage doc;
  // Frames of different sizes raise a GIFException; a delay list of the wrong length raises
  // std::invalid_argument.
  EXPECT_THROW(gif::EncodeHighFidelity({Gradient(8, 8, 0, 0, 1), Gradient(9, 8, 0, 0, 1)}, {1, 1}, {}, doc, std::nullopt),
               gif::GIFException);
  EXPECT_THROW(gif::EncodeHighFidelity({Gradient(8, 8, 0, 0, 1)}, {1, 2}, {}, doc, std::nullopt), std::invalid_argument);
  // An empty clip is accepted and produces no frames.
  gif::EncodeHighFidelity({}, {}, {}, doc, std::nullopt);
  EXPECT_EQ(doc.FrameCount(), 0);
}

// ---- Fitting a size ---------------------------------------------------------------------

TEST(HifiFit, TheLadderOnlyEverGivesUpQuality) {
  const std::vector<gif::HifiSettings> ladder = gif::HifiQualityLadder();
  ASSERT_GT(ladder.size(), 5u);
  // The first step of the ladder is the default settings; the last step is 2 colours without
  // dithering.
  EXPECT_EQ(ladder.front(), gif::HifiSettings{});
  EXPECT_EQ(ladder.back().colours, 2);
  EXPECT_EQ(ladder.back().ditherPercent, 0);
  for (std::size_t k = 1; k < ladder.size(); ++k) {
    const gif::HifiSettings& a = ladder[k - 1];
    const gif::HifiSettings& b = ladder[k];
    // Consecutive steps must differ, and each setting may move only toward lower quality.
    EXPECT_FALSE(a == b) << k;
    EXPECT_LE(b.colours, a.colours) << k;
    EXPECT_LE(b.ditherPercent, a.ditherPercent) << k;
    EXPECT_GE(b.changeThreshold, a.changeThreshold) << k;
    EXPECT_GE(b.lossy, a.lossy) << k;
    EXPECT_GE(b.lossyPercent, a.lossyPercent) << k;
  }
}

TEST(HifiFit, ChoosesAStepThatFitsRightAfterOneThatDoesNot) {
  std::vector<Picture> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(Gradient(64, 48, i * 3, 8, 500 + i));
  const std::vector<std::uint32_t> delays(frames.size(), 10);
  const std::vector<gif::HifiSettings> ladder = gif::HifiQualityLadder();
  auto sizeOf = [&](const gif::HifiSettings& s) {
    gif::TGIFImage doc;
    gif::EncodeHighFidelity(frames, delays, s, doc, std::uint16_t{0});
    return gif::EncodedSize(doc);
  };
  // The first step gives the largest file and the last step the smallest. The limits checked below
  // lie above, between, at and below these two sizes.
  const std::uint64_t best = sizeOf(ladder.front());
  const std::uint64_t lowest = sizeOf(ladder.back());
  ASSERT_LT(lowest, best);
  for (const std::uint64_t limit : {best * 2, best, (best + lowest) / 2, lowest + (best - lowest) / 5, lowest, lowest - 1}) {
    SCOPED_TRACE(limit);
    const gif::HifiFit fit = gif::FitHighFidelity(frames, delays, std::uint16_t{0}, limit);
    // Below the smallest step nothing fits. No document is returned, and smallestBytes reports
    // what the last step reached.
    if (limit < lowest) {
      EXPECT_FALSE(fit.fits);
      EXPECT_EQ(fit.document, nullptr);
      EXPECT_EQ(fit.smallestBytes, lowest);
      continue;
    }
    ASSERT_TRUE(fit.fits);
    ASSERT_NE(fit.document, nullptr);
    EXPECT_LE(fit.bytes, limit);
    // The reported byte count must match the returned document's actual encoded size.
    EXPECT_EQ(gif::EncodedSize(*fit.document), fit.bytes);
    EXPECT_EQ(fit.settings, ladder[static_cast<std::size_t>(fit.step)]);
    if (fit.step > 0) {
      // The step before the chosen one must exceed the limit, so the first step that fits is the
      // one taken.
      EXPECT_GT(sizeOf(ladder[static_cast<std::size_t>(fit.step - 1)]), limit);
    }
    // The same frames and limit choose the same step and bytes.
    const gif::HifiFit again = gif::FitHighFidelity(frames, delays, std::uint16_t{0}, limit);
    EXPECT_EQ(again.step, fit.step);
    gif::MemorySink a, b;
    fit.document->SaveToStream(a);
    again.document->SaveToStream(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
  }
}

TEST(HifiFit, EstimateOfTheWholeRunIsItsSize) {
  std::vector<Picture> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(Gradient(48, 32, i, 4, 900 + i));
  gif::TGIFImage doc;
  gif::EncodeHighFidelity(frames, std::vector<std::uint32_t>(frames.size(), 10), {}, doc, std::uint16_t{0});
  // With a second argument equal to the frame count, the estimate must equal the real encoded
  // size. With 50 it must exceed five times that size, and with no frames it is 0.
  EXPECT_EQ(gif::EstimateHighFidelitySize(frames, 5), gif::EncodedSize(doc));
  EXPECT_GT(gif::EstimateHighFidelitySize(frames, 50), 5 * gif::EncodedSize(doc));
  EXPECT_EQ(gif::EstimateHighFidelitySize({}, 5), 0u);
}

}  // namespace
