// mottlecast-cli writing animated WebP, APNG and AVIF: each file read back by an independent
// decoder (libwebp's, FFmpeg's apng, libavif's) for its frames, delays and play count, the
// JSON report beside it, and --max-size searching each format's quality.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "animation_reader.h"
#include "cli_run.h"
#include "clips.h"
#include "output/picture_metrics.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DecodedAnimation;
using testsupport::RunResult;

using testsupport::Cli;

// 96 x 72, 25 frames per second, 2 seconds of moving test pattern: every frame differs.
std::string Clip() {
  // Every call names the same file, cli_anim.mp4, so each stretch in this file is cut from one 96
  // x 72 clip.
  return testsupport::MakeClip("cli_anim.mp4", {"-f", "lavfi", "-i", "testsrc2=size=96x72:rate=25:duration=2",
                                                "-pix_fmt", "yuv420p"});
}

// Builds a convert command for 0.2 s to 1.6 s of the clip at 5 pictures per second into dir. The
// caller's options are appended after the fixed ones, and --overwrite lets a run write over a file
// already in dir.
std::vector<std::string> Stretch(const std::string& dir, std::vector<std::string> more) {
  std::vector<std::string> args = {"convert", Clip(), "--start", "0.2", "--end", "1.6", "--ips", "5", "-o", dir,
                                   "--overwrite"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Gives bare file names in directory_iterator's order, which is unspecified; callers only count
// the list or compare it with a single name, where order does not matter.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

// Picks the reader by the --format name. Anything other than webp or avif is read as APNG, and
// that reader takes the path rather than the file's bytes.
DecodedAnimation Decode(const std::string& format, const std::string& path) {
  if (format == "webp") return testsupport::DecodeWebP(testsupport::ReadFileBytes(path));
  if (format == "avif") return testsupport::DecodeAvif(testsupport::ReadFileBytes(path));
  return testsupport::DecodeApng(path);
}

// All pairs go into one FidelityTally, up to the shorter list, and its PSNR covers them together:
// with 7 and 8 pictures only the first 7 pairs count.
double Psnr(const std::vector<platform::Picture>& expected, const std::vector<platform::Picture>& shown) {
  output::FidelityTally tally;
  for (std::size_t i = 0; i < expected.size() && i < shown.size(); ++i) tally.Add(expected[i], shown[i]);
  return tally.Psnr();
}

// An exact comparison: sizes first, then every pixel through its operator==, stopping at the first
// difference.
bool SamePictures(const platform::Picture& a, const platform::Picture& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!(a.pixel(x, y) == b.pixel(x, y))) return false;
  return true;
}

TEST(CliAnimation, EachFormatPlaysItsFramesDelaysAndRepeats) {
  // The stretch as numbered pictures says how many frames the animations hold.
  const std::string stills = testsupport::MakeTempDir("cli-anim-png");
  // The PNG run writes one numbered picture per frame, so the number of files in stills is the
  // frame count every animation below must hold.
  ASSERT_EQ(Cli(Stretch(stills, {"--format", "png"})).exitCode, 0);
  const int count = static_cast<int>(FilesIn(stills).size());
  ASSERT_GE(count, 6);

  // The lossless WebP is the reference: its frames are the unreduced pictures.
  const std::string refDir = testsupport::MakeTempDir("cli-anim-ref");
  // Each later case is measured against these frames, so the reference must have exactly count
  // frames.
  ASSERT_EQ(Cli(Stretch(refDir, {"--format", "webp", "--lossless"})).exitCode, 0);
  const DecodedAnimation reference = Decode("webp", refDir + "/cli_anim.webp");
  ASSERT_TRUE(reference.ok) << reference.error;
  ASSERT_EQ(static_cast<int>(reference.frames.size()), count);

  struct Case {
    std::string name;
    std::string format;  // --format, also the decoder
    std::string file;
    std::vector<std::string> options;
    int loopCount;       // as the file stores it; -1 when the decoder cannot tell
    // 0: the frames equal the reference's. The test pattern's fine text at 96 x 72 keeps lossy
    // files near 25 dB; a frame out of place or a channel mixed up falls far below.
    double minPsnr;
  };
  // loopCount is what --cycle should store, and the case without --cycle expects 0; both AVIF
  // cases skip the check.
  const std::vector<Case> cases = {
      {"lossy webp", "webp", "cli_anim.webp", {"--cycle", "2"}, 2, 22},
      {"mixed webp, sharp colour", "webp", "cli_anim.webp", {"--mixed", "--sharp-color", "--cycle", "5"}, 5, 22},
      {"webp at the least effort, endless", "webp", "cli_anim.webp", {"--effort", "0", "--quality", "90"}, 0, 24},
      {"apng of 24 bits", "apng", "cli_anim.png", {"--cycle", "1"}, 1, 0},
      {"apng with the web palette", "apng", "cli_anim.png", {"--apng-colors", "web216", "--cycle", "2"}, 2, 20},
      {"avif", "avif", "cli_anim.avif", {}, -1, 22},
      {"avif 4:4:4, fast", "avif", "cli_anim.avif", {"--full-color", "--effort", "2", "--quality", "80"}, -1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::MakeTempDir("cli-anim");
    // Every case asks for a 0.15 s delay and a JSON report on stdout, so each delay read back is
    // 150 ms and r.out parses as the report.
    std::vector<std::string> more = {"--format", c.format, "--delay", "0.15", "--report", "json"};
    more.insert(more.end(), c.options.begin(), c.options.end());
    const RunResult r = Cli(Stretch(dir, more));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Exactly one file, named after the clip with the format's extension; APNG keeps .png.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{c.file});
    const std::string path = dir + "/" + c.file;

    const DecodedAnimation read = Decode(c.format, path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.width, 96);
    EXPECT_EQ(read.height, 72);
    EXPECT_EQ(read.delaysMs, std::vector<int>(static_cast<std::size_t>(count), 150));
    if (c.loopCount >= 0) EXPECT_EQ(read.loopCount, c.loopCount);
    ASSERT_EQ(read.frames.size(), reference.frames.size());
    // minPsnr 0 marks the 24-bit APNG, whose frames must match the lossless WebP pixel for pixel.
    if (c.minPsnr == 0) {
      for (std::size_t i = 0; i < read.frames.size(); ++i)
        EXPECT_TRUE(SamePictures(read.frames[i], reference.frames[i])) << "frame " << i;
    } else {
      EXPECT_GE(Psnr(reference.frames, read.frames), c.minPsnr);
    }
    if (c.format == "avif") {
      EXPECT_EQ(read.colorPrimaries, 1);  // BT.709
      EXPECT_EQ(read.matrixCoefficients, 1);
      // The AVIF case with no options must store one yuvFormat and the --full-color case the
      // other; the check depends on only the first case having empty options.
      EXPECT_EQ(read.yuvFormat, c.options.empty() ? 3 : 1);
    }

    // parse throws on anything that is not JSON, which fails the test, so r.out must hold the
    // report alone.
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["exitCode"], 0);
    EXPECT_EQ(report["format"], c.format);
    EXPECT_EQ(report["files"], nlohmann::json::array({path}));
    EXPECT_EQ(report["bytes"], fs::file_size(path));
    EXPECT_EQ(report["frames"], count);
    EXPECT_EQ(report["delaysMs"], std::vector<int>(static_cast<std::size_t>(count), 150));
    // The report gives delays in milliseconds here; the delays key in hundredths must be absent.
    EXPECT_FALSE(report.contains("delays")) << "hundredths are the GIF's";
  }
}

// fullSize, the file made without a limit, sets each limit. Twice it must fit, 300 bytes must not,
// and for WebP and AVIF two thirds of it must fit by lowering the quality.
TEST(CliAnimation, MaxSizeSearchesTheQualityOrWritesNothing) {
  struct Case {
    std::string name;
    std::string format;
    std::string file;
    std::vector<std::string> options;
    bool hasQuality;
  };
  const std::vector<Case> cases = {
      {"webp", "webp", "cli_anim.webp", {}, true},
      {"avif", "avif", "cli_anim.avif", {"--effort", "2"}, true},
      {"apng", "apng", "cli_anim.png", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> base = {"--format", c.format};
    base.insert(base.end(), c.options.begin(), c.options.end());
    const std::string full = testsupport::MakeTempDir("cli-anim-full");
    ASSERT_EQ(Cli(Stretch(full, base)).exitCode, 0);
    const std::uint64_t fullSize = fs::file_size(full + "/" + c.file);

    struct Limit {
      std::string name;
      std::uint64_t bytes;
      bool fits;
    };
    std::vector<Limit> limits = {{"room to spare", fullSize * 2, true}, {"far too small", 300, false}};
    if (c.hasQuality) limits.push_back({"two thirds", fullSize * 2 / 3, true});
    for (const Limit& limit : limits) {
      SCOPED_TRACE(limit.name);
      const std::string dir = testsupport::MakeTempDir("cli-anim-fit");
      // A file already there stays as it was when nothing fits.
      const std::string path = dir + "/" + c.file;
      { std::ofstream(path) << "keep me"; }
      std::vector<std::string> more = base;
      more.insert(more.end(), {"--max-size", std::to_string(limit.bytes), "--report", "json"});
      const RunResult r = Cli(Stretch(dir, more));
      const nlohmann::json report = nlohmann::json::parse(r.out);
      EXPECT_EQ(report["maxBytes"], limit.bytes);
      EXPECT_EQ(report["fits"], limit.fits);
      // When nothing fits, the run exits with 5 and says so on stderr. The "keep me" file must be
      // untouched, and no other file may be left in dir.
      if (!limit.fits) {
        EXPECT_EQ(r.exitCode, 5) << r.err;
        EXPECT_NE(r.err.find("does not fit"), std::string::npos) << r.err;
        EXPECT_EQ(testsupport::ReadFileBytes(path), std::vector<unsigned char>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        EXPECT_EQ(FilesIn(dir).size(), 1u) << "a temporary file was left";
        continue;
      }
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::uint64_t bytes = fs::file_size(path);
      EXPECT_LE(bytes, limit.bytes);
      EXPECT_EQ(report["bytes"], bytes);
      EXPECT_TRUE(Decode(c.format, path).ok);
      // A quality below the default is chosen only when the default's file is too large.
      const std::string chosen = report.value("chosen", "");
      if (c.hasQuality) EXPECT_NE(chosen.find("quality "), std::string::npos) << chosen;
      // With room to spare the search must not give up quality it did not need: with fullSize
      // 40000 the file must keep at least 36000 bytes.
      if (limit.bytes >= fullSize && c.hasQuality) EXPECT_GE(bytes, fullSize * 9 / 10);
      if (limit.bytes < fullSize) EXPECT_LT(bytes, fullSize);
    }
  }
}

}  // namespace
