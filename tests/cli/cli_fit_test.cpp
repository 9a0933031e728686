// mottlecast-cli made for where the file is going: --fps plays the stretch in real time,
// --preset and --max-size fit the file through the size search, the JSON report says what
// was chosen, and a user's own presets file adds destinations.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "clips.h"
#include "gif_reader.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;

using testsupport::Cli;

// 192 x 144, 25 frames per second, 3 seconds of moving test pattern with noise, so that
// a small limit cannot be met at the largest size and the search has to give something up.
std::string BusyClip() {
  return testsupport::MakeClip("cli_fit_busy192.mp4", {"-f", "lavfi", "-i", "testsrc2=size=192x144:rate=25:duration=3",
                                                    "-vf", "noise=alls=12:allf=t,format=yuv420p"});
}

std::vector<std::string> Stretch(const std::string& clip, const std::string& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"convert", clip, "--start", "0.5", "--end", "2.5", "-o", dir, "--overwrite",
                                   "--report", "json"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CliFit, FpsPlaysTheStretchInRealTime) {
  struct Case {
    std::string fps;
    int frames;  // pictures in the 2 s stretch at that rate
  };
  for (const Case& c : {Case{"15", 31}, Case{"7", 15}, Case{"25", 51}}) {
    SCOPED_TRACE(c.fps);
    const std::string dir = testsupport::MakeTempDir("cli-fps");
    const RunResult r = Cli(Stretch(BusyClip(), dir, {"--fps", c.fps, "--gif-quality", "hifi", "--width", "80"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir + "/cli_fit_busy192.gif");
    ASSERT_TRUE(gif.ok) << gif.error;
    int total = 0;
    std::vector<int> delays;
    for (const testsupport::DecodedFrame& frame : gif.frames) {
      EXPECT_GE(frame.delay, 2);
      total += frame.delay;
      delays.push_back(frame.delay);
    }
    EXPECT_NEAR(total, 200, 1);
    EXPECT_EQ(report["delays"].get<std::vector<int>>(), delays);
    EXPECT_EQ(report["frames"].get<int>(), static_cast<int>(gif.frames.size()));
    EXPECT_LE(static_cast<int>(gif.frames.size()), c.frames);
    // Not one delay for all: 1/15 s is 6.67 hundredths, carried as 7, 7, 6 ...
    if (c.fps == "15") {
      ASSERT_GE(delays.size(), 3u);
      EXPECT_NE(*std::min_element(delays.begin(), delays.end() - 1), *std::max_element(delays.begin(), delays.end() - 1));
    }
  }
}

struct PresetCase {
  std::string name;
  std::vector<std::string> args;
  std::uint64_t limit;
  int largest;  // the longest side allowed; 0 for none
  int frames;   // the most frames; 0 for none
};

class CliPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(CliPreset, FitsEveryLimitTheSameWayEachTime) {
  const PresetCase& c = GetParam();
  const std::string dir = testsupport::MakeTempDir("cli-preset");
  const std::vector<std::string> args = Stretch(BusyClip(), dir, c.args);
  const RunResult r = Cli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  const std::string path = dir + "/cli_fit_busy192.gif";
  const auto bytes = testsupport::ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), c.limit);
  const testsupport::DecodedGif gif = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(gif.ok) << gif.error;
  if (c.largest > 0) {
    EXPECT_LE(std::max(gif.screenWidth, gif.screenHeight), c.largest);
  }
  EXPECT_LE(gif.screenWidth, 192);
  if (c.frames > 0) {
    EXPECT_LE(static_cast<int>(gif.frames.size()), c.frames);
  }

  // The report says what was chosen, and it is what the file holds.
  EXPECT_EQ(report["bytes"].get<std::uint64_t>(), bytes.size());
  EXPECT_EQ(report["maxBytes"].get<std::uint64_t>(), c.limit);
  EXPECT_TRUE(report["fits"].get<bool>());
  const nlohmann::json& fit = report["fit"];
  EXPECT_EQ(fit["format"], "gif");
  EXPECT_EQ(fit["width"].get<int>(), gif.screenWidth);
  EXPECT_EQ(fit["height"].get<int>(), gif.screenHeight);
  EXPECT_GE(fit["trials"].get<int>(), 1);
  EXPECT_GE(fit["fullEncodes"].get<int>(), 1);
  const std::string chosen = report["chosen"];
  EXPECT_TRUE(chosen.starts_with("GIF, " + std::to_string(gif.screenWidth) + "×" + std::to_string(gif.screenHeight) + ", "))
      << chosen;
  EXPECT_NE(r.err.find(" chose " + chosen), std::string::npos) << r.err;
  // The delays play the stretch in real time at the chosen rate.
  int total = 0;
  for (const testsupport::DecodedFrame& frame : gif.frames) total += frame.delay;
  EXPECT_NEAR(total, 200, 1);

  // The same clip, stretch and preset give the same file.
  ASSERT_EQ(Cli(args).exitCode, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, CliPreset,
    ::testing::Values(PresetCase{"SlackEmoji", {"--preset", "slack-emoji"}, 128'000, 128, 50},
                      PresetCase{"Discord", {"--preset", "discord"}, 10'000'000, 0, 0},
                      PresetCase{"TightLimitOnAPreset", {"--preset", "x", "--max-size", "30K"}, 30u << 10, 1280, 0},
                      PresetCase{"CustomSize", {"--max-size", "50K"}, 50u << 10, 0, 0}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return info.param.name; });

TEST(CliFit, NothingFitsWritesNothingAndSaysSo) {
  const std::string dir = testsupport::MakeTempDir("cli-preset-none");
  const std::string path = dir + "/cli_fit_busy192.gif";
  { std::ofstream(path) << "earlier file"; }
  const RunResult r = Cli(Stretch(BusyClip(), dir, {"--preset", "slack-emoji", "--max-size", "60"}));
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_NE(r.err.find("--preset: Nothing fits in 60 bytes"), std::string::npos) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_FALSE(report["fits"].get<bool>());
  const auto bytes = testsupport::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(CliFit, TheUsersPresetsFileAddsDestinations) {
  const std::string config = testsupport::MakeTempDir("cli-preset-config");
  fs::create_directories(config + "/mottlecast");
  std::ofstream(config + "/mottlecast/destinations.ini") << "[Forum avatar (40 KB)]\nkey = avatar\nlimit = 40 KB\n"
                                                             "largest = 100 x 100\nformats = gif\nrate = 8\n";
  const std::string dir = testsupport::MakeTempDir("cli-preset-user");
  std::vector<std::string> args = Stretch(BusyClip(), dir, {"--preset", "avatar"});
  args.insert(args.begin(), {"env", "XDG_CONFIG_HOME=" + config, MOTTLECAST_CLI_PATH});
  const RunResult r = testsupport::Run(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["fit"]["preset"], "Forum avatar (40 KB)");
  const auto bytes = testsupport::ReadFileBytes(dir + "/cli_fit_busy192.gif");
  EXPECT_LE(bytes.size(), 40'000u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(gif.ok);
  EXPECT_LE(std::max(gif.screenWidth, gif.screenHeight), 100);

  // Without the file the key is unknown, and the message lists the ones there are.
  const RunResult plain = Cli(Stretch(BusyClip(), dir, {"--preset", "avatar"}));
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_NE(plain.err.find("--preset: unknown destination 'avatar'"), std::string::npos) << plain.err;
}

}  // namespace
