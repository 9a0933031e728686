// The pictures come from the stretch the user chose, at the times they chose: for a stretch
// [start, end] at N images per second, every picture written comes from a source picture
// whose time lies in [start, end]; the first is the first source picture at or after start,
// and they follow one per 1/N seconds of video. Checked on sources of every kind of rate and
// key-frame spacing whose pictures carry their number in their colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "clips.h"
#include "fake_frame_source.h"
#include "output/conversion.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::FrameColour;
using output::testing::TimedFrameSource;
using platform::Microseconds;

constexpr Microseconds kSecond = 1'000'000;

struct Clip {
  std::string name;
  std::vector<Microseconds> times;
  int rateNumerator;  // the rate the stream reports (the average for a variable rate)
  int rateDenominator;
};

Clip ConstantRate(int numerator, int denominator, double seconds) {
  Clip clip{std::to_string(numerator) + "/" + std::to_string(denominator), {}, numerator, denominator};
  for (std::int64_t k = 0;; ++k) {
    const Microseconds t = platform::RoundHalfEven(static_cast<double>(k) * 1e6 * denominator / numerator);
    if (t >= static_cast<Microseconds>(seconds * kSecond)) break;
    clip.times.push_back(t);
  }
  return clip;
}

// Like a screen recording: 50 pictures a second for 2 s, a still stretch of 3.5 s, then 10 a second.
Clip VariableRate() {
  Clip clip{"variable", {}, 50, 3};
  for (int k = 0; k < 100; ++k) clip.times.push_back(k * 20'000);
  for (int k = 0; k < 200; ++k) clip.times.push_back(5'500'000 + k * 100'000);
  return clip;
}

// The promise, worked out directly from the pictures' times.
std::vector<int> Promised(const std::vector<Microseconds>& times, Microseconds start, Microseconds end, double ips,
                          double rate) {
  const double tolerance = std::min(1000.0, 250000.0 / rate);
  std::vector<int> frames;
  auto inStretch = [&](int k) {
    return times[static_cast<std::size_t>(k)] >= start - tolerance && times[static_cast<std::size_t>(k)] <= end + tolerance;
  };
  const int count = static_cast<int>(times.size());
  if (ips >= rate) {
    for (int k = 0; k < count; ++k)
      if (inStretch(k)) frames.push_back(k);
    return frames;
  }
  for (std::int64_t n = 0;; ++n) {
    const double sample = static_cast<double>(start) + static_cast<double>(n) * 1e6 / ips;
    if (sample > end + tolerance) break;
    int k = 0;
    while (k < count && times[static_cast<std::size_t>(k)] + tolerance < sample) ++k;
    if (k == count || !inStretch(k)) break;
    if (frames.empty() || frames.back() != k) frames.push_back(k);
  }
  return frames;
}

// The first pixel of a 24-bit BMP; nothing when the file is too short to hold one.
std::optional<platform::Rgb> FirstPixelOfBmp(const std::string& path) {
  const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
  if (bytes.size() < 54) return std::nullopt;
  const std::size_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | static_cast<std::size_t>(bytes[13]) << 24;
  if (offset + 3 > bytes.size()) return std::nullopt;
  return platform::Rgb{bytes[offset + 2], bytes[offset + 1], bytes[offset]};
}

// The frame a 24-bit BMP of one colour shows, from its first pixel; -1 when none matches.
int FrameOfBmp(const std::string& path, int limit) {
  const std::optional<platform::Rgb> colour = FirstPixelOfBmp(path);
  if (!colour) return -1;
  for (int k = 0; k < limit; ++k)
    if (FrameColour(k) == *colour) return k;
  return -1;
}

TEST(StretchPromise, EveryPictureComesFromTheChosenTimes) {
  const std::vector<Clip> clips = {ConstantRate(25, 1, 40), ConstantRate(30000, 1001, 40), ConstantRate(24000, 1001, 40),
                                   VariableRate()};
  struct Stretch {
    double start, end, ips;
  };
  const Stretch stretches[] = {{3.6, 4.6, 1},  {0.4, 3, 2},   {12, 30, 0.1}, {12, 30, 0.2}, {10, 20, 30},
                               {7, 9, 5},      {5, 9.5, 2.5}, {2, 7.9, 4},   {0, 1.5, 60},  {6.5, 8, 10}};
  int checked = 0;
  for (const Clip& clip : clips) {
    const Microseconds duration = clip.times.back() + kSecond * clip.rateDenominator / clip.rateNumerator;
    const double rate = static_cast<double>(clip.rateNumerator) / clip.rateDenominator;
    for (const int keyEvery : {static_cast<int>(std::lround(rate)), static_cast<int>(std::lround(4 * rate)), 0}) {
      for (const Stretch& s : stretches) {
        const auto start = static_cast<Microseconds>(std::llround(s.start * kSecond));
        const auto end = static_cast<Microseconds>(std::llround(s.end * kSecond));
        if (end > duration) continue;
        SCOPED_TRACE(clip.name + ", key frames every " + std::to_string(keyEvery) + ", " + std::to_string(s.start) +
                     " to " + std::to_string(s.end) + " at " + std::to_string(s.ips));
        const std::vector<int> promised = Promised(clip.times, start, end, s.ips, rate);
        if (promised.empty()) continue;  // a stretch inside the still part of the variable clip
        const ClipFacts facts = *DeriveClipFacts(duration, 16, 12, clip.rateNumerator, clip.rateDenominator);

        // The extraction's kept pictures: the included entries, in order.
        TimedFrameSource kept(clip.times, keyEvery);
        Conversion extraction;
        extraction.Attach(kept, facts, "/nowhere/clip.mp4");
        ASSERT_EQ(extraction.Plan().SetRange(start, end), PlanError::None);
        ASSERT_EQ(extraction.Plan().SetImagesPerSecond(s.ips), PlanError::None);
        ConversionEvents quiet;
        const ExtractionResult r = extraction.Extract(quiet, false);
        std::vector<int> fromStrip;
        for (const FrameEntry& entry : extraction.Frames()) {
          if (!entry.Included) continue;
          ASSERT_TRUE(entry.Prepared);
          fromStrip.push_back(testing::FrameOf(entry.Prepared->Picture, static_cast<int>(clip.times.size())));
        }
        EXPECT_EQ(fromStrip, promised);
        EXPECT_EQ(r.Counters.IncludedCount, static_cast<int>(promised.size()));

        // A conversion of the stretch into BMPs in dir, reading source; the frames it wrote.
        auto planBmps = [&](Conversion& conversion, TimedFrameSource& source, const std::string& dir) {
          conversion.Attach(source, facts, dir + "/clip.mp4");
          conversion.Plan().SetRange(start, end);
          conversion.Plan().SetImagesPerSecond(s.ips);
          conversion.Plan().SetFormat(OutputFormat::Bmp);
        };
        auto framesWritten = [&clip](const GenerationResult& generated) {
          std::vector<int> frames;
          for (const std::string& path : generated.Written)
            frames.push_back(FrameOfBmp(path, static_cast<int>(clip.times.size())));
          return frames;
        };

        // The generation, decoding the stretch itself, writes the same frames.
        const std::string dir = testsupport::MakeTempDir("promise");
        TimedFrameSource decoded(clip.times, keyEvery);
        Conversion generation;
        planBmps(generation, decoded, dir);
        generation.Plan().SetKeepBudget(0);
        const ConversionResult run = generation.Run(quiet);
        ASSERT_EQ(run.Generation.Outcome, GenerationOutcome::Finished);
        EXPECT_FALSE(run.Generation.FromKeptFrames);
        EXPECT_EQ(framesWritten(run.Generation), promised);

        // The one call with the pictures kept reads the stretch alone (from its key frame,
        // not the pre-roll's, and to the first picture kept past it): the same frames again.
        const std::string onceDir = testsupport::MakeTempDir("promise-once");
        TimedFrameSource stretchOnly(clip.times, keyEvery);
        Conversion once;
        planBmps(once, stretchOnly, onceDir);
        const ConversionResult onceRun = once.Run(quiet);
        ASSERT_EQ(onceRun.Generation.Outcome, GenerationOutcome::Finished);
        EXPECT_TRUE(onceRun.Generation.FromKeptFrames);
        EXPECT_EQ(framesWritten(onceRun.Generation), promised);
        EXPECT_LE(stretchOnly.decodes, kept.decodes);
        // Generating again from that list (its pictures freed) reads the stretch the same way.
        for (const std::string& path : onceRun.Generation.Written) fs::remove(path);
        const GenerationResult again = once.Generate(quiet);
        ASSERT_EQ(again.Outcome, GenerationOutcome::Finished);
        EXPECT_FALSE(again.FromKeptFrames);
        EXPECT_EQ(framesWritten(again), promised);
        fs::remove_all(dir);
        fs::remove_all(onceDir);
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 80);
}

// The number a picture of the numbered clips carries: 16 levels a channel, 16 numbers each.
int NumberOf(platform::Rgb c) {
  auto digit = [](int v) { return static_cast<int>(std::lround((v - 8) / 16.0)); };
  return digit(c.r) + 16 * digit(c.g) + 256 * digit(c.b);
}

// The numbers the BMPs a generation wrote carry; -1 for a file without a first pixel.
std::vector<int> NumbersWritten(const GenerationResult& generated) {
  std::vector<int> numbers;
  for (const std::string& path : generated.Written) {
    const std::optional<platform::Rgb> colour = FirstPixelOfBmp(path);
    EXPECT_TRUE(colour.has_value()) << path;
    numbers.push_back(colour ? NumberOf(*colour) : -1);
  }
  return numbers;
}

// A conversion of a numbered clip's stretch [start, end] at ips into BMPs in a new folder.
void PlanNumberedBmps(Conversion& conversion, const std::string& clip, double start, double end, double ips,
                      const std::string& folder) {
  ASSERT_EQ(conversion.Open(clip), OpenError::None);
  ASSERT_EQ(conversion.Plan().SetRange(std::llround(start * kSecond), std::llround(end * kSecond)), PlanError::None);
  ASSERT_EQ(conversion.Plan().SetImagesPerSecond(ips), PlanError::None);
  conversion.Plan().SetFormat(OutputFormat::Bmp);
  conversion.Plan().SetDestination(true, testsupport::MakeTempDir(folder));
}

// A clip of 64 x 48 whose picture k carries k in its colour, made by ffmpeg: rate, then
// extra filters (after the numbering), key-frame spacing and the file's extension.
std::string NumberedClip(const std::string& name, const std::string& rate, double seconds, const std::string& retime,
                         int keyEvery) {
  const std::string source = "color=c=black:s=64x48:r=" + rate + ":d=" + std::to_string(seconds) +
                             ",format=rgb24,geq=r='mod(N\\,16)*16+8':g='mod(floor(N/16)\\,16)*16+8':"
                             "b='floor(N/256)*16+8'" + retime;
  return testsupport::MakeClip(name, {"-f", "lavfi", "-i", source, "-fps_mode", "passthrough", "-pix_fmt", "yuv420p",
                                      "-c:v", "libx264", "-qp", "0", "-g", std::to_string(keyEvery)});
}

// The same promise on clips FFmpeg made and the video source decodes: 29.97 frames per second
// with key frames 4 s apart, 23.976 with one a second, 25 with one key frame, a variable rate.
TEST(StretchPromise, RealClipsKeepIt) {
  std::vector<Microseconds> ntsc, film, once, variable;
  for (int k = 0; k < 900; ++k) ntsc.push_back(platform::RoundHalfEven(k * 1001.0 * 1e6 / 30000.0));
  for (int k = 0; k < 360; ++k) film.push_back(platform::RoundHalfEven(k * 1001.0 * 1e6 / 24000.0));
  for (int k = 0; k < 250; ++k) once.push_back(k * 40'000);
  for (int k = 0; k < 200; ++k) variable.push_back(k < 100 ? k * 20'000 : 2'000'000 + (k - 100) * 100'000);
  struct Case {
    std::string clip;
    const std::vector<Microseconds>* times;
    double rate;
    double start, end, ips;
  };
  const std::string ntscClip = NumberedClip("promise_ntsc.mp4", "30000/1001", 30, "", 120);
  const std::string filmClip = NumberedClip("promise_film.mp4", "24000/1001", 15, "", 24);
  const std::string onceClip = NumberedClip("promise_once.mp4", "25", 10, "", 1000);
  const std::string variableClip =
      NumberedClip("promise_variable.mkv", "25", 8, ",settb=1/1000,setpts='if(lt(N\\,100)\\,N*0.02\\,2+(N-100)*0.1)/TB'", 25);
  const Case cases[] = {
      {ntscClip, &ntsc, 30000.0 / 1001, 10, 20, 30},  // was 9.84 s to 19.52 s
      {ntscClip, &ntsc, 30000.0 / 1001, 13.3, 17, 2},
      {filmClip, &film, 24000.0 / 1001, 6.5, 12, 4},
      {filmClip, &film, 24000.0 / 1001, 1, 14, 0.3},
      {onceClip, &once, 25, 3.6, 4.6, 1},  // was 4.0 s to 5.0 s
      {onceClip, &once, 25, 0.4, 2, 5},    // was from 0 s
      {onceClip, &once, 25, 6.2, 9, 0.5},
      {variableClip, &variable, 50, 0, 5, 5},
      {variableClip, &variable, 50, 1.5, 6.3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip + " " + std::to_string(c.start) + " to " + std::to_string(c.end) + " at " + std::to_string(c.ips));
    Conversion conversion;
    ASSERT_NO_FATAL_FAILURE(PlanNumberedBmps(conversion, c.clip, c.start, c.end, c.ips, "promise-real"));
    ConversionEvents quiet;
    const ConversionResult run = conversion.Run(quiet);
    ASSERT_EQ(run.Outcome, RunOutcome::Generated);
    EXPECT_EQ(NumbersWritten(run.Generation), Promised(*c.times, std::llround(c.start * kSecond), std::llround(c.end * kSecond), c.ips, c.rate));
  }
}

// Where counting decoded frames from the seek already kept the promise (whole frame rates,
// key frames on the seek point, N dividing the rate, starts of 5 s or later), the pictures are
// the ones that counting picked: one every rate / N frames from the seek at start - 5 s, from
// the 5 * N-th on, up to the end.
TEST(StretchPromise, WhereCountingKeptThePromiseTheSameFramesAreTaken) {
  struct Case {
    std::string clip;
    int rate;
    double start, end;
    int ips;
  };
  const std::string at25 = NumberedClip("promise_25.mp4", "25", 20, "", 25);
  const std::string at30 = NumberedClip("promise_30.mp4", "30", 20, "", 30);
  const Case cases[] = {
      {at25, 25, 12, 14, 5},  // the worked example: 11 pictures
      {at25, 25, 6, 9, 25},
      {at30, 30, 10, 12, 10},
      {at30, 30, 5, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip + " " + std::to_string(c.start));
    const int step = c.rate / c.ips;
    const int seekFrame = static_cast<int>(std::lround((c.start - 5) * c.rate));
    const int rangeFrames = static_cast<int>(std::lround((c.end - c.start) * c.rate));
    std::vector<int> counted;
    for (int m = 5 * c.ips; m * step <= 5 * c.rate + rangeFrames; ++m) counted.push_back(seekFrame + m * step);

    Conversion conversion;
    ASSERT_NO_FATAL_FAILURE(PlanNumberedBmps(conversion, c.clip, c.start, c.end, c.ips, "promise-counted"));
    ConversionEvents quiet;
    const ExtractionResult extracted = conversion.Extract(quiet, false);
    EXPECT_EQ(extracted.Counters.LeadingExcluded, 5 * c.ips);
    const GenerationResult r = conversion.Generate(quiet);
    EXPECT_EQ(NumbersWritten(r), counted);
  }
}

}  // namespace
}  // namespace output
