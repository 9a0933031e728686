// Decoded pictures match an accurate rendering of the same stream pixel for pixel: the ffmpeg
// tool's Lanczos conversion with full chroma interpolation and rounding to nearest, told where
// the colour samples sit. Flat colours must come back without a bias, and sharp colour edges
// where they are, not half a colour sample to the side and not as steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "clips.h"
#include "video/ff_decoder.h"
#include "video/picture_converter.h"

namespace video {
void PrintTo(const ChromaSiting& siting, std::ostream* out) { *out << "(" << siting.x256 << ", " << siting.y256 << ")"; }
}  // namespace video

namespace {

using video::ChromaSiting;
using video::TFFDecoder;

constexpr int kTolerance = 2;  // levels per channel

struct AccuracyCase {
  std::string name;    // names the clip file
  std::string source;  // lavfi source and filters, ending in the coded pixel format
  std::vector<std::string> coding;
  std::string extension;
  int chromaX256, chromaY256;  // where the stream's colour samples sit, for the reference
};

const std::vector<std::string> kLosslessH264 = {"-c:v", "libx264", "-preset", "veryfast", "-qp", "0",
                                                "-colorspace", "smpte170m", "-color_range", "tv"};
const std::vector<std::string> kFfv1 = {"-c:v", "ffv1", "-colorspace", "bt709", "-color_range", "tv"};
const std::vector<std::string> kMjpeg = {"-c:v", "mjpeg", "-q:v", "3"};

// Saturated colour edges across and down the picture, on odd and even columns and rows.
const std::string kEdges =
    "color=c=0x2040e0:size=96x64:rate=25:duration=0.12,"
    "drawbox=x=17:y=0:w=30:h=64:c=0xf0d020:t=fill,drawbox=x=48:y=9:w=48:h=21:c=0xe01830:t=fill,"
    "drawbox=x=0:y=41:w=96:h=3:c=0x10e040:t=fill,drawbox=x=61:y=50:w=1:h=14:c=0xffffff:t=fill";

// The first picture of the clip as the ffmpeg tool renders it accurately, packed RGB.
std::vector<unsigned char> Reference(const std::string& clip, const AccuracyCase& c) {
  const std::string out = testsupport::MakeTempDir("accuracy") + "/frame.rgb";
  const testsupport::RunResult result = testsupport::Run(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-frames:v", "1", "-vf",
       "scale=flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp:in_h_chr_pos=" +
           std::to_string(c.chromaX256) + ":in_v_chr_pos=" + std::to_string(c.chromaY256) + ",format=rgb24",
       "-f", "rawvideo", out});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(out);
  return bytes;
}

void ExpectAccurate(const AccuracyCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<std::string> args = {"-f", "lavfi", "-i", c.source};
  args.insert(args.end(), c.coding.begin(), c.coding.end());
  const std::string clip = testsupport::MakeClip("video-accuracy-" + c.name + c.extension, args);
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  for (const int bits : {32, 24}) {
    decoder.SetOutputBits(bits);
    platform::Picture picture;
    ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
    const std::vector<unsigned char> reference = Reference(clip, c);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(picture.width()) * picture.height() * 3);
    int worst = 0, worstX = 0, worstY = 0;
    long long sum[3] = {0, 0, 0};
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const platform::Rgb got = picture.pixel(x, y);
        const unsigned char* want = &reference[(static_cast<std::size_t>(y) * picture.width() + x) * 3];
        const int differences[3] = {got.r - want[0], got.g - want[1], got.b - want[2]};
        for (int channel = 0; channel < 3; ++channel) {
          sum[channel] += differences[channel];
          if (std::abs(differences[channel]) > worst) worst = std::abs(differences[channel]), worstX = x, worstY = y;
        }
      }
    }
    EXPECT_LE(worst, kTolerance) << "at " << worstX << "," << worstY << ", " << bits << " bits";
    // Rounding to nearest leaves no bias; rounding down left about -0.9 levels in every channel.
    const double pixels = static_cast<double>(picture.width()) * picture.height();
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(sum[channel] / pixels, 0.0, 0.2) << "channel " << channel << ", " << bits << " bits";
    }
  }
}

TEST(FFDecoderAccuracy, FlatColoursComeBackWithoutBias) {
  const AccuracyCase cases[] = {
      {"flat-420", "color=c=0xC02040:size=64x48:rate=25:duration=0.12,format=yuv420p", kLosslessH264, ".mp4", 0, 128},
      {"flat-pale-420", "color=c=0xE8E4D0:size=64x48:rate=25:duration=0.12,format=yuv420p", kLosslessH264, ".mp4", 0,
       128},
      {"flat-422-10bit", "color=c=0x30A070:size=64x48:rate=25:duration=0.12,format=yuv422p10le", kFfv1, ".mkv", 0, 0},
      {"flat-jpeg", "color=c=0x5078C8:size=64x48:rate=25:duration=0.12,format=yuvj420p", kMjpeg, ".avi", 128, 128},
  };
  for (const AccuracyCase& c : cases) ExpectAccurate(c);
}

TEST(FFDecoderAccuracy, ColourEdgesStayWhereTheyAre) {
  const AccuracyCase cases[] = {
      {"edges-420", kEdges + ",format=yuv420p", kLosslessH264, ".mp4", 0, 128},
      // Odd sides: the last column and row have no colour sample of their own.
      {"edges-420-odd", kEdges + ",crop=95:63:0:0,format=yuv420p", kFfv1, ".mkv", 0, 128},
      {"edges-422", kEdges + ",format=yuv422p", kFfv1, ".mkv", 0, 0},
      {"edges-411", kEdges + ",format=yuv411p", kFfv1, ".mkv", 0, 0},
      {"edges-444", kEdges + ",format=yuv444p", kFfv1, ".mkv", 0, 0},
      {"edges-420-10bit", kEdges + ",format=yuv420p10le", kFfv1, ".mkv", 0, 128},
      {"edges-jpeg", kEdges + ",format=yuvj420p", kMjpeg, ".avi", 128, 128},
      // Packed 4:2:2 takes libswscale's accurate path.
      {"edges-yuyv", kEdges + ",format=yuyv422", {"-c:v", "rawvideo"}, ".nut", 0, 0},
  };
  for (const AccuracyCase& c : cases) ExpectAccurate(c);
}

AVFrame FrameOf(AVPixelFormat format, AVChromaLocation location) {
  AVFrame frame{};
  frame.format = format;
  frame.chroma_location = location;
  return frame;
}

// Where the colour samples sit, by the stream's tag, else by the convention of its format.
TEST(FFDecoderAccuracy, ChromaSitingFollowsTheTagElseTheFormat) {
  const struct {
    AVPixelFormat format;
    AVChromaLocation location;
    ChromaSiting expected;
  } cases[] = {
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_UNSPECIFIED, {0, 128}},    // MPEG-2, H.264, HEVC
      {AV_PIX_FMT_YUVJ420P, AVCHROMA_LOC_UNSPECIFIED, {128, 128}}, // JPEG
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_LEFT, {0, 128}},
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_CENTER, {128, 128}},
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_TOPLEFT, {0, 0}},
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_TOP, {128, 0}},
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_BOTTOMLEFT, {0, 256}},
      {AV_PIX_FMT_YUV420P, AVCHROMA_LOC_BOTTOM, {128, 256}},
      {AV_PIX_FMT_YUVJ420P, AVCHROMA_LOC_LEFT, {0, 128}},  // a tag wins over the format
      {AV_PIX_FMT_YUV422P, AVCHROMA_LOC_LEFT, {0, 0}},     // colour on every row
      {AV_PIX_FMT_YUVJ422P, AVCHROMA_LOC_UNSPECIFIED, {128, 0}},
      {AV_PIX_FMT_YUV411P, AVCHROMA_LOC_CENTER, {384, 0}}, // centred on four columns
      {AV_PIX_FMT_YUV410P, AVCHROMA_LOC_CENTER, {384, 384}},
      {AV_PIX_FMT_YUV444P, AVCHROMA_LOC_CENTER, {0, 0}},   // no subsampling, nothing to place
  };
  for (const auto& c : cases) {
    EXPECT_EQ(video::SitingOf(FrameOf(c.format, c.location)), c.expected)
        << c.format << " with location " << c.location;
  }
}

}  // namespace
