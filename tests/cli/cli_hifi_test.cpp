// mottlecast-cli in High Fidelity: the GIF it writes, --max-size on both sides of what is
// possible, and the JSON reports with their measures.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "clips.h"
#include "gif_reader.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;

using testsupport::Cli;

// 160 x 120, 25 frames per second, 3 seconds of moving test pattern over soft gradients. The
// gradients' colours and end points are given: the source picks them at random otherwise (its
// seed does not fix them in every FFmpeg), and the tests sharing this clip must see one clip.
std::string MovingClip() {
  return testsupport::MakeClip("cli_hifi.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3",
                                                "-f", "lavfi", "-i",
                                                "gradients=size=160x120:rate=25:duration=3:speed=0.05:c0=0x2060c0:"
                                                "c1=0xe0a040:x0=10:y0=20:x1=150:y1=100",
                                                "-filter_complex", "[0:v][1:v]blend=all_mode=average,format=yuv420p"});
}

// Plays 0.5 s to 2.5 s at 8 images per second. A width of 120 on the 160 x 120 clip keeps the 4:3
// shape and gives a height of 90. --overwrite lets a second run into the same folder replace the
// GIF, which the determinism check in MaxSizeWritesTheBestThatFitsOrNothing relies on.
std::vector<std::string> Stretch(const std::string& clip, const std::string& dir) {
  return {"convert", clip, "--start", "0.5", "--end", "2.5", "--ips", "8", "--width", "120", "-o", dir, "--overwrite"};
}

// Takes args by value and appends to that copy, so the caller's vector is left unchanged.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The number after "key": in a one-line JSON object; -1 when it is missing.
double JsonNumber(const std::string& json, const std::string& key) {
  // The leading quote in the pattern means a key that is only the tail of another key, such as
  // "frames" in "\"keyframes\":", does not match. Only the first occurrence is used.
  const std::string wanted = "\"" + key + "\":";
  const std::size_t at = json.find(wanted);
  if (at == std::string::npos) return -1;
  // std::stod skips leading spaces and stops at the first non-number character. For
  // {"bytes":1234,"frames":9} with key bytes it reads "1234,..." and returns 1234. It throws if no
  // number follows.
  return std::stod(json.substr(at + wanted.size()));
}

// Directory order is unspecified and this version does not sort, so callers use only the count or
// emptiness.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(CliHifi, WritesAGifEveryDecoderReadsWithItsTiming) {
  // The same stretch as numbered pictures says how many frames the GIF stands for.
  const std::string pictures = testsupport::MakeTempDir("cli-hifi-png");
  // The PNG run of the same stretch yields one file per picture, and that file count is the
  // reference for the GIF's length.
  ASSERT_EQ(Cli(With(Stretch(MovingClip(), pictures), {"--format", "png"})).exitCode, 0);
  const int count = static_cast<int>(FilesIn(pictures).size());
  ASSERT_GT(count, 10);

  const std::string dir = testsupport::MakeTempDir("cli-hifi");
  // --delay 0.2 is written into the GIF as 20 hundredths of a second per picture.
  const RunResult r = Cli(With(Stretch(MovingClip(), dir), {"--gif-quality", "hifi", "--delay", "0.2"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The output name comes from the clip's name with its extension replaced, inside the -o folder.
  EXPECT_EQ(r.out, dir + "/cli_hifi.gif\n");
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir + "/cli_hifi.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.screenWidth, 120);
  EXPECT_EQ(gif.screenHeight, 90);
  ASSERT_FALSE(gif.frames.empty());
  // Frames that change nothing hand their time to the frame before, so the total stays.
  int total = 0;
  for (const testsupport::DecodedFrame& frame : gif.frames) total += frame.delay;
  // For example, 17 pictures at 20 hundredths each must add up to 340, however many frames were
  // merged.
  EXPECT_EQ(total, count * 20);
  // Composing must yield exactly one full image per stored frame, so no frame's disposal or
  // offsets break decoding.
  EXPECT_EQ(testsupport::CompositeFrames(gif).size(), gif.frames.size());
}

TEST(CliHifi, MaxSizeWritesTheBestThatFitsOrNothing) {
  const std::string clip = MovingClip();
  const std::string full = testsupport::MakeTempDir("cli-fit-full");
  // Run without --max-size to get the unconstrained hifi file that each limit is measured against.
  ASSERT_EQ(Cli(With(Stretch(clip, full), {"--gif-quality", "hifi"})).exitCode, 0);
  const auto fullBytes = testsupport::ReadFileBytes(full + "/cli_hifi.gif");
  ASSERT_FALSE(fullBytes.empty());
  const std::uint64_t fullSize = fullBytes.size();

  struct Case {
    std::string name;
    std::uint64_t limit;
    bool possible;
  };
  const std::vector<Case> cases = {
      {"room to spare", fullSize + 1000, true},
      {"exactly the full size", fullSize, true},
      {"half", fullSize / 2, true},
      {"a quarter", fullSize / 4, true},
      {"less than any GIF of these frames", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::MakeTempDir("cli-fit");
    // These runs pass no --gif-quality, yet a limit at or above the full size must still reproduce
    // the hifi bytes exactly.
    const auto args = With(Stretch(clip, dir), {"--max-size", std::to_string(c.limit)});
    const RunResult r = Cli(args);
    if (!c.possible) {
      // Exit code 5 means no encoding fits the limit. No output file may be left behind in that
      // case.
      EXPECT_EQ(r.exitCode, 5) << r.err;
      EXPECT_NE(r.err.find("does not fit"), std::string::npos) << r.err;
      EXPECT_TRUE(FilesIn(dir).empty()) << "a file was left";
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("--max-size: chose "), std::string::npos) << r.err;
    const auto bytes = testsupport::ReadFileBytes(dir + "/cli_hifi.gif");
    ASSERT_FALSE(bytes.empty());
    // Every possible limit, down to a quarter of the full size, must give a file within the limit
    // that still decodes.
    EXPECT_LE(bytes.size(), c.limit);
    EXPECT_TRUE(testsupport::DecodeGifBytes(bytes).ok);
    // Nothing is given up when the best already fits.
    if (c.limit >= fullSize) {
      EXPECT_EQ(bytes, fullBytes);
    }
    // The same frames and limit make the same file.
    ASSERT_EQ(Cli(args).exitCode, 0);
    EXPECT_EQ(testsupport::ReadFileBytes(dir + "/cli_hifi.gif"), bytes);
  }
}

TEST(CliHifi, ImpossibleLimitLeavesAnExistingFileAlone) {
  const std::string dir = testsupport::MakeTempDir("cli-fit-keep");
  const std::string path = dir + "/cli_hifi.gif";
  { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fputs("earlier file", f); std::fclose(f); }
  const RunResult r = Cli(With(Stretch(MovingClip(), dir), {"--max-size", "100"}));
  EXPECT_EQ(r.exitCode, 5) << r.err;
  const auto bytes = testsupport::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier file");
  // Exactly one entry must remain, which means no temporary or partial GIF was left beside the
  // placeholder.
  EXPECT_EQ(FilesIn(dir).size(), 1u);
}

TEST(CliHifi, JsonReportDescribesTheFileAndMeasuresAgainstTheFrames) {
  const std::string clip = MovingClip();
  double psnr[2] = {0, 0};
  const char* qualities[2] = {"best", "hifi"};
  for (int q = 0; q < 2; ++q) {
    SCOPED_TRACE(qualities[q]);
    const std::string dir = testsupport::MakeTempDir("cli-report");
    // Both qualities run with the same stretch, so their PSNR values can be compared afterwards.
    const RunResult r = Cli(With(Stretch(clip, dir), {"--gif-quality", qualities[q], "--report", "json", "--measure"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& json = r.out;
    // The report must be one JSON object ending in a single newline and nothing else on standard
    // output.
    ASSERT_TRUE(json.starts_with("{") && json.ends_with("}\n")) << json;
    EXPECT_NE(json.find("\"files\":[\"" + dir + "/cli_hifi.gif\"]"), std::string::npos) << json;
    EXPECT_EQ(JsonNumber(json, "exitCode"), 0);
    const auto bytes = testsupport::ReadFileBytes(dir + "/cli_hifi.gif");
    EXPECT_EQ(JsonNumber(json, "bytes"), static_cast<double>(bytes.size()));
    const testsupport::DecodedGif gif = testsupport::DecodeGifBytes(bytes);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(JsonNumber(json, "frames"), static_cast<double>(gif.frames.size()));
    // Builds the expected list from the decoded file. Delays of 10, 10 and 20 give
    // "\"delays\":[10,10,20]", which must appear verbatim in the report.
    std::string delays;
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
      if (i > 0) delays += ',';
      delays += std::to_string(gif.frames[i].delay);
    }
    EXPECT_NE(json.find("\"delays\":[" + delays + "]"), std::string::npos) << json;
    // Stored per quality for the comparison after the loop. A missing key would read as -1 and
    // fail the bound below.
    psnr[q] = JsonNumber(json, "psnr");
    const double ssim = JsonNumber(json, "ssim");
    EXPECT_GT(psnr[q], 10);
    EXPECT_GT(ssim, 0.3);
    EXPECT_LE(ssim, 1.0);
  }
  // Index 1 is hifi and index 0 is best, so hifi must measure closer to the source frames.
  EXPECT_GT(psnr[1], psnr[0]) << "hifi against best";
}

TEST(CliHifi, ProbeJson) {
  const RunResult r = Cli({"probe", MovingClip(), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(JsonNumber(r.out, "width"), 160);
  EXPECT_EQ(JsonNumber(r.out, "height"), 120);
  EXPECT_EQ(JsonNumber(r.out, "frameRate"), 25);
  // 3 s at 25 frames per second gives 75 frames.
  EXPECT_EQ(JsonNumber(r.out, "frameCount"), 75);
  EXPECT_EQ(JsonNumber(r.out, "durationMicroseconds"), 3000000);
  EXPECT_NE(r.out.find("\"hasVideo\":true"), std::string::npos) << r.out;
  // The text form of the duration is hours:minutes:seconds:milliseconds.
  EXPECT_NE(r.out.find("\"duration\":\"00:00:03:000\""), std::string::npos) << r.out;
}

}  // namespace
