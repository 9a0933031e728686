/*
 * Tests how ParseCommandLine turns an argument list into a CommandLine of kind Convert, Probe or
 * Help, and checks the convert options it reads, their defaults and its one-line refusals, which
 * come back through ErrorOf. The Convert helper puts "convert clip.mp4" in front of each case's
 * options and checks that the parse really gave a convert line. Size refusals that depend on the
 * clip surface only later. Those tests build a ConversionPlan from DeriveClipFacts and pass the
 * parsed options to ApplyOptions, which throws a UsageError. The standalone parsers ParseTime and
 * ParseColor are checked on their own at the end.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "cli/convert.h"
#include "output/clip_facts.h"
#include "output/conversion_plan.h"
#include "usage_errors.h"

namespace {

using cli::CommandLine;
using cli::ConvertOptions;
using cli::ParseCommandLine;

// Also checks the line's kind, so a case that fell through to help or probe fails here instead of
// comparing default options.
ConvertOptions Convert(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"convert", "clip.mp4"});
  const CommandLine line = ParseCommandLine(extra);
  EXPECT_EQ(line.kind, CommandLine::Kind::Convert);
  return line.convert;
}

using testcli::ErrorOf;

TEST(CommandLine, DefaultsAreTheWindowsStartingValues) {
  // The defaults are checked field by field, so a new default that changes any of them fails this
  // test.
  const ConvertOptions o = Convert({});
  EXPECT_EQ(o.video, "clip.mp4");
  EXPECT_FALSE(o.start);
  EXPECT_FALSE(o.end);
  EXPECT_EQ(o.imagesPerSecond, 1.0);
  EXPECT_FALSE(o.width);
  EXPECT_FALSE(o.height);
  EXPECT_EQ(o.filter, output::ResizeFilter::Sharpen);
  EXPECT_EQ(o.effect, "None");
  EXPECT_EQ(o.format, output::OutputFormat::AnimatedGif);
  EXPECT_EQ(o.gifQuality, output::GifQuality::BestQuality);
  EXPECT_TRUE(o.dither);
  EXPECT_EQ(o.delaySeconds, 0.1);
  EXPECT_EQ(o.cycle, output::CycleItem::AlwaysCycling);
  EXPECT_FALSE(o.tvWall);
  EXPECT_EQ(o.rows, 5);
  EXPECT_EQ(o.columns, 5);
  EXPECT_EQ(o.spacing, 8);
  EXPECT_EQ(o.jpegQuality, 80);
  EXPECT_EQ(o.bmpColors, output::BmpColors::TrueColor24);
  EXPECT_EQ(o.tgaColors, output::LayeredColors::TrueColor24);
  EXPECT_FALSE(o.tgaCompression);
  EXPECT_EQ(o.tifColors, output::LayeredColors::TrueColor24);
  EXPECT_EQ(o.tifCompression, output::TifCompression::Uncompressed);
  EXPECT_EQ(o.icoSize, 32);
  EXPECT_EQ(o.icoColors, output::IcoColors::Colors256);
  EXPECT_FALSE(o.icoTransparent);
  EXPECT_EQ(o.outputDir, "");
  EXPECT_EQ(o.overwrite, cli::OverwritePolicy::Ask);
  EXPECT_FALSE(o.quiet);
}

// One call sets every GIF and wall option, so an option that consumed the wrong number of words
// would shift the rest and fail.
TEST(CommandLine, ReadsEveryOption) {
  ConvertOptions o = Convert({"--start", "2.5", "--end", "00:00:07.25", "--ips", "10", "--width", "480", "--filter",
                              "Sawtooth", "--effect", "black/white", "--gif-quality", "win256", "--no-dither", "--delay",
                              "0.05", "--cycle", "5", "--tv-wall", "2x3", "--space", "4", "-o", "out", "--overwrite",
                              "--quiet"});
  // --start "2.5" gives 2'500'000 µs, and the clock form "00:00:07.25" gives 7'250'000.
  EXPECT_EQ(*o.start, 2'500'000);
  EXPECT_EQ(*o.end, 7'250'000);
  EXPECT_EQ(o.imagesPerSecond, 10.0);
  EXPECT_EQ(*o.width, 480);
  EXPECT_EQ(o.filter, output::ResizeFilter::Sawtooth);
  // The effect is matched without regard to case and stored in its listed spelling, "Black/White".
  EXPECT_EQ(o.effect, "Black/White");
  EXPECT_EQ(o.gifQuality, output::GifQuality::Windows256);
  EXPECT_FALSE(o.dither);
  EXPECT_EQ(o.delaySeconds, 0.05);
  // A cycle count of "5" maps to the FiveTimes item; "3" is refused below.
  EXPECT_EQ(o.cycle, output::CycleItem::FiveTimes);
  EXPECT_TRUE(o.tvWall);
  // "2x3" reads as 2 rows and 3 columns.
  EXPECT_EQ(o.rows, 2);
  EXPECT_EQ(o.columns, 3);
  EXPECT_EQ(o.spacing, 4);
  EXPECT_EQ(o.outputDir, "out");
  EXPECT_EQ(o.overwrite, cli::OverwritePolicy::Always);
  EXPECT_TRUE(o.quiet);

  // Each Convert starts a new parse, so values from the call above do not carry over.
  o = Convert({"--format", "jpg", "--jpeg-quality", "1", "--no-overwrite"});
  EXPECT_EQ(o.format, output::OutputFormat::Jpeg);
  EXPECT_EQ(o.jpegQuality, 1);
  EXPECT_EQ(o.overwrite, cli::OverwritePolicy::Never);
  o = Convert({"--format", "bmp", "--bmp", "bw-dither"});
  EXPECT_EQ(o.bmpColors, output::BmpColors::BlackWhiteDithering);
  o = Convert({"--format", "tga", "--tga", "256", "--tga-rle"});
  EXPECT_EQ(o.tgaColors, output::LayeredColors::Colors256);
  EXPECT_TRUE(o.tgaCompression);
  o = Convert({"--format", "tif", "--tif", "mono", "--tif-compression", "zip"});
  EXPECT_EQ(o.tifColors, output::LayeredColors::Monochrome);
  EXPECT_EQ(o.tifCompression, output::TifCompression::Zip);
  o = Convert({"--format", "ico", "--ico-size", "64", "--ico-colors", "16m", "--ico-transparent", "#ff8000"});
  EXPECT_EQ(o.icoSize, 64);
  EXPECT_EQ(o.icoColors, output::IcoColors::TrueColor);
  // "#ff8000" reads as red 255, green 128, blue 0.
  EXPECT_EQ(*o.icoTransparent, (platform::Rgb{255, 128, 0}));
  o = Convert({"--height", "270", "--effect", "Blue", "--format", "png"});
  EXPECT_EQ(*o.height, 270);
  EXPECT_EQ(o.effect, "Blue");
  EXPECT_EQ(o.format, output::OutputFormat::Png);
}

TEST(CommandLine, EveryEffectNameIsAccepted) {
  // The table's size is pinned, so adding or removing an effect fails here until this test is
  // updated.
  ASSERT_EQ(std::size(output::kEffectChoices), 12u);
  for (const auto& row : output::kEffectChoices) {
    const std::string name(row.cliName);
    // Each table name must come back exactly as given, which means it is already in its stored
    // spelling.
    EXPECT_EQ(Convert({"--effect", name}).effect, name);
  }
}

// The full argument list is given here, so missing subcommands and videos can be tested too.
TEST(CommandLine, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string wanted;  // text the one-line message must contain
  } cases[] = {
      {{"convert", "v.mp4", "--ips", "0"}, "--ips: 0 is out of range"},
      {{"convert", "v.mp4", "--ips", "fast"}, "--ips: 'fast' is not a number"},
      {{"convert", "v.mp4", "--start", "5", "--end", "2"}, "--start must be before --end"},
      {{"convert", "v.mp4", "--start", "3", "--end", "3"}, "--start must be before --end"},
      {{"convert", "v.mp4", "--start", "1:2"}, "--start: '1:2' is not a time"},
      {{"convert", "v.mp4", "--end", "00:61:00"}, "--end: '00:61:00' is not a time"},
      {{"convert", "v.mp4", "--start", "-1"}, "--start"},
      {{"convert", "v.mp4", "--effect", "Sepia"}, "--effect: unknown value 'Sepia'"},
      {{"convert", "v.mp4", "--format", "heic"}, "--format: unknown value 'heic'"},
      {{"convert", "v.mp4", "--filter", "cubic"}, "--filter: unknown value 'cubic' (choose smooth, sharpen or sawtooth)"},
      {{"convert", "v.mp4", "--width", "0"}, "--width: 0 is out of range (1 to 10000)"},
      {{"convert", "v.mp4", "--height", "10001"}, "--height: 10001 is out of range"},
      {{"convert", "v.mp4", "--width", "12.5"}, "--width: '12.5' is not a whole number"},
      {{"convert", "v.mp4", "--delay", "700"}, "--delay: 700 is out of range"},
      {{"convert", "v.mp4", "--cycle", "3"}, "--cycle: unknown value '3'"},
      {{"convert", "v.mp4", "--tv-wall", "5"}, "--tv-wall: '5' is not ROWSxCOLS"},
      {{"convert", "v.mp4", "--tv-wall", "0x5"}, "--tv-wall rows: 0 is out of range"},
      {{"convert", "v.mp4", "--space", "4"}, "--space applies only with --tv-wall"},
      {{"convert", "v.mp4", "--jpeg-quality", "50"}, "--jpeg-quality applies only to --format jpg"},
      {{"convert", "v.mp4", "--format", "jpg", "--jpeg-quality", "101"}, "--jpeg-quality: 101 is out of range"},
      {{"convert", "v.mp4", "--format", "png", "--delay", "1"}, "--delay applies only to --format animated-gif"},
      {{"convert", "v.mp4", "--format", "jpg", "--gif-quality", "best"}, "--gif-quality applies only"},
      {{"convert", "v.mp4", "--tga-rle"}, "--tga-rle applies only to --format tga"},
      {{"convert", "v.mp4", "--format", "ico", "--ico-transparent", "chartreuse"}, "--ico-transparent: 'chartreuse'"},
      {{"convert", "v.mp4", "--overwrite", "--no-overwrite"}, "--overwrite and --no-overwrite"},
      {{"convert", "v.mp4", "--start", ""}, "--start: needs a value"},
      {{"convert", "v.mp4", "--frobnicate"}, "--frobnicate"},
      {{"convert"}, "VIDEO is required"},
      {{"probe"}, "VIDEO is required"},
      {{}, "subcommand"},
      {{"transcode", "v.mp4"}, "transcode"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // Each case runs with its joined arguments as the trace.
    const std::string message = ErrorOf(c.args);
    EXPECT_NE(message.find(c.wanted), std::string::npos) << message;
    // Every refusal must fit on one line.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

TEST(CommandLine, HelpAndProbe) {
  // A top-level --help gives general text that mentions convert, while "convert --help" gives the
  // convert text, which lists --tv-wall.
  const CommandLine help = ParseCommandLine({"--help"});
  EXPECT_EQ(help.kind, CommandLine::Kind::Help);
  EXPECT_NE(help.helpText.find("convert"), std::string::npos);
  const CommandLine convertHelp = ParseCommandLine({"convert", "--help"});
  EXPECT_EQ(convertHelp.kind, CommandLine::Kind::Help);
  EXPECT_NE(convertHelp.helpText.find("--tv-wall"), std::string::npos);
  const CommandLine probe = ParseCommandLine({"probe", "some clip.avi"});
  EXPECT_EQ(probe.kind, CommandLine::Kind::Probe);
  EXPECT_EQ(probe.video, "some clip.avi");
  // --input-format defaults to empty for probe and convert alike, and is taken as given in both.
  EXPECT_EQ(probe.inputFormat, "");
  EXPECT_EQ(ParseCommandLine({"probe", "notes.txt", "--input-format", "tty"}).inputFormat, "tty");
  EXPECT_EQ(ParseCommandLine({"convert", "notes.txt", "--input-format", "tty"}).convert.inputFormat, "tty");
  EXPECT_EQ(ParseCommandLine({"convert", "clip.mp4"}).convert.inputFormat, "");
}

// A side given alone that would take the other out of 1..10000 to keep the clip's proportion
// is refused, and the message says what the side may be for this clip.
TEST(CommandLine, SizesThatCannotKeepTheProportionNameTheirRange) {
  // Worked numbers, each with 0.5 rounding to 0. A 4000 x 100 clip at width 10 gives a height of
  // 0.25, so 0; width 21 (0.525) is the least that gives 1. A 100 x 1000 clip at width 1000
  // reaches height 10000, the ceiling. A 160 x 90 clip at height 6000 needs a width of 10666.7, so
  // 10667, and height 10000 * 90 / 160 = 5625 is the most allowed.
  const struct {
    int clipW, clipH;
    std::vector<std::string> args;
    std::string message;  // empty: taken
  } cases[] = {
      {4000, 100, {"--width", "10"},
       "--width 10 would make the picture 10 x 0 pixels to keep the clip's proportion; it can be 21 to 10000 for "
       "this clip (or give both --width and --height)"},
      {100, 1000, {"--width", "2000"},
       "--width 2000 would make the picture 2000 x 20000 pixels to keep the clip's proportion; it can be 1 to 1000 "
       "for this clip (or give both --width and --height)"},
      {160, 90, {"--height", "6000"},
       "--height 6000 would make the picture 10667 x 6000 pixels to keep the clip's proportion; it can be 1 to 5625 "
       "for this clip (or give both --width and --height)"},
      {160, 90, {"--width", "3"}, ""},
      {100, 1000, {"--width", "2000", "--height", "300"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // The plan is built for each clip size, so the range in the message follows that clip.
    output::ConversionPlan plan(*output::DeriveClipFacts(10'000'000, c.clipW, c.clipH, 25, 1), "/videos/clip.mp4");
    std::string message;
    try {
      cli::ApplyOptions(Convert(c.args), plan);
    } catch (const cli::UsageError& e) {
      message = e.what();
    }
    // The message is compared whole, range hint included; an empty message means taken.
    EXPECT_EQ(message, c.message);
  }
}

// Seconds may carry at most six decimals, which is microsecond precision, so "1.0000001" is
// refused. Clock times need two-digit minutes and seconds below 60, while hours may be one digit.
// Forms with a leading or trailing dot, an exponent, a sign, or four fields are refused.
TEST(ParseTime, AcceptsSecondsAndClockTimes) {
  struct Case {
    std::string text;
    std::optional<long long> micros;
  } cases[] = {
      {"2.5", 2'500'000},        {"75", 75'000'000},          {".5", std::nullopt},
      {"0", 0},                  {"1.000001", 1'000'001},     {"1.0000001", std::nullopt},
      {"00:01:23", 83'000'000},  {"1:00:00", 3'600'000'000}, {"00:00:07.250", 7'250'000},
      {"00:00:07.25", 7'250'000}, {"00:60:00", std::nullopt}, {"00:00:60", std::nullopt},
      {"00:0:05", std::nullopt}, {"00:00:5", std::nullopt},   {"-1", std::nullopt},
      {"", std::nullopt},        {"2.", std::nullopt},        {"1e3", std::nullopt},
      {"00:00:07.", std::nullopt}, {"a:b:c", std::nullopt},   {"1:2:3:4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<platform::Microseconds> parsed = cli::ParseTime(c.text);
    // Presence must match; the value is compared only when both sides have one.
    EXPECT_EQ(parsed.has_value(), c.micros.has_value());
    if (parsed && c.micros) {
      EXPECT_EQ(*parsed, *c.micros);
    }
  }
}

TEST(ParseColor, AcceptsHexTriplesAndNames) {
  // Taken forms are hex with or without '#', a comma-separated decimal triple, and a colour name
  // such as White. Each part must be 0 to 255, and a hex triple needs six hex digits.
  EXPECT_EQ(*cli::ParseColor("#FFFFFF"), (platform::Rgb{255, 255, 255}));
  EXPECT_EQ(*cli::ParseColor("102030"), (platform::Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(*cli::ParseColor("1,2,255"), (platform::Rgb{1, 2, 255}));
  EXPECT_EQ(*cli::ParseColor("White"), (platform::Rgb{255, 255, 255}));
  EXPECT_FALSE(cli::ParseColor("1,2,256"));
  EXPECT_FALSE(cli::ParseColor("1,2"));
  EXPECT_FALSE(cli::ParseColor("#12345"));
  EXPECT_FALSE(cli::ParseColor("#12345g"));
  EXPECT_FALSE(cli::ParseColor(""));
}

}  // namespace
