// The files mottlecast-cli writes (the conversion in one call) equal, byte for byte, what the
// engine writes when it is driven as the windows drive it: a load, the choices set one by one,
// an extraction with thumbnails, an unedited strip and a generation, both from the frames the
// extraction kept and decoding the stretch again. ("Noise" is left out: it draws new random
// offsets on every run.)
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clips.h"
#include "output/conversion.h"

namespace {

namespace fs = std::filesystem;
using output::ConversionPlan;
using output::PlanError;

// Path to the command-line program, fixed at build time; each case runs it as the first argument.
const std::string kCli = MOTTLECAST_CLI_PATH;

// 160 x 120, 25 frames per second, 4 seconds, with moving detail.
std::string Clip() {
  // The test makes this clip once, and every case and both engine runs read that same file.
  return testsupport::MakeClip("cli_equal.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
                                                 "-pix_fmt", "yuv420p"});
}

std::vector<std::string> SortedFiles(const std::string& dir) {
  std::vector<std::string> names;
  // Only file names are kept, not full paths, so the two folders' listings can be compared with
  // each other.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration order is unspecified, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Loads, sets the choices, extracts and generates as the windows do; the files land in `folder`.
void GenerateAsTheWindowsDo(const std::string& video, const std::string& folder,
                            const std::function<void(ConversionPlan&)>& choose, bool keepFrames) {
  output::Conversion conversion;
  ASSERT_EQ(conversion.Open(video), output::OpenError::None);
  // The destination folder is set before the case's choices are applied.
  conversion.Plan().SetDestination(true, folder);
  choose(conversion.Plan());
  // A keep budget of zero leaves no kept frames, so Generate must decode the stretch again; the
  // check on FromKeptFrames below confirms which path was taken.
  if (!keepFrames) conversion.Plan().SetKeepBudget(0);
  output::ConversionEvents events;
  conversion.Extract(events, true);
  const output::GenerationResult result = conversion.Generate(events);
  // A fatal assertion here returns only from this helper. The caller still compares the folders,
  // and its empty-folder check catches a run that wrote nothing.
  ASSERT_EQ(result.Outcome, output::GenerationOutcome::Finished) << result.Message;
  ASSERT_EQ(result.Failed, 0) << (result.Failures.empty() ? "" : result.Failures[0]);
  EXPECT_EQ(result.FromKeptFrames, keepFrames);
}

// Each choice must be taken.
void Set(PlanError error) { ASSERT_EQ(error, PlanError::None); }

TEST(CliEqualsEngine, SameSettingsSameBytes) {
  // options are the command-line flags and choose makes the matching engine calls. The test only
  // means something if both describe the same settings.
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::function<void(ConversionPlan&)> choose;
  } cases[] = {
      {"best quality GIF, stretch, size, effect, delay, cycle",
       {"--start", "1", "--end", "3.5", "--ips", "5", "--width", "80", "--effect", "Emboss", "--delay", "0.25", "--cycle", "5"},
       [](ConversionPlan& p) {
         // Times are in microseconds: --start 1 becomes 1'000'000 and --end 3.5 becomes 3'500'000.
         Set(p.SetRange(1'000'000, 3'500'000));
         Set(p.SetImagesPerSecond(5));
         // Only the width is given and the height is left empty, as with --width alone.
         Set(p.SetSize(80, std::nullopt));
         Set(p.SetEffect("Emboss"));
         // The delay goes in as text, as the flag does, and is not passed through Set.
         p.SetDelayText("0.25");
         Set(p.SetCycle(output::CycleItem::FiveTimes));
       }},
      {"GIF in 4 greys without dither, smooth filter, once",
       {"--ips", "2", "--height", "90", "--filter", "smooth", "--gif-quality", "gray4", "--no-dither", "--cycle", "1"},
       [](ConversionPlan& p) {
         Set(p.SetImagesPerSecond(2));
         Set(p.SetSize(std::nullopt, 90));
         Set(p.SetFilter(output::ResizeFilter::Smooth));
         Set(p.SetGifQuality(output::GifQuality::Windows4Gray, false));
         Set(p.SetCycle(output::CycleItem::OneTime));
       }},
      {"Windows 256 colours GIF with dither, blue",
       {"--start", "0.5", "--end", "2.5", "--ips", "4", "--width", "100", "--gif-quality", "win256", "--effect", "Blue"},
       [](ConversionPlan& p) {
         Set(p.SetRange(500'000, 2'500'000));
         Set(p.SetImagesPerSecond(4));
         Set(p.SetSize(100, std::nullopt));
         Set(p.SetGifQuality(output::GifQuality::Windows256, true));
         Set(p.SetEffect("Blue"));
       }},
      {"TV Wall GIF in web colours",
       {"--ips", "3", "--width", "40", "--tv-wall", "2x3", "--space", "4", "--gif-quality", "web216", "--filter", "sawtooth"},
       [](ConversionPlan& p) {
         Set(p.SetImagesPerSecond(3));
         Set(p.SetSize(40, std::nullopt));
         Set(p.SetTvWall(2, 3, 4));
         Set(p.SetGifQuality(output::GifQuality::Netscape216, true));
         Set(p.SetFilter(output::ResizeFilter::Sawtooth));
       }},
      {"numbered JPEGs",
       {"--start", "00:00:01.5", "--ips", "2", "--format", "jpg", "--jpeg-quality", "55", "--effect", "Invert"},
       [](ConversionPlan& p) {
         // The command line gives no --end, so the engine side ends the range at the clip's own
         // duration.
         Set(p.SetRange(1'500'000, p.Facts().duration));
         Set(p.SetImagesPerSecond(2));
         Set(p.SetFormat(output::OutputFormat::Jpeg));
         output::StillImageOptions still;
         still.JpegQuality = 55;
         Set(p.SetStillOptions(still));
         Set(p.SetEffect("Invert"));
       }},
      {"dithered black and white BMPs",
       {"--end", "2", "--format", "bmp", "--bmp", "bw-dither"},
       [](ConversionPlan& p) {
         Set(p.SetRange(0, 2'000'000));
         Set(p.SetFormat(output::OutputFormat::Bmp));
         output::StillImageOptions still;
         still.Bmp = output::BmpColors::BlackWhiteDithering;
         Set(p.SetStillOptions(still));
       }},
      {"TIFFs in 256 colours",
       {"--end", "2", "--format", "tif", "--tif", "256", "--tif-compression", "lzw"},
       [](ConversionPlan& p) {
         Set(p.SetRange(0, 2'000'000));
         Set(p.SetFormat(output::OutputFormat::Tif));
         output::StillImageOptions still;
         still.Tif = output::LayeredColors::Colors256;
         still.TifCompressionKind = output::TifCompression::Lzw;
         Set(p.SetStillOptions(still));
       }},
      {"TV Wall PNG",
       {"--ips", "2", "--format", "png", "--tv-wall", "3x3", "--width", "32", "--effect", "GrayScale"},
       [](ConversionPlan& p) {
         Set(p.SetImagesPerSecond(2));
         Set(p.SetFormat(output::OutputFormat::Png));
         // The engine side spells out a space of 8 and a height of 24, which the flags leave out.
         // The case holds only if the program reaches the same values; 24 keeps 160 x 120 in
         // proportion at a width of 32.
         Set(p.SetTvWall(3, 3, 8));
         Set(p.SetSize(32, 24));
         Set(p.SetEffect("GrayScale"));
       }},
      {"transparent icons",
       {"--end", "1", "--format", "ico", "--ico-size", "16", "--ico-colors", "16m", "--ico-transparent", "white"},
       [](ConversionPlan& p) {
         Set(p.SetRange(0, 1'000'000));
         Set(p.SetFormat(output::OutputFormat::Ico));
         output::StillImageOptions still;
         still.IcoSize = 16;
         still.Ico = output::IcoColors::TrueColor;
         still.IcoTransparent = true;
         // White as red, green and blue, matching --ico-transparent white.
         still.IcoTransparentColor = {255, 255, 255};
         Set(p.SetStillOptions(still));
       }},
  };
  const std::string clip = Clip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes into a fresh temporary folder, so no files are left over from earlier
    // cases.
    const std::string fromCli = testsupport::MakeTempDir("cli-equal-cli");
    std::vector<std::string> args = {kCli, "convert", clip, "-o", fromCli, "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testsupport::RunResult r = testsupport::Run(args);
    // In the test body, this assertion ends the whole test, and any later cases do not run.
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The program runs once per case, and its output is compared against both engine paths.
    for (const bool keepFrames : {true, false}) {
      SCOPED_TRACE(keepFrames ? "kept frames" : "decoded again");
      const std::string fromEngine = testsupport::MakeTempDir("cli-equal-engine");
      GenerateAsTheWindowsDo(clip, fromEngine, c.choose, keepFrames);

      const std::vector<std::string> names = SortedFiles(fromEngine);
      ASSERT_FALSE(names.empty());
      // EXPECT rather than ASSERT, so the byte checks below still report each engine file when the
      // listings differ.
      EXPECT_EQ(SortedFiles(fromCli), names);
      for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> engineBytes = testsupport::ReadFileBytes(fromEngine + "/" + name);
        // A non-empty engine file rules out two empty reads counting as equal.
        ASSERT_FALSE(engineBytes.empty());
        EXPECT_TRUE(testsupport::ReadFileBytes(fromCli + "/" + name) == engineBytes);
      }
    }
  }
}

}  // namespace
