// The files mottlecast-cli writes equal, byte for byte, what the engine writes when it is driven
// as the windows drive it: a load, an extraction with thumbnails, an unedited strip and a
// generation with the settings spelled out here by hand. ("Noise" is left out: it draws new
// random offsets on every run.)
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clips.h"
#include "output/decoder_frame_source.h"
#include "output/extraction.h"
#include "output/generation.h"
#include "video/ff_decoder.h"

namespace {

namespace fs = std::filesystem;
using output::GenerationSettings;

const std::string kCli = MOTTLECAST_CLI_PATH;

// 160 x 120, 25 frames per second, 4 seconds, with moving detail.
std::string Clip() {
  return testsupport::MakeClip("cli_equal.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
                                                 "-pix_fmt", "yuv420p"});
}

// The main window after loading Clip(), and the output window as it opens.
GenerationSettings WindowDefaults(const std::string& video, const std::string& folder) {
  GenerationSettings s;
  s.VideoPath = video;
  s.ToFolder = true;
  s.DestinationFolder = folder;
  s.ClipWidth = 160;
  s.ClipHeight = 120;
  s.PicWidth = 160;
  s.PicHeight = 120;
  s.ClipFrameRate = 25;
  s.RangeStart = 0;
  s.RangeEnd = 4'000'000;
  s.IPS = 1;
  s.SelectedEffect = "None";
  return s;
}

std::vector<std::string> SortedFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Loads, extracts and generates as the windows do; the files land in `folder`.
void GenerateAsTheWindowsDo(const GenerationSettings& settings) {
  video::TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(settings.VideoPath)) << decoder.LastError();
  output::DecoderFrameSource source(decoder);
  output::ExtractionSettings extraction;
  extraction.RangeStart = settings.RangeStart;
  extraction.RangeEnd = settings.RangeEnd;
  extraction.ClipFrameRate = settings.ClipFrameRate;
  extraction.IPS = settings.IPS;
  output::FrameList frames;
  output::ExtractionCallbacks extractionCallbacks;
  std::atomic<bool> extractCancel{false};
  output::ExtractFrames(source, extraction, frames, extractionCallbacks, extractCancel);
  output::GenerationCallbacks callbacks;
  output::GenerationState state;
  const output::GenerationResult result = output::Generate(source, frames, settings, callbacks, state);
  ASSERT_EQ(result.Outcome, output::GenerationOutcome::Finished) << result.Message;
  ASSERT_EQ(result.Failed, 0) << (result.Failures.empty() ? "" : result.Failures[0]);
}

TEST(CliEqualsEngine, SameSettingsSameBytes) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::function<void(GenerationSettings&)> settings;
  } cases[] = {
      {"best quality GIF, stretch, size, effect, delay, cycle",
       {"--start", "1", "--end", "3.5", "--ips", "5", "--width", "80", "--effect", "Emboss", "--delay", "0.25", "--cycle", "5"},
       [](GenerationSettings& s) {
         s.RangeStart = 1'000'000;
         s.RangeEnd = 3'500'000;
         s.IPS = 5;
         s.PicWidth = 80;
         s.PicHeight = 60;
         s.SelectedEffect = "Emboss";
         s.DelayText = "0.25";
         s.Cycle = output::CycleItem::FiveTimes;
         s.LoopCount = 4;
       }},
      {"GIF in 4 greys without dither, smooth filter, once",
       {"--ips", "2", "--height", "90", "--filter", "smooth", "--gif-quality", "gray4", "--no-dither", "--cycle", "1"},
       [](GenerationSettings& s) {
         s.IPS = 2;
         s.PicWidth = 120;
         s.PicHeight = 90;
         s.Filter = output::ResizeFilter::Smooth;
         s.Quality = output::GifQuality::Windows4Gray;
         s.DitherColor = false;
         s.Cycle = output::CycleItem::OneTime;
       }},
      {"Windows 256 colours GIF with dither, blue",
       {"--start", "0.5", "--end", "2.5", "--ips", "4", "--width", "100", "--gif-quality", "win256", "--effect", "Blue"},
       [](GenerationSettings& s) {
         s.RangeStart = 500'000;
         s.RangeEnd = 2'500'000;
         s.IPS = 4;
         s.PicWidth = 100;
         s.PicHeight = 75;
         s.Quality = output::GifQuality::Windows256;
         s.SelectedEffect = "Blue";
       }},
      {"TV Wall GIF in web colours",
       {"--ips", "3", "--width", "40", "--tv-wall", "2x3", "--space", "4", "--gif-quality", "web216", "--filter", "sawtooth"},
       [](GenerationSettings& s) {
         s.IPS = 3;
         s.PicWidth = 40;
         s.PicHeight = 30;
         s.TvWall = true;
         s.Rows = 2;
         s.Columns = 3;
         s.Spacing = 4;
         s.Quality = output::GifQuality::Netscape216;
         s.Filter = output::ResizeFilter::Sawtooth;
       }},
      {"numbered JPEGs",
       {"--start", "00:00:01.5", "--ips", "2", "--format", "jpg", "--jpeg-quality", "55", "--effect", "Invert"},
       [](GenerationSettings& s) {
         s.RangeStart = 1'500'000;
         s.IPS = 2;
         s.Format = output::OutputFormat::Jpeg;
         s.Still.JpegQuality = 55;
         s.SelectedEffect = "Invert";
       }},
      {"dithered black and white BMPs",
       {"--end", "2", "--format", "bmp", "--bmp", "bw-dither"},
       [](GenerationSettings& s) {
         s.RangeEnd = 2'000'000;
         s.Format = output::OutputFormat::Bmp;
         s.Still.Bmp = output::BmpColors::BlackWhiteDithering;
       }},
      {"TIFFs in 256 colours",
       {"--end", "2", "--format", "tif", "--tif", "256", "--tif-compression", "lzw"},
       [](GenerationSettings& s) {
         s.RangeEnd = 2'000'000;
         s.Format = output::OutputFormat::Tif;
         s.Still.Tif = output::LayeredColors::Colors256;
         s.Still.TifCompressionKind = output::TifCompression::Lzw;
       }},
      {"TV Wall PNG",
       {"--ips", "2", "--format", "png", "--tv-wall", "3x3", "--width", "32", "--effect", "GrayScale"},
       [](GenerationSettings& s) {
         s.IPS = 2;
         s.Format = output::OutputFormat::Png;
         s.TvWall = true;
         s.Rows = 3;
         s.Columns = 3;
         s.PicWidth = 32;
         s.PicHeight = 24;
         s.SelectedEffect = "GrayScale";
       }},
      {"transparent icons",
       {"--end", "1", "--format", "ico", "--ico-size", "16", "--ico-colors", "16m", "--ico-transparent", "white"},
       [](GenerationSettings& s) {
         s.RangeEnd = 1'000'000;
         s.Format = output::OutputFormat::Ico;
         s.Still.IcoSize = 16;
         s.Still.Ico = output::IcoColors::TrueColor;
         s.Still.IcoTransparent = true;
         s.Still.IcoTransparentColor = {255, 255, 255};
       }},
  };
  const std::string clip = Clip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fromCli = testsupport::MakeTempDir("cli-equal-cli");
    const std::string fromEngine = testsupport::MakeTempDir("cli-equal-engine");

    std::vector<std::string> args = {kCli, "convert", clip, "-o", fromCli, "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testsupport::RunResult r = testsupport::Run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    GenerationSettings settings = WindowDefaults(clip, fromEngine);
    c.settings(settings);
    GenerateAsTheWindowsDo(settings);

    const std::vector<std::string> names = SortedFiles(fromEngine);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(SortedFiles(fromCli), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::vector<unsigned char> engineBytes = testsupport::ReadFileBytes(fromEngine + "/" + name);
      ASSERT_FALSE(engineBytes.empty());
      EXPECT_TRUE(testsupport::ReadFileBytes(fromCli + "/" + name) == engineBytes);
    }
  }
}

}  // namespace
