// Whole animated GIFs made from a synthetic gradient clip in every reduction mode, written
// to disk and opened by three independent readers: giflib, ImageMagick and ffprobe.
#include <gtest/gtest.h>

#include <cstring>

#include "clips.h"
#include "gif/gif_image.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"
#include "platform/timing.h"

namespace {

// The clip size; the ffprobe check below expects these three values back as "96,64,30".
constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kFrames = 30;

// 30 frames of ffmpeg's moving gradients source, as 24-bit pictures (colours and end points
// given, so every run sees the same frames).
const std::vector<platform::Picture>& GradientClip() {
  // The static lambda runs ffmpeg once per test process, and all seven parameter instances share
  // the decoded frames.
  static const std::vector<platform::Picture> frames = [] {
    std::vector<platform::Picture> out;
    const testsupport::RunResult r = testsupport::Run(
        {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
         "gradients=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
             ":rate=10:speed=0.05:c0=0x2060c0:c1=0xe0a040:x0=10:y0=20:x1=" + std::to_string(kWidth - 10) +
             ":y1=" + std::to_string(kHeight - 10),
         "-frames:v", std::to_string(kFrames), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    // bgr24 is 3 bytes per pixel, so each frame is 96 * 64 * 3 = 18432 bytes and all 30 frames are
    // 552960 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 3;
    // On a tool failure or short output the vector stays empty, so the test's size assertion
    // reports the failure instead of reading past the buffer.
    if (r.exitCode != 0 || r.out.size() < frameBytes * kFrames) return out;
    for (int i = 0; i < kFrames; ++i) {
      platform::Picture p(kWidth, kHeight, 24);
      // Each row is copied through row(y) rather than as one block, so only the picture's own row
      // addressing is assumed.
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(p.row(y), r.out.data() + i * frameBytes + static_cast<std::size_t>(y) * kWidth * 3, kWidth * 3);
      out.push_back(std::move(p));
    }
    return out;
  }();
  return frames;
}

// A stateless fixture whose parameter, the reduction mode, comes from the instantiation at the end
// of the file.
class EveryMode : public ::testing::TestWithParam<palette::ReductionMode> {};

TEST_P(EveryMode, AnimatedGifOpensInGiflibImageMagickAndFfprobe) {
  const auto& clip = GradientClip();
  // Stops this mode's run at once, since every later check needs the full clip.
  ASSERT_EQ(clip.size(), static_cast<std::size_t>(kFrames)) << "the ffmpeg tool could not make the clip";

  // Built the way the generation builds an animation: loop extension first on frame 0,
  // then a graphic control with the delay on every frame.
  gif::TGIFImage image;
  for (const platform::Picture& picture : clip) {
    // Floyd-Steinberg dithering is used so the frames carry many indices. AppendFrame returns the
    // new frame's index.
    const int index =
        image.AppendFrame(palette::ReducePicture(picture, GetParam(), palette::DitherKind::DitherFloydSteinberg));
    gif::TGIFSubImage& frame = image.Frame(index);
    // Only frame 0 gets the loop block, with count 0; the decoded loop count is checked against 0
    // below.
    if (index == 0) frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame))->SetLoopCount(0);
    auto* gce = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
    // 0.1 s is 10 hundredths of a second, and RoundHalfEven(10.0) is 10, the delay each decoded
    // frame must report.
    gce->SetDelay(static_cast<std::uint32_t>(platform::RoundHalfEven(0.1 * 100)));
  }
  const std::string path =
      testsupport::MakeTempDir("gif-valid") + "/mode" + std::to_string(static_cast<int>(GetParam())) + ".gif";
  image.WriteToFile(path);

  const testsupport::DecodedGif decoded = testsupport::DecodeGifFile(path);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // The graphic control and loop blocks need 89a, so the version must not fall back to 87a.
  EXPECT_EQ(decoded.version, "89a");
  EXPECT_EQ(decoded.loopCount, 0);
  ASSERT_EQ(decoded.frames.size(), static_cast<std::size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    // Identical index arrays show that the compressed data decodes without loss, frame by frame.
    EXPECT_EQ(decoded.frames[i].indices, image.Frame(i).Pixels()) << "frame " << i;
    EXPECT_EQ(decoded.frames[i].delay, 10);
  }

  const testsupport::RunResult identify = testsupport::Run({"/usr/bin/identify", path});
  EXPECT_EQ(identify.exitCode, 0) << identify.err;
  EXPECT_EQ(identify.err, "");
  // identify suffixes each frame with its zero-based index, so "[29]" appears only when all 30
  // frames were read.
  EXPECT_NE(identify.out.find(path + "[29]"), std::string::npos) << identify.out;

  const testsupport::RunResult probe =
      testsupport::Run({"ffprobe", "-v", "warning", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames,width,height", "-of", "csv=p=0", path});
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(probe.err, "");
  // Fields follow the csv order width, height, nb_read_frames, which here should be kWidth,
  // kHeight and kFrames.
  EXPECT_NE(probe.out.find("96,64,30"), std::string::npos) << probe.out;
}

// The same seven reduction modes are listed in the writer test's every-mode loop.
INSTANTIATE_TEST_SUITE_P(GIFFile, EveryMode,
                         ::testing::Values(palette::ReductionMode::ReduceSystem20, palette::ReductionMode::ReduceHalftone256,
                                           palette::ReductionMode::ReduceGray4, palette::ReductionMode::ReduceBlackWhite,
                                           palette::ReductionMode::ReduceGray256, palette::ReductionMode::ReduceWebSafe216,
                                           palette::ReductionMode::ReduceOptimized));

}  // namespace
