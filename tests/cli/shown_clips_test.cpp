// Clips whose pictures are shown otherwise than stored (turned, anamorphic, HDR, interlaced):
// probe tells the shown size and proportion, the size options work on the shown size, and every
// kind of output equals, byte for byte, what the same conversion writes from ffmpeg's own
// rendering of the clip.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "clips.h"
#include "shown_clips.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;

using testsupport::Cli;

// Splits on '\n'. A trailing newline adds no empty last element because the loop stops once from
// reaches the size; empty text gives no lines, and text without a newline gives one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

// The expected lines start at Size, because the first two lines of probe output are dropped below.
// A quarter turn swaps the stored sides to show 72 x 128, printed with aspect .56. Anamorphic 720
// x 480 with 32:27 pixels shows 720*32/27 = 853.3, so 853 wide, and 853/480 prints 1.78.
TEST(CliShownClips, ProbeTellsTheShownPicture) {
  struct Case {
    std::string clip;
    std::vector<std::string> lines;  // from Size on
  } cases[] = {
      {testsupport::ClipWithMatrix(0, 1, -1, 0), {"Size: 72 x 128", "Aspect: .56 : 1", "Frame Rate: 25 FPS"}},
      {testsupport::AnamorphicClip(720, 480, 32, 27), {"Size: 853 x 480", "Aspect: 1.78 : 1", "Frame Rate: 25 FPS"}},
      {testsupport::HdrClip("smpte2084"),
       {"Size: 256 x 144", "Aspect: 1.78 : 1", "Frame Rate: 25 FPS", "Dynamic Range: HDR (PQ)"}},
      {testsupport::HdrClip("arib-std-b67"),
       {"Size: 256 x 144", "Aspect: 1.78 : 1", "Frame Rate: 25 FPS", "Dynamic Range: HDR (HLG)"}},
      {testsupport::InterlacedClip(), {"Size: 160 x 120", "Aspect: 1.33 : 1", "Frame Rate: 25 FPS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const RunResult r = Cli({"probe", c.clip});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    // The guard keeps the erase of the first two lines within range.
    ASSERT_GE(lines.size(), 2u);
    lines.erase(lines.begin(), lines.begin() + 2);
    EXPECT_EQ(lines, c.lines);
  }
}

// JSON gives the shown size next to the stored size, rotation and mirroring. The matrix (0,1,1,0)
// is a quarter turn plus a flip, so 90 and mirrored. 720 x 480 with 8:9 pixels shows 720*8/9 = 640
// wide.
TEST(CliShownClips, ProbeJsonTellsHowThePicturesAreStored) {
  struct Case {
    std::string clip;
    std::vector<std::string> fields;
  } cases[] = {
      {testsupport::ClipWithMatrix(0, 1, 1, 0),
       {"\"width\":72,\"height\":128,\"aspect\":0.5625,\"storedWidth\":128,\"storedHeight\":72,\"rotation\":90,"
        "\"mirrored\":true,\"interlaced\":false,\"dynamicRange\":\"SDR\""}},
      {testsupport::AnamorphicClip(720, 480, 8, 9), {"\"width\":640,\"height\":480,", "\"storedWidth\":720,"}},
      {testsupport::HdrClip("smpte2084"), {"\"dynamicRange\":\"HDR (PQ)\""}},
      {testsupport::InterlacedClip(), {"\"interlaced\":true"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    const RunResult r = Cli({"probe", c.clip, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each field is a substring, so keys inside one fragment must appear in exactly that order and
    // with no other keys between them.
    for (const std::string& field : c.fields) EXPECT_NE(r.out.find(field), std::string::npos) << field << "\n" << r.out;
  }
}

// directory_iterator order is unspecified. Sorting by full path, whose folder prefix is the same
// within one folder, pairs the i-th output with the reference's i-th output by file name.
std::vector<std::string> SortedFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Converts clip with options into a fresh folder; the files written, in name order.
std::vector<std::string> Convert(const std::string& clip, const std::vector<std::string>& options) {
  // A fresh folder per call keeps the two conversions of a case from mixing their files.
  const std::string dir = testsupport::MakeTempDir("cli-shown");
  std::vector<std::string> args = {"convert", clip, "-q", "-o", dir};
  args.insert(args.end(), options.begin(), options.end());
  const RunResult r = Cli(args);
  // EXPECT rather than ASSERT because the helper returns a value. A failed run still returns
  // whatever files exist, and the caller's count check catches the mismatch.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return SortedFiles(dir);
}

// Reads a little-endian 16-bit value. In a GIF, bytes 6–7 and 8–9 are the logical screen width and
// height. The caller must ensure at + 1 is within bytes.
int Le16(const std::vector<unsigned char>& bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// Each case converts the unusual clip and a reference that ffmpeg already rendered upright,
// square-pixelled, SDR or progressive, using the same options; every output must match byte for
// byte. The turned GIF asks for width 36, so its height is 36*128/72 = 64. The anamorphic 160 x
// 120 with 4:3 pixels shows 213.3, so 213 wide.
TEST(CliShownClips, EveryOutputIsWhatFfmpegsRenderingGives) {
  const std::string upright = testsupport::UprightClip();
  struct Case {
    std::string name;
    std::string clip;
    std::string reference;
    std::vector<std::string> options;
    // Zero skips the header size check for outputs that are not GIFs.
    int gifWidth, gifHeight;  // of the animated GIF; 0 for other outputs
  } cases[] = {
      // Width alone keeps the shown proportion: 36 wide is 64 high for the turned 72 x 128.
      {"turned GIF", testsupport::ClipWithMatrix(0, 1, -1, 0),
       testsupport::RenderedByFfmpeg(upright, "transpose=clock", "yuv444p"), {"--ips", "25", "--width", "36"}, 36, 64},
      {"mirrored PNG stills", testsupport::ClipWithMatrix(-1, 0, 0, 1),
       testsupport::RenderedByFfmpeg(upright, "hflip", "yuv444p"), {"--ips", "25", "--format", "png"}, 0, 0},
      {"turned TV Wall", testsupport::ClipTaggedRotate(90), testsupport::AutorotatedByFfmpeg(testsupport::ClipTaggedRotate(90)),
       {"--ips", "25", "--tv-wall", "2x3", "--format", "bmp"}, 0, 0},
      {"anamorphic GIF", testsupport::AnamorphicClip(160, 120, 4, 3),
       testsupport::RenderedByFfmpeg(testsupport::AnamorphicClip(160, 120, 4, 3), "scale=213:120:flags=bicubic",
                                     "yuv420p"),
       {"--ips", "25"}, 213, 120},
      {"HDR GIF", testsupport::HdrClip("arib-std-b67"),
       testsupport::RenderedByFfmpeg(testsupport::HdrClip("arib-std-b67"),
                                     "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                     "tonemap=tonemap=mobius,zscale=t=bt709,format=gbrp",
                                     "bgr0"),
       {"--ips", "25", "--gif-quality", "hifi"}, 256, 144},
      {"interlaced JPEG stills", testsupport::InterlacedClip(),
       testsupport::RenderedByFfmpeg(testsupport::InterlacedClip(), "bwdif=mode=send_frame:parity=auto:deint=interlaced",
                                     "yuv420p"),
       {"--ips", "25", "--format", "jpg"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> ours = Convert(c.clip, c.options);
    const std::vector<std::string> theirs = Convert(c.reference, c.options);
    ASSERT_EQ(ours.size(), theirs.size());
    // Without this, two empty folders would pass with nothing compared.
    ASSERT_FALSE(ours.empty());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(ours[i]);
      // Comparing with EXPECT_TRUE reports the two paths on failure instead of printing both byte
      // vectors.
      EXPECT_TRUE(bytes == testsupport::ReadFileBytes(theirs[i])) << ours[i] << " differs from " << theirs[i];
      if (c.gifWidth > 0) {
        // Ensures Le16 can read up to byte 9.
        ASSERT_GE(bytes.size(), 10u);
        EXPECT_EQ(Le16(bytes, 6), c.gifWidth);
        EXPECT_EQ(Le16(bytes, 8), c.gifHeight);
      }
    }
  }
}

}  // namespace
