// The animated WebP, APNG and AVIF writers, read back by independent decoders (libwebp's
// animation decoder, FFmpeg's apng demuxer and decoder, libavif's decoder).
#include "output/animation_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "animation_reader.h"
#include "clips.h"
#include "small_disk.h"
#include "output/animation_output.h"
#include "output/animation_size_estimate.h"
#include "output/apng_writer.h"
#include "output/avif_writer.h"
#include "output/picture_metrics.h"
#include "output/picture_ops.h"

namespace output {
namespace {

using platform::Picture;
using platform::Rgb;

// Keeps only the low eight bits, so values past the byte range wrap instead of clamping: 300 gives
// 44 and -1 gives 255.
std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Frame `n` of a small moving scene: a smooth gradient drifting with n and a saturated square
// that travels, so every frame differs and a lossy encoder has edges and flat areas to keep.
Picture Scene(int n, int width, int height, int depth) {
  // Each pixel is set through setPixel with an Rgb colour, so the same code serves depth 24 and
  // depth 32 frames.
  Picture picture(width, height, depth);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The square is 12 by 12 pixels and moves 3 pixels right per frame: at n = 2 it covers x 10
      // to 21 and y 6 to 17. On a narrow frame it runs off the right edge, and only the part
      // inside the frame is drawn.
      const bool square = x >= 4 + 3 * n && x < 16 + 3 * n && y >= 6 && y < 18;
      // Gradient channels wrap through Byte rather than saturating. At x = 100 and n = 0 the red
      // channel is 300, which becomes 44. Blue falls by one per step in x or y and rises by one
      // per frame.
      picture.setPixel(x, y, square ? Rgb{230, 40, 30} : Rgb{Byte(x * 3 + n * 5), Byte(60 + y * 3), Byte(200 - x - y + n)});
    }
  }
  return picture;
}

// Frame `n` at 8 bits over a 16-colour table; the square moves, the rest stays.
Picture IndexedScene(int n, int width, int height, int colours = 16) {
  // An 8-bit picture here holds an index per pixel into its own colour table, which starts empty
  // and is filled below.
  Picture picture(width, height, 8);
  // Entry i steps evenly from 0 to 255 in red, with green running the other way. The divisor is
  // colours - 1, so colours must be at least 2. With 16 colours, entry 15 is red 255, green 0 and
  // blue 555, which wraps to 43.
  for (int i = 0; i < colours; ++i)
    picture.colorTable().push_back({Byte(i * 255 / (colours - 1)), Byte(255 - i * 255 / (colours - 1)), Byte(i * 37)});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The square is 6 by 6 pixels and moves 2 pixels right per frame.
      const bool square = x >= 2 + 2 * n && x < 8 + 2 * n && y >= 3 && y < 9;
      // The square takes the last index, and the background cycles through indices 0 to colours -
      // 2 in 4 by 4 blocks, so the last colour appears only in the square. With 2 colours the
      // background is all index 0 and the square is index 1.
      picture.row(y)[x] = static_cast<std::uint8_t>(square ? colours - 1 : (x / 4 + y / 4) % (colours - 1));
    }
  }
  return picture;
}

// Pixels no encoder can shrink much (for filling a small disk).
Picture Noise(int seed, int width, int height) {
  // At 24 bits each row holds three bytes per pixel, which is why the inner loop runs to width * 3
  // and writes raw bytes, not pixels.
  Picture picture(width, height, 24);
  // The seed shifts the starting state, so different seeds give different noise for the same size.
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      // Three shift-and-xor steps advance the generator once for every byte written.
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      // Only the low byte of the state is stored.
      picture.row(y)[x] = static_cast<std::uint8_t>(state);
    }
  return picture;
}

// One still scene under a grain that is new in every frame: what each frame costs stays the
// same however long the run, so a few frames must foretell many.
Picture GrainyStill(int n, int width, int height) {
  // Every frame starts from the same frame 0 of Scene, so the content underneath never moves and
  // only the grain differs.
  Picture picture = Scene(0, width, height, 24);
  // The start state depends on n, so each frame gets its own grain while the same n always
  // reproduces it.
  std::uint32_t state = 2463534242u ^ (static_cast<std::uint32_t>(n + 1) * 2654435761u);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      // state % 33 - 16 gives an offset from -16 to 16, and the result is clamped to 0..255. A
      // byte of 250 with an offset of +10 becomes 255, not 4.
      picture.row(y)[x] = Byte(std::clamp(picture.row(y)[x] + static_cast<int>(state % 33) - 16, 0, 255));
    }
  return picture;
}

// Builds frames 0 to count - 1 of Scene, so the square has moved 3 pixels between neighbours.
std::vector<Picture> Scenes(int count, int width, int height, int depth) {
  std::vector<Picture> frames;
  for (int n = 0; n < count; ++n) frames.push_back(Scene(n, width, height, depth));
  return frames;
}

// Writes frames to path (memory when empty); the bytes.
std::vector<std::uint8_t> WriteAnimation(const AnimationOptions& options, const std::vector<Picture>& frames,
                                         const std::vector<int>& delays, std::uint16_t plays, const std::string& path = {}) {
  // The factory throws AnimationError on options that CheckAnimationOptions refuses, so a bad
  // option fails here before any file is touched.
  const auto writer = MakeAnimationWriter(options);
  // The canvas size comes from the first frame. Frames must therefore be non-empty, and delays
  // must have at least as many entries as frames.
  writer->Begin(frames.front().width(), frames.front().height(), plays, path);
  // Each frame is paired with the delay at the same position, in milliseconds.
  for (std::size_t i = 0; i < frames.size(); ++i) writer->AddFrame(frames[i], delays[i]);
  writer->Finish();
  // With a path, the bytes are read back from the file after Finish, so a test checks what
  // actually landed on disk.
  return path.empty() ? writer->Bytes() : testsupport::ReadFileBytes(path);
}

// Tallies only the common prefix of the two lists, so a missing or extra frame is not caught here.
// Callers that care check the sizes first.
FidelityTally Compare(const std::vector<Picture>& expected, const std::vector<Picture>& shown) {
  FidelityTally tally;
  for (std::size_t i = 0; i < std::min(expected.size(), shown.size()); ++i) tally.Add(expected[i], shown[i]);
  return tally;
}

// Frames equal pixel for pixel (any depths).
void ExpectSamePictures(const std::vector<Picture>& expected, const std::vector<Picture>& shown) {
  // ASSERT stops at the first mismatch, so a broken file reports one pixel instead of thousands.
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Only widths are compared directly. Heights follow from expected, so a shorter decoded frame
    // would surface through the pixel loop.
    ASSERT_EQ(shown[i].width(), expected[i].width());
    // Compares what pixel() reports for each position. That is how an indexed frame can be matched
    // against a decoded true-colour one.
    for (int y = 0; y < expected[i].height(); ++y)
      for (int x = 0; x < expected[i].width(); ++x)
        ASSERT_EQ(shown[i].pixel(x, y), expected[i].pixel(x, y)) << "frame " << i << " at " << x << "," << y;
  }
}

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  // Directory order is unspecified. Callers therefore only check for emptiness, count the entries,
  // or compare against a single name.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

// Reads the whole file so that small text placeholders can be compared exactly.
std::string Slurp(const std::string& path) {
  const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// next line reads or replaces the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every other field keeps its default; tests change only what their case is about.
AnimationOptions OptionsFor(AnimationFormat format) {
  AnimationOptions options;
  options.Format = format;
  return options;
}

// The formats that every whole-file test below runs over, each in turn.
const AnimationFormat kFormats[] = {AnimationFormat::WebP, AnimationFormat::Apng, AnimationFormat::Avif};

// --- Options -------------------------------------------------------------------------------

TEST(AnimationOptionsTest, RangesAreCheckedWhenTheWriterIsMade) {
  // An empty problem marks usable options; any other text is the exact message expected from both
  // the checker and the factory.
  struct Case {
    const char* name;
    AnimationOptions options;
    const char* problem;  // "" for usable options
  };
  // Starts from default options and applies one change, so each case differs from the defaults
  // only in the fields it names.
  auto with = [](auto change) {
    AnimationOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"defaults", {}, ""},
      {"quality 0 and 100", with([](auto& o) { o.Quality = 100; o.Method = 0; o.Speed = 10; }), ""},
      {"quality 101", with([](auto& o) { o.Quality = 101; }), "Quality 101 is outside 0 to 100"},
      {"quality -2", with([](auto& o) { o.Quality = -2; }), "Quality -2 is outside 0 to 100"},
      {"method 7", with([](auto& o) { o.Method = 7; }), "WebP method 7 is outside 0 to 6"},
      {"speed 11", with([](auto& o) { o.Speed = 11; }), "AVIF speed 11 is outside 0 to 10"},
      {"threads -1", with([](auto& o) { o.Threads = -1; }), "Threads -1 is outside 0 to 256"},
      {"format 3", with([](auto& o) { o.Format = static_cast<AnimationFormat>(3); }), "Unknown animation format 3"},
  };
  // The checker and the factory must agree: usable options yield a writer, and refused ones make
  // the factory throw AnimationError carrying the same text the checker returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckAnimationOptions(c.options), c.problem);
    if (*c.problem == '\0') {
      EXPECT_NE(MakeAnimationWriter(c.options), nullptr);
    } else {
      try {
        // Reaching the next line means the factory returned instead of throwing.
        MakeAnimationWriter(c.options);
        ADD_FAILURE() << "a writer was made";
      } catch (const AnimationError& e) {
        EXPECT_EQ(std::string(e.what()), c.problem);
      }
    }
  }
}

TEST(AnimationOptionsTest, PlaysCountShowingsWhereTheGifCountsRepeats) {
  // AlwaysCycling maps to 0, which the writers pass on as the loop count that the WebP and APNG
  // tests below read back.
  EXPECT_EQ(PlaysForCycle(CycleItem::AlwaysCycling), 0);
  // The other items give the number of times shown, one to one: FiveTimes gives 5.
  EXPECT_EQ(PlaysForCycle(CycleItem::FiveTimes), 5);
  EXPECT_EQ(PlaysForCycle(CycleItem::TwoTimes), 2);
  EXPECT_EQ(PlaysForCycle(CycleItem::OneTime), 1);
}

// --- Animated WebP -------------------------------------------------------------------------

TEST(WebPWriterTest, FramesDelaysAndPlaysReadBackByLibwebp) {
  // Each case chooses compression, quality, input depth and play count, and gives the delays whose
  // length sets the frame count.
  struct Case {
    const char* name;
    WebPCompression compression;
    int quality;
    int depth;
    std::uint16_t plays;
    std::vector<int> delays;
    double minPsnr;  // 0: lossless, the pictures must be equal
  };
  // On frames this small the red square's edges, their colour at a quarter resolution, keep
  // lossy PSNR near 31 dB at any quality; a channel mix-up or a misplaced frame falls far below.
  const Case cases[] = {
      {"lossy at the default quality", WebPCompression::Lossy, -1, 24, 0, {100, 100, 100, 100}, 28},
      {"lossy 32-bit, uneven delays", WebPCompression::Lossy, 95, 32, 3, {40, 33, 1000, 7}, 29},
      {"lossless", WebPCompression::Lossless, -1, 24, 1, {100, 50, 250}, 0},
      {"lossless from 8-bit frames", WebPCompression::Lossless, 20, 8, 2, {70, 70, 70}, 0},
      {"mixed", WebPCompression::Mixed, 80, 24, 5, {120, 80, 60, 300}, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Picture> frames;
    // Depth 8 uses the 16-colour indexed scene. Other depths use the RGB scene at 24 or 32 bits,
    // all at 60 by 40.
    for (std::size_t n = 0; n < c.delays.size(); ++n)
      frames.push_back(c.depth == 8 ? IndexedScene(static_cast<int>(n), 60, 40) : Scene(static_cast<int>(n), 60, 40, c.depth));
    AnimationOptions options = OptionsFor(AnimationFormat::WebP);
    options.Compression = c.compression;
    // A quality of -1 leaves the writer's default, as the first case's name says, while -2 is
    // refused by the options test above.
    options.Quality = c.quality;
    // Encodes in memory and hands the bytes to libwebp's animation decoder.
    const testsupport::DecodedAnimation read = testsupport::DecodeWebP(WriteAnimation(options, frames, c.delays, c.plays));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, 60);
    EXPECT_EQ(read.height, 40);
    // The play count must reach the file unchanged as its loop count.
    EXPECT_EQ(read.loopCount, c.plays);
    // Delays must come back exactly. None of these cases repeats a frame or uses 0, so none is
    // merged or raised.
    EXPECT_EQ(read.delaysMs, c.delays);
    if (c.minPsnr == 0) {
      // Lossless output must match pixel for pixel, even from indexed 8-bit frames, whose table
      // colours must come back exactly.
      ExpectSamePictures(frames, read.frames);
    } else {
      ASSERT_EQ(read.frames.size(), frames.size());
      EXPECT_GE(Compare(frames, read.frames).Psnr(), c.minPsnr);
    }
  }
}

TEST(WebPWriterTest, ZeroDelayIsTheShortestWebPCanSayAndARepeatedFrameLengthensTheOneBefore) {
  // Frames 1 and 2 are identical.
  const std::vector<Picture> frames = {Scene(0, 32, 24, 24), Scene(1, 32, 24, 24), Scene(1, 32, 24, 24), Scene(2, 32, 24, 24)};
  AnimationOptions options = OptionsFor(AnimationFormat::WebP);
  options.Compression = WebPCompression::Lossless;
  // Delays are 0, 100, 50 and 30 ms, with 0 plays.
  const auto read = testsupport::DecodeWebP(WriteAnimation(options, frames, {0, 100, 50, 30}, 0));
  ASSERT_TRUE(read.ok) << read.error;
  // The 0 ms delay comes back as 1. The repeated frame is folded into the one before it, giving
  // 100 + 50 = 150 ms, which leaves three frames in all.
  EXPECT_EQ(read.delaysMs, (std::vector<int>{1, 150, 30}));
  // The decoded frames must equal frames 0, 1 and 3, because frame 2 was merged into frame 1.
  ExpectSamePictures({frames[0], frames[1], frames[3]}, read.frames);
}

TEST(WebPWriterTest, HigherQualityGivesCloserPicturesInMoreBytes) {
  const std::vector<Picture> frames = Scenes(4, 64, 48, 24);
  const std::vector<int> delays(4, 100);
  // Both tallies start at 0 so the first quality passes. Each higher quality must then beat the
  // previous one in PSNR and in size.
  double lastPsnr = 0;
  std::size_t lastBytes = 0;
  for (int quality : {10, 50, 90}) {
    SCOPED_TRACE(quality);
    AnimationOptions options = OptionsFor(AnimationFormat::WebP);
    options.Quality = quality;
    const std::vector<std::uint8_t> bytes = WriteAnimation(options, frames, delays, 0);
    const auto read = testsupport::DecodeWebP(bytes);
    ASSERT_TRUE(read.ok) << read.error;
    const double psnr = Compare(frames, read.frames).Psnr();
    // At qualities 10, 50 and 90 on the same frames, a PSNR that fails to rise would mean the
    // quality setting is not reaching the encoder.
    EXPECT_GT(psnr, lastPsnr);
    EXPECT_GT(bytes.size(), lastBytes);
    lastPsnr = psnr;
    lastBytes = bytes.size();
  }
}

TEST(WebPWriterTest, SharpColourKeepsSaturatedEdgesCloser) {
  const std::vector<Picture> frames = Scenes(3, 64, 48, 24);
  const std::vector<int> delays(3, 100);
  AnimationOptions plain = OptionsFor(AnimationFormat::WebP);
  plain.Quality = 90;
  // Copies the plain options so that SharpColour is the only difference between the two runs.
  AnimationOptions sharp = plain;
  sharp.SharpColour = true;
  const auto plainRead = testsupport::DecodeWebP(WriteAnimation(plain, frames, delays, 0));
  const auto sharpRead = testsupport::DecodeWebP(WriteAnimation(sharp, frames, delays, 0));
  ASSERT_TRUE(plainRead.ok && sharpRead.ok);
  // Sharp colour must gain more than 0.3 dB over the plain run on the same frames.
  EXPECT_GT(Compare(frames, sharpRead.frames).Psnr(), Compare(frames, plainRead.frames).Psnr() + 0.3);
}

// --- APNG ----------------------------------------------------------------------------------

TEST(ApngDelayTest, FractionsAreExactWhereSixteenBitsAllow) {
  struct Case {
    int ms;
    std::uint16_t numerator, denominator;
  };
  // Delays reduce to lowest terms when the numerator fits: 100 ms is 1/10 s and 65536 ms is
  // 8192/125. Otherwise they fall back to rounded hundredths: 123457 ms becomes 12346/100, and
  // 655349 ms becomes 65535/100. Zero comes back as 0/1000.
  const Case cases[] = {
      {0, 0, 1000},      {100, 1, 10},       {33, 33, 1000},      {1000, 1, 1},
      {65535, 13107, 200}, {65536, 8192, 125}, {655350, 13107, 20}, {123457, 12346, 100},
      {655349, 65535, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    // Returns a numerator and denominator in seconds.
    const auto [numerator, denominator] = ApngDelayFraction(c.ms);
    EXPECT_EQ(numerator, c.numerator);
    EXPECT_EQ(denominator, c.denominator);
  }
}

class ApngWriterTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder through this default member initializer.
  std::string dir_ = testsupport::MakeTempDir("apng");
};

TEST_F(ApngWriterTest, FramesDelaysAndPixelsReadBackByFFmpeg) {
  // Frames that repeat, change in one pixel or change throughout: every one must come back
  // exactly, whichever rectangle and blending the writer chose for it.
  const Picture a = Scene(0, 48, 32, 24);
  // Differs from a only in the bottom-right pixel, the smallest change a frame can carry.
  Picture onePixel = a;
  onePixel.setPixel(47, 31, {1, 2, 3});
  const Picture b = Scene(3, 48, 32, 24);
  Picture indexedTwo = IndexedScene(0, 48, 32);
  // Changes one index at the same corner, so the indexed file also sees a one-pixel change.
  indexedTwo.row(31)[47] = 3;
  // Two-colour tables; the squares of the two frames sit 2 pixels apart.
  Picture twoColours = IndexedScene(0, 48, 32, 2);
  Picture twoColoursNext = IndexedScene(1, 48, 32, 2);
  // Tables with all 256 entries, so the palette leaves no index free.
  Picture full = IndexedScene(0, 48, 32, 256);
  Picture fullNext = IndexedScene(4, 48, 32, 256);
  struct Case {
    const char* name;
    std::vector<Picture> frames;
    std::vector<int> delays;
  };
  const Case cases[] = {
      {"RGB: repeat, one pixel, everything", {a, a, onePixel, b}, {100, 33, 7, 1000}},
      {"RGB from 32-bit frames", {ToDepth24(a), Scene(1, 48, 32, 32), Scene(2, 48, 32, 32)}, {50, 65536, 655350}},
      {"palette of 16 with unchanged pixels transparent",
       {IndexedScene(0, 48, 32), IndexedScene(0, 48, 32), indexedTwo, IndexedScene(5, 48, 32)},
       {100, 100, 100, 10}},
      // FFmpeg 5.1 misreads packed 1 to 4-bit frames that start right of x = 0: two colours must still work.
      {"palette of 2", {twoColours, twoColoursNext, twoColours}, {80, 80, 80}},
      {"palette of 256, nothing spare for transparency", {full, fullNext, full}, {40, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes to the same path, replacing the previous case's file.
    const std::string path = dir_ + "/out.png";
    // Zero plays; only the frames and delays are checked here.
    WriteAnimation(OptionsFor(AnimationFormat::Apng), c.frames, c.delays, 0, path);
    const testsupport::DecodedAnimation read = testsupport::DecodeApng(path);
    ASSERT_TRUE(read.ok) << read.error;
    // APNG stores delays as fractions, so an inexact fraction shows up here as a changed delay.
    EXPECT_EQ(read.delaysMs, c.delays);
    ExpectSamePictures(c.frames, read.frames);
  }
}

TEST_F(ApngWriterTest, FrameAndPlayCountsReachFFmpeg) {
  // Includes 0 plays and a single-frame file, so the play count must be written even when there is
  // nothing to animate.
  for (std::uint16_t plays : {1, 2, 5, 0}) {
    for (int count : {1, 4}) {
      SCOPED_TRACE(std::to_string(plays) + " plays, " + std::to_string(count) + " frames");
      const std::string path = dir_ + "/plays.png";
      WriteAnimation(OptionsFor(AnimationFormat::Apng), Scenes(count, 20, 16, 24), std::vector<int>(count, 10), plays, path);
      const testsupport::DecodedAnimation read = testsupport::DecodeApng(path);
      ASSERT_TRUE(read.ok) << read.error;
      EXPECT_EQ(read.frames.size(), static_cast<std::size_t>(count));
      EXPECT_EQ(read.loopCount, plays);
    }
  }
}

TEST_F(ApngWriterTest, AFrameStoresOnlyWhatChanged) {
  // A second frame that differs in one pixel costs a few dozen bytes, one that differs
  // throughout about as much as the first.
  const Picture first = Noise(1, 64, 64);
  Picture onePixel = first;
  onePixel.setPixel(30, 40, {0, 0, 0});
  const AnimationOptions options = OptionsFor(AnimationFormat::Apng);
  // A one-frame file serves as the baseline for the two that follow.
  const std::size_t alone = WriteAnimation(options, {first}, {100}, 0).size();
  const std::size_t small = WriteAnimation(options, {first, onePixel}, {100, 100}, 0).size();
  const std::size_t large = WriteAnimation(options, {first, Noise(2, 64, 64)}, {100, 100}, 0).size();
  // Size values are unsigned, so these subtractions assume both two-frame files are larger than
  // the baseline.
  EXPECT_LT(small - alone, 100u);
  // A frame that differs everywhere must add at least 90% of the baseline's size.
  EXPECT_GT(large - alone, alone * 9 / 10);
}

TEST_F(ApngWriterTest, IndexedFileRefusesColoursOutsideItsPalette) {
  Picture other = IndexedScene(1, 16, 16);
  // Entry 3 now holds a colour the first frame's table lacks, and the pixel below uses it.
  other.colorTable()[3] = {1, 2, 3};  // a colour the first frame's table lacks
  other.row(0)[0] = 3;
  const std::string path = dir_ + "/indexed.png";
  const auto writer = MakeAnimationWriter(OptionsFor(AnimationFormat::Apng));
  // Writes to a file path, so the cleanup after the refusal can be checked on disk.
  writer->Begin(16, 16, 0, path);
  writer->AddFrame(IndexedScene(0, 16, 16), 100);
  try {
    writer->AddFrame(other, 100);
    FAIL() << "a colour outside the palette was written";
  } catch (const AnimationError& e) {
    // Frames are counted from 1, so the second AddFrame is reported as frame 2.
    EXPECT_STREQ(e.what(), "Frame 2 has colours outside the animated PNG's palette (taken from the first frame)");
  }
  // The writer is still alive here, neither aborted nor finished, yet the folder must already be
  // empty, target and temporary both.
  EXPECT_TRUE(FolderEntries(dir_).empty());
}

TEST_F(ApngWriterTest, ReorderedTableAndTrueColourFramesMapIntoThePalette) {
  // The same pictures as the first frame's palette, given through another table order and at 24 bits.
  const Picture first = IndexedScene(0, 24, 16);
  // Reversing the table and turning each index i into 15 - i keeps every pixel's colour, so this
  // frame still shows IndexedScene(2).
  Picture reordered = IndexedScene(2, 24, 16);
  std::reverse(reordered.colorTable().begin(), reordered.colorTable().end());
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) reordered.row(y)[x] = static_cast<std::uint8_t>(15 - reordered.row(y)[x]);
  // A true-colour frame that uses only palette colours, so every pixel can be mapped back into the
  // palette.
  const Picture trueColour = ToDepth24(IndexedScene(4, 24, 16));
  const std::string path = dir_ + "/mapped.png";
  WriteAnimation(OptionsFor(AnimationFormat::Apng), {first, reordered, trueColour}, {100, 100, 100}, 0, path);
  const auto read = testsupport::DecodeApng(path);
  ASSERT_TRUE(read.ok) << read.error;
  // Decoded frames must show the colours given, whatever table order or depth carried them.
  ExpectSamePictures({first, IndexedScene(2, 24, 16), trueColour}, read.frames);
}

// --- Animated AVIF -------------------------------------------------------------------------

TEST(AvifWriterTest, FramesTimingAndColourTagsReadBackByLibavif) {
  // Each case sets quality, whether chroma is kept at full resolution, input depth, size and
  // delays, and gives the expected pixel format and lowest PSNR.
  struct Case {
    const char* name;
    int quality;
    bool fullChroma;
    int depth;
    int width, height;
    std::vector<int> delays;
    int yuvFormat;  // avifPixelFormat: 1 4:4:4, 3 4:2:0
    double minPsnr;
  };
  const Case cases[] = {
      {"default 4:2:0", -1, false, 24, 64, 48, {100, 100, 100}, 3, 30},
      {"4:4:4, uneven delays, 32-bit", 90, true, 32, 64, 48, {40, 33, 1000, 0}, 1, 38},
      {"8-bit frames, 4:4:4", 70, true, 8, 64, 48, {70, 70, 70}, 1, 28},
      {"odd sides at 4:2:0 (the square's edges weigh more)", 80, false, 24, 45, 27, {100, 100}, 3, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Picture> frames;
    for (std::size_t n = 0; n < c.delays.size(); ++n) {
      const int i = static_cast<int>(n);
      frames.push_back(c.depth == 8 ? IndexedScene(i, c.width, c.height) : Scene(i, c.width, c.height, c.depth));
    }
    AnimationOptions options = OptionsFor(AnimationFormat::Avif);
    options.Quality = c.quality;
    options.FullChroma = c.fullChroma;
    const testsupport::DecodedAnimation read = testsupport::DecodeAvif(WriteAnimation(options, frames, c.delays, 0));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    // A timescale of 1000 makes each delay a count of milliseconds.
    EXPECT_EQ(read.timescale, 1000u);
    std::vector<int> expected = c.delays;
    // Zero delays are expected to come back as 1 ms; every other delay comes back unchanged.
    for (int& delay : expected) delay = std::max(delay, 1);
    EXPECT_EQ(read.delaysMs, expected);
    EXPECT_EQ(read.yuvFormat, c.yuvFormat);
    EXPECT_EQ(read.colorPrimaries, 1);            // BT.709
    EXPECT_EQ(read.transferCharacteristics, 13);  // sRGB
    EXPECT_EQ(read.matrixCoefficients, 1);        // BT.709
    ASSERT_EQ(read.frames.size(), frames.size());
    EXPECT_GE(Compare(frames, read.frames).Psnr(), c.minPsnr);
  }
}

TEST(AvifWriterTest, QualityMapsOntoTheWholeQuantizerRange) {
  // All four points fit rounding 63 × (100 − quality) / 100: quality 50 gives 31.5, which becomes
  // 32, and quality 60 gives 25.2, which becomes 25.
  EXPECT_EQ(AvifQuantizerFor(100), 0);
  EXPECT_EQ(AvifQuantizerFor(0), 63);
  EXPECT_EQ(AvifQuantizerFor(50), 32);
  EXPECT_EQ(AvifQuantizerFor(60), 25);
}

// --- Size estimate ---------------------------------------------------------------------------

TEST(AnimationSizeEstimateTest, AFewFramesForetellTheWholeFile) {
  std::vector<Picture> frames;
  // Every frame has fresh grain, so each one costs about the same and 6 frames can stand for 24.
  for (int n = 0; n < 24; ++n) frames.push_back(GrainyStill(n, 96, 54));
  // The estimate sees only the first 6 frames.
  const std::vector<Picture> sample(frames.begin(), frames.begin() + 6);
  AnimationOptions lossless = OptionsFor(AnimationFormat::WebP);
  lossless.Compression = WebPCompression::Lossless;
  for (const AnimationOptions& options :
       {OptionsFor(AnimationFormat::WebP), lossless, OptionsFor(AnimationFormat::Apng), OptionsFor(AnimationFormat::Avif)}) {
    SCOPED_TRACE(std::string(FactsOf(options.Format).Name) + (options.Compression == WebPCompression::Lossless ? " lossless" : ""));
    // The real size of all 24 frames at 100 ms each.
    const double real = static_cast<double>(WriteAnimation(options, frames, std::vector<int>(24, 100), 0).size());
    // Asks for the size of 24 frames of 100 ms, judged from the 6-frame sample.
    const double estimate = static_cast<double>(EstimateAnimationSize(options, sample, 24, 100));
    // The estimate must land within 10% of the real size on either side.
    EXPECT_GT(estimate, real * 0.9);
    EXPECT_LT(estimate, real * 1.1);
    // An empty sample or a frame count of zero gives 0 rather than a guess.
    EXPECT_EQ(EstimateAnimationSize(options, {}, 24, 100), 0u);
    EXPECT_EQ(EstimateAnimationSize(options, sample, 0, 100), 0u);
  }
}

// --- Every format: the file appears whole or not at all ------------------------------------

class AnimationFileTest : public ::testing::Test {
 protected:
  std::string dir_ = testsupport::MakeTempDir("animation-file");
};

TEST_F(AnimationFileTest, SameFramesGiveTheSameBytesInMemoryAndInAFileWithAnyThreads) {
  const std::vector<Picture> frames = Scenes(5, 40, 30, 24);
  const std::vector<int> delays(5, 100);
  for (AnimationFormat format : kFormats) {
    SCOPED_TRACE(FactsOf(format).Name);
    const std::string path = dir_ + "/same." + FactsOf(format).Extension;
    AnimationOptions oneThread = OptionsFor(format);
    // The file is written on one thread and the in-memory copy with the default count, so equal
    // bytes show the output depends on neither the thread count nor the destination.
    oneThread.Threads = 1;
    const std::vector<std::uint8_t> inMemory = WriteAnimation(OptionsFor(format), frames, delays, 0);
    const std::vector<std::uint8_t> inFile = WriteAnimation(oneThread, frames, delays, 0, path);
    EXPECT_FALSE(inMemory.empty());
    EXPECT_EQ(inMemory, inFile);
  }
}

TEST_F(AnimationFileTest, AbortOrDestructionLeavesTheOldFileAndNoTemporary) {
  for (AnimationFormat format : kFormats) {
    for (bool destroyOnly : {false, true}) {
      SCOPED_TRACE(std::string(FactsOf(format).Name) + (destroyOnly ? ", destroyed" : ", aborted"));
      const std::string path = dir_ + "/kept." + FactsOf(format).Extension;
      // A placeholder stands for an earlier good file at the target.
      WriteText(path, "previous good file");
      {
        const auto writer = MakeAnimationWriter(OptionsFor(format));
        writer->Begin(32, 24, 0, path);
        writer->AddFrame(Scene(0, 32, 24, 24), 100);
        writer->AddFrame(Scene(1, 32, 24, 24), 100);
        // While writing, the folder holds the old target and exactly one temporary file beside it.
        EXPECT_EQ(FolderEntries(dir_).size(), 2u) << "the temporary file is beside the target";
        // An aborted writer must restore nothing; the destroyed variant calls neither Abort nor
        // Finish and relies on the writer going out of scope.
        if (!destroyOnly) writer->Abort();
        if (!destroyOnly) writer->Abort();  // twice is harmless
      }
      // After the writer is gone, the old file must be untouched.
      EXPECT_EQ(Slurp(path), "previous good file");
      // Only the target's name remains, so the temporary file is gone.
      EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{std::filesystem::path(path).filename().string()});
      // Removes the target so the next pass starts from an empty folder, which the two-entry count
      // depends on.
      std::filesystem::remove(path);
    }
  }
}

TEST_F(AnimationFileTest, MistakesAreRefusedWithAMessageAndLeaveNothing) {
  struct Case {
    const char* name;
    std::function<void(AnimationWriter&, const std::string&)> steps;
    std::string message;  // {format} stands for the format's name
  };
  const Case cases[] = {
      {"a frame of another size",
       [](AnimationWriter& w, const std::string& path) {
         // Each case runs its own steps on a fresh writer, with the path supplied by the loop
         // below.
         w.Begin(32, 24, 0, path);
         w.AddFrame(Scene(0, 32, 24, 24), 100);
         // The second frame is 30 pixels wide against a canvas of 32.
         w.AddFrame(Scene(1, 30, 24, 24), 100);
       },
       "Frame 2 is 30 x 24 pixels, the animation 32 x 24"},
      {"a negative delay",
       [](AnimationWriter& w, const std::string& path) {
         w.Begin(32, 24, 0, path);
         // The accepted range is 0 to 655350 ms, whose upper end equals the largest APNG delay
         // above.
         w.AddFrame(Scene(0, 32, 24, 24), -1);
       },
       "A delay of -1 is outside 0 to 655350 milliseconds"},
      {"no frames",
       [](AnimationWriter& w, const std::string& path) {
         w.Begin(32, 24, 0, path);
         // Finish with no frames is refused.
         w.Finish();
       },
       "An animation needs at least one frame"},
      {"a frame after the end",
       [](AnimationWriter& w, const std::string& path) {
         w.Begin(32, 24, 0, path);
         // After Abort the writer takes no more frames until Begin is called again.
         w.Abort();
         w.AddFrame(Scene(0, 32, 24, 24), 100);
       },
       "No animation is being written"},
      {"too wide",
       [](AnimationWriter& w, const std::string& path) { w.Begin(20000, 2, 0, path); },
       "{format} cannot hold 20000 x 2 pixels: at most "},
      {"a folder that is not there",
       [](AnimationWriter& w, const std::string& path) {
         // The parent of dir_ + "/mistake" is dir_ itself, so the target lies in a subfolder that
         // does not exist.
         w.Begin(32, 24, 0, std::filesystem::path(path).parent_path().string() + "/missing/out");
       },
       "Cannot create a file in \"" },
  };
  for (AnimationFormat format : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(FactsOf(format).Name) + ": " + c.name);
      const auto writer = MakeAnimationWriter(OptionsFor(format));
      std::string expected = c.message;
      // Replaces the 8-character marker with the format's name.
      if (const auto at = expected.find("{format}"); at != std::string::npos) expected.replace(at, 8, FactsOf(format).Name);
      try {
        c.steps(*writer, dir_ + "/mistake");
        ADD_FAILURE() << "no error";
      } catch (const AnimationError& e) {
        // Only the prefix is compared, so messages may go on to name a limit or a path.
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
      }
      // Every refusal must leave the folder empty, whatever step it came at.
      EXPECT_TRUE(FolderEntries(dir_).empty());
    }
  }
}

TEST_F(AnimationFileTest, AFileThatAppearsMeanwhileIsKeptWhenReplacingIsNotAllowed) {
  for (AnimationFormat format : kFormats) {
    SCOPED_TRACE(FactsOf(format).Name);
    const std::string path = dir_ + "/late." + FactsOf(format).Extension;
    const auto writer = MakeAnimationWriter(OptionsFor(format));
    // The last argument forbids replacing an existing file, and the target does not exist yet when
    // Begin runs.
    writer->Begin(16, 16, 0, path, false);
    writer->AddFrame(Scene(0, 16, 16, 24), 100);
    // The file appears after Begin and before Finish, so the check must be made again when the
    // result is put in place.
    WriteText(path, "made meanwhile");
    try {
      writer->Finish();
      ADD_FAILURE() << "the file made meanwhile was replaced";
    } catch (const AnimationError& e) {
      EXPECT_EQ(std::string(e.what()), "\"" + path + "\" already exists");
    }
    // The file that appeared meanwhile keeps its content, and the temporary file is removed,
    // leaving one entry.
    EXPECT_EQ(Slurp(path), "made meanwhile");
    EXPECT_EQ(FolderEntries(dir_).size(), 1u);
    // Removes the file so the next format starts with an empty folder.
    std::filesystem::remove(path);
  }
}

TEST(AnimationOutputTest, AFullDeviceIsNamedInTheMessage) {
  // Every write to /dev/full fails for lack of space; where the device is absent the test is
  // skipped.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  // Unbuffered, so the failure surfaces in the Write call itself rather than at a later flush.
  std::setvbuf(full, nullptr, _IONBF, 0);
  // The name given here, not the device's path, must appear in the message.
  AnimationOutput output(full, "out.webp");
  const std::vector<std::uint8_t> data(100, 1);
  try {
    output.Write(data.data(), data.size());
    ADD_FAILURE() << "a write to a full device succeeded";
  } catch (const AnimationError& e) {
    // The message joins the given name with the system's text for the error.
    EXPECT_STREQ(e.what(), "Cannot write \"out.webp\": No space left on device");
  }
  std::fclose(full);
}

// Each test has a 64 KiB file system of its own.
class FullDiskTest : public testsupport::SmallDiskTest {};

TEST_F(FullDiskTest, ADiskThatFillsUpSaysSoAndLeavesNothing) {
  for (AnimationFormat format : kFormats) {
    SCOPED_TRACE(FactsOf(format).Name);
    AnimationOptions options = OptionsFor(format);
    // Lossless at quality 100 keeps the output large. Each noise frame is 128 × 128 × 3 = 49152
    // bytes raw, so four of them cannot fit in 64 KiB.
    options.Compression = WebPCompression::Lossless;
    options.Quality = 100;
    const std::string path = dir_ + "/big." + FactsOf(format).Extension;
    const auto writer = MakeAnimationWriter(options);
    try {
      writer->Begin(128, 128, 0, path);
      for (int n = 0; n < 4; ++n) writer->AddFrame(Noise(n, 128, 128), 100);
      writer->Finish();
      ADD_FAILURE() << "four frames of noise fitted into 64 KiB";
    } catch (const AnimationError& e) {
      // The message must name both the lack of space and the target path.
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    // The failed write must leave neither the target nor a temporary file behind.
    EXPECT_TRUE(FolderEntries(dir_).empty());
  }
}

// --- The files play: the tools people use read them ----------------------------------------

TEST_F(AnimationFileTest, StandardToolsReadTheFiles) {
  const std::vector<Picture> frames = Scenes(3, 40, 30, 24);
  const std::vector<int> delays = {100, 200, 300};
  const std::string webp = dir_ + "/tools.webp", png = dir_ + "/tools.png", avif = dir_ + "/tools.avif";
  WriteAnimation(OptionsFor(AnimationFormat::WebP), frames, delays, 2, webp);
  WriteAnimation(OptionsFor(AnimationFormat::Apng), frames, delays, 2, png);
  // The AVIF file is given 0 plays, unlike the other two files.
  WriteAnimation(OptionsFor(AnimationFormat::Avif), frames, delays, 0, avif);

  const testsupport::RunResult mux = testsupport::Run({"webpmux", "-info", webp});
  ASSERT_EQ(mux.exitCode, 0) << mux.err;
  // Checks the canvas, the loop count of 2 and the frame count in webpmux's report.
  EXPECT_NE(mux.out.find("Canvas size: 40 x 30"), std::string::npos) << mux.out;
  EXPECT_NE(mux.out.find("Loop Count : 2"), std::string::npos) << mux.out;
  EXPECT_NE(mux.out.find("Number of frames: 3"), std::string::npos) << mux.out;

  const testsupport::RunResult probe = testsupport::Run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                         "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                                                         "-of", "default=nw=1", png});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  // Frames are counted by decoding them, and the whole output is compared exactly.
  EXPECT_EQ(probe.out, "codec_name=apng\nwidth=40\nheight=30\nnb_read_frames=3\n");

  // No creation time: files of the same frames are the same whenever they are made.
  const testsupport::RunResult avifProbe = testsupport::Run({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                                             "stream=codec_name,nb_read_frames:format_tags=creation_time",
                                                             "-of", "default=nw=1", avif});
  ASSERT_EQ(avifProbe.exitCode, 0) << avifProbe.err;
  // The exact output has no creation_time line, so the file carries no such tag.
  EXPECT_EQ(avifProbe.out, "codec_name=av1\nnb_read_frames=3\n");

  const testsupport::RunResult info = testsupport::Run({"avifdec", "--info", avif});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  EXPECT_NE(info.out.find(" * Resolution     : 40x30"), std::string::npos) << info.out;
  // 100 + 200 + 300 = 600 ms, which at 1000 ticks per second reads as 0.60 seconds over 3 frames.
  EXPECT_NE(info.out.find("1000 timescales per second, 0.60 seconds (600 timescales), 3 frames"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("3 frames"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace output
