// mottlecast-cli's light editing on small generated clips: the frames and delays of the GIF
// read back against a run without the edit, the crop against ffmpeg's, subtitles only on the
// pictures of their times, and the report listing what was done.
#include <cassert>
#include <nlohmann/json.hpp>
// After the headers that use assert: Magick++'s own headers declare it inside a namespace.
#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_run.h"
#include "clips.h"
#include "gif_reader.h"

namespace {

using testsupport::RunResult;

using testsupport::Cli;

// 64 x 48 lossless RGB pictures at 25 per second, 1.2 s; picture n is grey (n / hold) * 8,
// so its number survives a GIF palette.
std::string NumberedClip(int hold) {
  // The level is an ffmpeg expression. With hold 5, pictures 0..4 get 0 and 5..9 get 8, so the
  // grey steps by 8 every hold pictures. The same level goes to all three channels, and ffv1 in
  // bgr0 keeps it exact. The file name carries hold, so clips with different holds are kept apart.
  const std::string level = "trunc(N/" + std::to_string(hold) + ")*8";
  return testsupport::MakeClip("cli_numbered_hold" + std::to_string(hold) + ".mkv",
                               {"-f", "lavfi", "-i", "color=c=black:size=64x48:rate=25:duration=1.2,format=gbrp,geq=r='" +
                                    level + "':g='" + level + "':b='" + level + "'",
                                "-c:v", "ffv1", "-pix_fmt", "bgr0"});
}

struct Animation {
  std::vector<int> numbers;  // each frame's grey level / 8
  std::vector<int> delays;
  nlohmann::json report;
};

// Converts 0 s to 1 s at 25 per second into a fresh folder, with the JSON report on stdout and -q.
// It then reads the first file the report lists as a GIF.
Animation Convert(const std::string& clip, std::vector<std::string> options) {
  const std::string dir = testsupport::MakeTempDir("cli-editing");
  std::vector<std::string> args = {"convert", clip, "--ips", "25", "--start", "0", "--end", "1", "--report", "json",
                                   "-q", "-o", dir};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult r = Cli(args);
  Animation animation;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // With exceptions off, bad output gives a discarded value instead of a throw, so the helper
  // returns empty lists that the callers' checks then report.
  animation.report = nlohmann::json::parse(r.out, nullptr, false);
  if (r.exitCode != 0 || animation.report.is_discarded()) return animation;
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(animation.report["files"][0].get<std::string>());
  EXPECT_TRUE(gif.ok) << gif.error;
  // Reads the green of the composited frame at the centre and rounds to the nearest multiple of 8:
  // a level of 43 gives (43 + 4) / 8 = 5, so palette drift of up to 3 either way still gives the
  // picture's number.
  for (const platform::Picture& picture : testsupport::CompositeFrames(gif))
    animation.numbers.push_back((picture.pixel(32, 24).g + 4) / 8);
  for (const testsupport::DecodedFrame& frame : gif.frames) animation.delays.push_back(frame.delay);
  return animation;
}

TEST(CliEditing, TimingOptionsReorderAndRetimeTheFramesOfAPlainRun) {
  const Animation plain = Convert(NumberedClip(1), {"--delay", "0.04"});
  // From 0 s to 1 s inclusive at 25 per second there are 26 pictures, and frame k must be picture
  // k.
  ASSERT_EQ(plain.numbers.size(), 26u);
  for (std::size_t k = 0; k < plain.numbers.size(); ++k) ASSERT_EQ(plain.numbers[k], static_cast<int>(k));
  std::vector<int> backwards(plain.numbers.rbegin(), plain.numbers.rend());
  std::vector<int> pingPong = plain.numbers;
  // Forward, then backward without repeating the last and first pictures: 26 + 24 = 50 frames.
  pingPong.insert(pingPong.end(), plain.numbers.rbegin() + 1, plain.numbers.rend() - 1);
  struct Case {
    std::vector<std::string> options;
    std::vector<int> numbers;
    std::vector<int> delays;
  };
  // Delays are in hundredths. --speed 0.5 doubles 4 to 8 and --speed 2 halves it to 2, while
  // reversing and ping-pong keep 4.
  const Case cases[] = {
      {{"--reverse"}, backwards, std::vector<int>(26, 4)},
      {{"--pingpong"}, pingPong, std::vector<int>(50, 4)},
      {{"--speed", "0.5", "--reverse"}, backwards, std::vector<int>(26, 8)},
      {{"--speed", "2"}, plain.numbers, std::vector<int>(26, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    std::vector<std::string> options = c.options;
    // Appended last, so every case plays at 4 hundredths before the speed is applied.
    options.insert(options.end(), {"--delay", "0.04"});
    const Animation edited = Convert(NumberedClip(1), options);
    EXPECT_EQ(edited.numbers, c.numbers);
    EXPECT_EQ(edited.delays, c.delays);
    EXPECT_EQ(edited.report["delays"].size(), c.delays.size());
  }
}

TEST(CliEditing, DedupeKeepsOneFrameOfEachStillStretchAndItsTime) {
  const Animation held = Convert(NumberedClip(5), {"--dedupe"});
  // Pictures 0..25 show 0..5, each five times but the last once.
  EXPECT_EQ(held.numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Each kept frame carries the time of the still pictures it replaces: 50 for a run of five and
  // 10 for the last one alone, so 20 of the 26 frames are removed.
  EXPECT_EQ(held.delays, (std::vector<int>{50, 50, 50, 50, 50, 10}));
  EXPECT_EQ(held.report["edits"]["dedupe"]["removed"], 20);
  // Nothing is still in a clip whose every picture differs.
  const Animation moving = Convert(NumberedClip(1), {"--dedupe=1"});
  EXPECT_EQ(moving.numbers.size(), 26u);
  EXPECT_EQ(moving.report["edits"]["dedupe"]["removed"], 0);
}

// 96 x 64 lossless RGB pictures, so our decoder's pixels and ffmpeg's are the same bytes.
std::string RgbClip() {
  return testsupport::MakeClip("cli_editing_rgb.mkv", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=1",
                                                       "-c:v", "ffv1", "-pix_fmt", "bgr0"});
}

// 31:22:17:5 is width 31, height 22 at x 17, y 5, as the report must echo. --start 0.3 and --end
// 0.35 at 10 per second give one picture, number 3, which the ffmpeg command selects with eq(n,3).
TEST(CliEditing, CropGivesFfmpegsCropOfTheFrame) {
  const std::string dir = testsupport::MakeTempDir("cli-editing-crop");
  const RunResult r = Cli({"convert", RgbClip(), "--crop", "31:22:17:5", "--ips", "10", "--start", "0.3", "--end", "0.35",
                           "--format", "bmp", "--report", "json", "-q", "-o", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  ASSERT_EQ(report["files"].size(), 1u);
  EXPECT_EQ(report["edits"]["crop"], nlohmann::json::parse(R"({"width":31,"height":22,"x":17,"y":5,"auto":false})"));
  // ffmpeg writes raw bgr24 to stdout: 31 x 22 x 3 bytes, with no header to skip.
  const RunResult reference = testsupport::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", RgbClip(), "-vf",
                                                "select=eq(n\\,3),crop=31:22:17:5", "-frames:v", "1", "-f", "rawvideo",
                                                "-pix_fmt", "bgr24", "-"});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;
  Magick::Image image(report["files"][0].get<std::string>());
  ASSERT_EQ(image.columns(), 31u);
  ASSERT_EQ(image.rows(), 22u);
  std::vector<unsigned char> ours(31 * 22 * 3);
  // Exports the pixels as BGR bytes, in the same layout as ffmpeg's rawvideo, so one memcmp
  // compares the two crops.
  image.write(0, 0, 31, 22, "BGR", Magick::CharPixel, ours.data());
  ASSERT_EQ(reference.out.size(), ours.size());
  EXPECT_EQ(std::memcmp(ours.data(), reference.out.data(), ours.size()), 0);
}

TEST(CliEditing, AutoCropRemovesTheBarsOfALetterboxedClip) {
  // The 160 x 90 pattern is padded to 160 x 120 with 14 black rows above and 16 below. The
  // automatic crop must find the pattern's own rectangle.
  const std::string clip = testsupport::MakeClip(
      "cli_letterboxed.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=2", "-vf",
                              "pad=160:120:0:14:black", "-pix_fmt", "yuv420p"});
  const std::string dir = testsupport::MakeTempDir("cli-editing-autocrop");
  const RunResult r = Cli({"convert", clip, "--crop", "auto", "--format", "png", "--end", "0.5", "--report", "json",
                           "-q", "-o", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  EXPECT_EQ(report["edits"]["crop"], nlohmann::json::parse(R"({"width":160,"height":90,"x":0,"y":14,"auto":true})"));
  ASSERT_FALSE(report["files"].empty());
  Magick::Image image(report["files"][0].get<std::string>());
  EXPECT_EQ(image.columns(), 160u);
  EXPECT_EQ(image.rows(), 90u);
}

// A clip of 2 s at 10 pictures per second with a subtitle stream: "Hello" from 0.5 s to 1.2 s.
std::string ClipWithSubtitles() {
  // A one-cue SubRip file, written where MakeClip can mux it in as the clip's subtitle stream.
  const std::string srt = testsupport::MakeTempDir("cli-editing-srt") + "/talk.srt";
  FILE* file = std::fopen(srt.c_str(), "w");
  std::fputs("1\n00:00:00,500 --> 00:00:01,200\nHello\n", file);
  std::fclose(file);
  return testsupport::MakeClip("cli_subtitled.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=2",
                                                     "-i", srt, "-c:v", "ffv1", "-pix_fmt", "bgr0", "-c:s", "srt"});
}

// One BMP per picture, read back in the order the report lists the files. Any failure returns an
// empty list, which the test's size checks catch.
std::vector<std::vector<unsigned char>> Bmps(const std::vector<std::string>& options) {
  const std::string dir = testsupport::MakeTempDir("cli-editing-subtitles");
  std::vector<std::string> args = {"convert", ClipWithSubtitles(), "--ips", "10", "--format", "bmp", "--report", "json",
                                   "-q", "-o", dir};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult r = Cli(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<unsigned char>> files;
  if (r.exitCode != 0) return files;
  // Parsed without exceptions, so output that is not JSON fails an expectation instead of
  // throwing.
  const nlohmann::json report = nlohmann::json::parse(r.out, nullptr, false);
  EXPECT_FALSE(report.is_discarded()) << r.out;
  if (report.is_discarded()) return files;
  for (const auto& path : report["files"])
    files.push_back(testsupport::ReadFileBytes(path.get<std::string>()));
  return files;
}

TEST(CliEditing, SubtitlesOfTheClipShowOnlyBetweenTheirTimes) {
  const auto plain = Bmps({});
  const auto burnt = Bmps({"--subtitles"});
  // 2 s at 10 pictures per second gives 20 pictures.
  ASSERT_EQ(plain.size(), 20u);
  ASSERT_EQ(burnt.size(), plain.size());
  for (std::size_t k = 0; k < plain.size(); ++k) {
    // Picture k is at k / 10 s, so the cue from 0.5 s to 1.2 s covers pictures 5 to 11; only those
    // may differ from the run without subtitles.
    const bool shown = k >= 5 && k < 12;  // 0.5 s up to 1.2 s
    EXPECT_EQ(plain[k] != burnt[k], shown) << "picture " << k;
  }
  // The clip has one subtitle stream, and --subtitles=1 must fail with exit code 1 and an error
  // prefixed by the option's name.
  const RunResult missing = Cli({"convert", ClipWithSubtitles(), "--subtitles=1", "-q", "-o",
                                 testsupport::MakeTempDir("cli-editing-subtitles")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("--subtitles: "), std::string::npos) << missing.err;
}

}  // namespace
