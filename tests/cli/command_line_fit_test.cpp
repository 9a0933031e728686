// Fitting on the command line: --fps for real-time delays, --preset for a destination and
// how both meet the options they could contradict.
#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "output/clip_facts.h"
#include "output/conversion_plan.h"
#include "usage_errors.h"

namespace {

using testcli::ErrorOf;

// The options follow "convert clip.mp4", and only the convert part of the parse comes back.
cli::ConvertOptions Convert(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"convert", "clip.mp4"});
  return cli::ParseCommandLine(extra).convert;
}

// --fps sets the rate and realTime, while --ips sets only the rate. rateGiven tells a typed rate
// from the default 1.0, which the fitting test below relies on for keepRate.
TEST(FitOptions, FpsSetsTheRateAndRealTime) {
  struct Case {
    std::vector<std::string> args;
    double rate;
    bool realTime;
    bool rateGiven;
  };
  const std::vector<Case> cases = {
      {{}, 1.0, false, false},
      {{"--ips", "8"}, 8.0, false, true},
      {{"--fps", "15"}, 15.0, true, true},
      {{"--fps", "12.5"}, 12.5, true, true},
      {{"--fps", "50"}, 50.0, true, true},
      {{"--fps", "0.1"}, 0.1, true, true},
  };
  for (const Case& c : cases) {
    const cli::ConvertOptions o = Convert(c.args);
    // Each case has either no options or one option with its value, so the first two words name
    // it.
    const std::string said = c.args.empty() ? "(none)" : c.args[0] + " " + c.args[1];
    EXPECT_EQ(o.imagesPerSecond, c.rate) << said;
    EXPECT_EQ(o.realTime, c.realTime) << said;
    EXPECT_EQ(o.rateGiven, c.rateGiven) << said;
  }
}

TEST(FitOptions, PresetPicksHighFidelity) {
  // A preset sets the GIF quality to HighFidelity when none is named.
  const cli::ConvertOptions o = Convert({"--preset", "discord"});
  EXPECT_EQ(o.preset, "discord");
  EXPECT_EQ(o.gifQuality, output::GifQuality::HighFidelity);
  // A preset still takes --gif-quality hifi and --max-size. How the two limits meet is checked
  // when the plan is fitted.
  EXPECT_EQ(Convert({"--preset", "slack-emoji", "--gif-quality", "hifi", "--max-size", "100K"}).maxBytes, 100u << 10);
  EXPECT_TRUE(Convert({}).preset.empty());
}

TEST(FitOptions, Refusals) {
  struct Refusal {
    std::vector<std::string> args;
    std::string says;
  };
  // The --fps range is 0.1 to 50, so 0 and 51 are refused. --fps excludes --ips and --delay, a
  // preset takes no GIF quality other than hifi, and neither a preset nor --max-size works with
  // --tv-wall.
  const std::vector<Refusal> refusals = {
      {{"--fps", "51"}, "--fps: 51 is out of range (0.1 to 50)"},
      {{"--fps", "0"}, "--fps: 0 is out of range"},
      {{"--fps", "fast"}, "--fps: 'fast' is not a number"},
      {{"--fps", "15", "--ips", "15"}, "--fps and --ips exclude each other"},
      {{"--fps", "15", "--delay", "0.2"}, "--fps and --delay exclude each other"},
      {{"--fps", "15", "--format", "png"}, "--fps applies only to --format animated-gif"},
      {{"--preset", "discord", "--gif-quality", "best"}, "--preset works with --gif-quality hifi"},
      {{"--preset", "discord", "--format", "jpg"}, "--preset applies only to --format animated-gif"},
      {{"--preset", "discord", "--tv-wall", "3x3"}, "--preset does not apply with --tv-wall"},
      {{"--max-size", "1M", "--tv-wall", "3x3"}, "--max-size does not apply with --tv-wall"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {"convert", "clip.mp4"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const std::string error = ErrorOf(args);
    // Only the first option is printed; the expected text already names the pair or value at
    // fault.
    EXPECT_NE(error.find(r.says), std::string::npos) << "'" << error << "' for " << r.args[0];
  }
}

// What the plan is given: a preset to fit (with the limits the user fixed), the exact ladder
// search for a size limit with everything else fixed, or nothing.
TEST(FitOptions, ThePlanIsFittedAsAsked) {
  // A 10 s, 1920 x 1080 clip shared by every case; each case still gets its own plan.
  const output::ClipFacts facts = *output::DeriveClipFacts(10'000'000, 1920, 1080, 30, 1);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string preset;  // the fitted preset's key; empty for none
    std::uint64_t limit; // the fitted preset's limit, or the plan's MaxBytes without one
    bool keepRate;
    bool keepSize;
  };
  // The preset can be named by its display name, "Slack emoji (128 KB)", and resolves to the key
  // slack-emoji. The stricter limit wins: 2M is below x's limit and replaces it, but stays above
  // slack-emoji's 128'000 and is dropped. --fps sets keepRate, and --width sets keepSize.
  const std::vector<Case> cases = {
      {"not fitted", {}, "", 0, false, false},
      {"a preset", {"--preset", "discord"}, "discord", 10'000'000, false, false},
      {"by name", {"--preset", "Slack emoji (128 KB)"}, "slack-emoji", 128'000, false, false},
      {"a lower limit", {"--preset", "x", "--max-size", "2M"}, "x", 2u << 20, false, false},
      {"a higher limit stays the preset's", {"--preset", "slack-emoji", "--max-size", "2M"}, "slack-emoji", 128'000, false, false},
      {"the rate fixed", {"--preset", "github", "--fps", "10"}, "github", 10'000'000, true, false},
      {"the size fixed", {"--preset", "github", "--width", "320"}, "github", 10'000'000, false, true},
      {"a custom size", {"--max-size", "500K"}, "", 500u << 10, false, false},
      {"a custom size at a given rate", {"--max-size", "500K", "--ips", "5"}, "", 500u << 10, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"convert", "clip.mp4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    output::ConversionPlan plan(facts, "/videos/clip.mp4");
    cli::ApplyOptions(cli::ParseCommandLine(args).convert, plan);
    const auto& fit = plan.Fit();
    // A limit of 0 marks a case that must not be fitted at all.
    const bool fitted = c.limit > 0;
    ASSERT_EQ(fit.has_value(), fitted);
    // Inside this loop the generation's own MaxBytes stays 0, because the limit travels in the fit
    // instead.
    EXPECT_EQ(plan.Generation().MaxBytes, 0u);
    if (!fitted) continue;
    EXPECT_EQ(fit->preset.key, c.preset);
    if (c.preset.empty()) {
      // Without a preset, the fit uses the custom-size entry, with an empty key and the name
      // kCustomSizeName.
      EXPECT_EQ(fit->preset.name, output::kCustomSizeName);
    }
    EXPECT_EQ(fit->preset.maxBytes, c.limit);
    EXPECT_EQ(fit->keepRate, c.keepRate);
    EXPECT_EQ(fit->keepSize, c.keepSize);
  }

  // With the rate and the size given, only the quality is left: the ladder on the whole stretch.
  output::ConversionPlan plan(facts, "/videos/clip.mp4");
  // With --ips and --width both given, no fit is made, and the 500K limit (500 << 10 = 512000
  // bytes) goes straight to MaxBytes for the quality ladder.
  cli::ApplyOptions(Convert({"--max-size", "500K", "--ips", "5", "--width", "320"}), plan);
  EXPECT_FALSE(plan.Fit().has_value());
  EXPECT_EQ(plan.Generation().MaxBytes, 500u << 10);

  output::ConversionPlan unknown(facts, "/videos/clip.mp4");
  try {
    // Parsing accepted "myspace", since Convert returned; the unknown destination is refused only
    // by ApplyOptions.
    cli::ApplyOptions(Convert({"--preset", "myspace"}), unknown);
    // Reaching this line means ApplyOptions did not throw.
    ADD_FAILURE() << "an unknown preset was taken";
  } catch (const cli::UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("--preset: unknown destination 'myspace' (choose discord, github, x, slack-emoji)"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
