// The animated WebP, APNG and AVIF options of mottlecast-cli: what each option sets, for which
// format, and what is refused.
#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "output/choices.h"
#include "usage_errors.h"

namespace {

using cli::ParseCommandLine;
using output::AnimatedImageOptions;
using output::OutputFormat;
using output::WebPCompression;
using testcli::ErrorOf;

// Puts the subcommand and a video name in front of the options, so each case lists only what it
// tests, and returns just the convert part of the parsed line.
cli::ConvertOptions Convert(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"convert", "clip.mp4"});
  return ParseCommandLine(extra).convert;
}

// Each case expects the whole AnimatedImageOptions to equal a default one with only the named
// fields changed. An option that also set a field of another format, or a second field of its own,
// fails the comparison.
TEST(AnimationOptions, EachOptionSetsItsFormatsValue) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    OutputFormat format;
    AnimatedImageOptions expected;
  };
  // Applies one change to a default-constructed value, so every field the change leaves alone
  // keeps its default.
  const auto with = [](auto change) {
    AnimatedImageOptions o;
    change(o);
    return o;
  };
  // Worked effort values follow the existing formula. AVIF --effort 3 gives speed 10 - 3 = 7, WebP
  // --effort 6 gives 6 - 6 = 0, and WebP --effort 0 gives the fastest speed, kMaxWebPSpeed. The
  // three "defaults" cases check that --format alone changes none of these fields.
  const std::vector<Case> cases = {
      {"webp defaults", {"--format", "webp"}, OutputFormat::AnimatedWebP, {}},
      {"apng defaults", {"--format", "apng"}, OutputFormat::AnimatedPng, {}},
      {"avif defaults", {"--format", "avif"}, OutputFormat::AnimatedAvif, {}},
      {"webp quality", {"--format", "webp", "--quality", "40"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPQuality = 40; })},
      {"avif quality", {"--format", "avif", "--quality", "0"}, OutputFormat::AnimatedAvif,
       with([](AnimatedImageOptions& o) { o.AvifQuality = 0; })},
      // More effort is a slower encoder: WebP's effort is libwebp's method (6 - speed), AVIF's 10 - speed.
      {"webp effort", {"--format", "webp", "--effort", "6"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPSpeed = 0; })},
      {"webp least effort", {"--format", "webp", "--effort", "0"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPSpeed = output::kMaxWebPSpeed; })},
      {"avif effort", {"--format", "avif", "--effort", "3"}, OutputFormat::AnimatedAvif,
       with([](AnimatedImageOptions& o) { o.AvifSpeed = 7; })},
      {"webp lossless", {"--format", "webp", "--lossless"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPMode = WebPCompression::Lossless; })},
      {"webp mixed", {"--format", "webp", "--mixed"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPMode = WebPCompression::Mixed; })},
      {"webp sharp colour", {"--format", "webp", "--sharp-color"}, OutputFormat::AnimatedWebP,
       with([](AnimatedImageOptions& o) { o.WebPSharpColor = true; })},
      {"avif 4:4:4", {"--format", "avif", "--full-color"}, OutputFormat::AnimatedAvif,
       with([](AnimatedImageOptions& o) { o.AvifFullColor = true; })},
      {"apng palette", {"--format", "apng", "--apng-colors", "web216"}, OutputFormat::AnimatedPng,
       with([](AnimatedImageOptions& o) { o.Apng = output::ApngColors::Netscape216; })},
      {"apng palette without dithering", {"--format", "apng", "--apng-colors", "mono", "--no-dither"},
       OutputFormat::AnimatedPng, with([](AnimatedImageOptions& o) {
         // Monochrome with --no-dither changes two fields, so both are set in the one change.
         o.Apng = output::ApngColors::Monochrome;
         o.ApngDither = false;
       })},
  };
  // All cases share the same two checks, so SCOPED_TRACE adds the case name to any failure to tell
  // them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli::ConvertOptions o = Convert(c.args);
    EXPECT_EQ(o.format, c.format);
    // Compares the struct as a whole, which relies on AnimatedImageOptions having operator==.
    EXPECT_EQ(o.animated, c.expected);
  }
}

// These options are shared with the GIF path; here they must also reach WebP, APNG and AVIF.
TEST(AnimationOptions, DelayCycleAndMaxSizeReachTheAnimatedFormats) {
  const cli::ConvertOptions webp = Convert({"--format", "webp", "--delay", "0.25", "--cycle", "2", "--max-size", "300K"});
  // The delay is kept as the text typed, "0.25", not as a parsed number.
  EXPECT_EQ(webp.delayText, "0.25");
  // A --cycle of "2" maps to the TwoTimes item.
  EXPECT_EQ(webp.cycle, output::CycleItem::TwoTimes);
  // K counts 1024 bytes, so 300 << 10 is 307200.
  EXPECT_EQ(webp.maxBytes, 300u << 10);
  // A GIF quality is not forced on another format by --max-size.
  EXPECT_EQ(webp.gifQuality, output::GifQuality::BestQuality);
  // M counts 1024 x 1024, so 1 << 20 is 1048576 bytes.
  EXPECT_EQ(Convert({"--format", "apng", "--max-size", "1M"}).maxBytes, 1u << 20);
  // Lossless WebP has one size: its quality (the effort) may come with a limit.
  EXPECT_EQ(Convert({"--format", "webp", "--lossless", "--quality", "90", "--max-size", "1M"}).animated.WebPQuality, 90);
  // Only "always" is taken for AVIF; a counted cycle is refused in the list below.
  EXPECT_EQ(Convert({"--format", "avif", "--cycle", "always"}).cycle, output::CycleItem::AlwaysCycling);
}

// Each refusal is matched by containment, so the message may carry more text around the expected
// part.
TEST(AnimationOptions, RefusalsNameTheOption) {
  struct Refusal {
    std::vector<std::string> args;
    std::string says;
  };
  // The first case has no --format and is refused, so the default format is not webp or avif. The
  // quality range is 0 to 100 for both formats. The effort ceilings, 6 for WebP and 10 for AVIF,
  // match the speed formulas above. --quality with --max-size is refused for lossy WebP only,
  // since the lossless case in the test above is taken.
  const std::vector<Refusal> refusals = {
      {{"--quality", "50"}, "--quality applies only to --format webp or avif"},
      {{"--format", "apng", "--quality", "50"}, "--quality applies only to --format webp or avif"},
      {{"--format", "jpg", "--effort", "2"}, "--effort applies only to --format webp or avif"},
      {{"--format", "avif", "--lossless"}, "--lossless applies only to --format webp"},
      {{"--format", "apng", "--mixed"}, "--mixed applies only to --format webp"},
      {{"--format", "avif", "--sharp-color"}, "--sharp-color applies only to --format webp"},
      {{"--format", "webp", "--full-color"}, "--full-color applies only to --format avif"},
      {{"--format", "webp", "--apng-colors", "24"}, "--apng-colors applies only to --format apng"},
      {{"--format", "avif", "--no-dither"}, "--no-dither applies only to --format animated-gif or apng"},
      {{"--format", "webp", "--quality", "101"}, "--quality: 101 is out of range (0 to 100)"},
      {{"--format", "avif", "--quality", "-1"}, "--quality: -1 is out of range (0 to 100)"},
      {{"--format", "webp", "--effort", "7"}, "--effort: 7 is out of range (0 to 6)"},
      {{"--format", "avif", "--effort", "11"}, "--effort: 11 is out of range (0 to 10)"},
      {{"--format", "avif", "--effort", "fast"}, "--effort: 'fast' is not a whole number"},
      {{"--format", "webp", "--lossless", "--mixed"}, "--lossless and --mixed exclude each other"},
      {{"--format", "webp", "--lossless", "--sharp-color"}, "--sharp-color applies only to lossy WebP"},
      {{"--format", "apng", "--apng-colors", "16"}, "--apng-colors: unknown value '16'"},
      {{"--format", "webp", "--quality", "50", "--max-size", "1M"}, "--quality and --max-size exclude each other"},
      {{"--format", "avif", "--cycle", "1"}, "AVIF files always repeat endlessly"},
      {{"--format", "webp", "--gif-quality", "hifi"}, "--gif-quality applies only to --format animated-gif"},
  };
  for (const Refusal& r : refusals) {
    // Each case's options go after the subcommand and video, as the user would type them.
    std::vector<std::string> args = {"convert", "clip.mp4"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const std::string error = ErrorOf(args);
    // Prints the whole argument list on failure, since the first option alone often does not tell
    // the cases apart.
    EXPECT_NE(error.find(r.says), std::string::npos) << "got '" << error << "' for " << ::testing::PrintToString(r.args);
  }
}

}  // namespace
