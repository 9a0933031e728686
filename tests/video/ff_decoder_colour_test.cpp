// Decoded pictures keep their colours: each clip of one flat colour, coded with the matrix and
// range it is tagged with (or, untagged, with what players assume for its size), reads back
// as that colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clips.h"
#include "video/ff_decoder.h"

namespace {

using platform::Rgb;
using video::TFFDecoder;

constexpr Rgb kColour{0xC0, 0x20, 0x40};
constexpr int kTolerance = 6;

struct ColourCase {
  std::string name;           // names the clip file
  std::string size;           // W x H
  std::string matrix;         // the matrix the ffmpeg tool codes the colour with
  std::string range;          // "tv" (limited) or "pc" (full)
  std::string tag;            // the colour-space tag written into the clip; "" for none
  std::string pixelFormat;
  std::vector<std::string> codec;
};

std::string MakeColourClip(const ColourCase& c) {
  std::vector<std::string> args = {
      "-f", "lavfi", "-i",
      "color=c=0xC02040:size=" + c.size + ":rate=25:duration=0.12,format=rgb24,scale=out_color_matrix=" + c.matrix +
          ":out_range=" + c.range + ",format=" + c.pixelFormat};
  if (!c.tag.empty()) args.insert(args.end(), {"-colorspace", c.tag, "-color_range", c.range});
  args.insert(args.end(), c.codec.begin(), c.codec.end());
  const bool avi = c.codec[1] == "mjpeg";
  return testsupport::MakeClip("video-colour-" + c.name + (avi ? ".avi" : c.codec[1] == "ffv1" ? ".mkv" : ".mp4"), args);
}

void ExpectColour(const ColourCase& c) {
  SCOPED_TRACE(c.name);
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(MakeColourClip(c))) << decoder.LastError();
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  for (const int bits : {32, 24}) {
    decoder.SetOutputBits(bits);
    platform::Picture picture;
    ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
    const int stepX = std::max(1, picture.width() / 9);
    const int stepY = std::max(1, picture.height() / 7);
    for (int y = 0; y < picture.height(); y += stepY) {
      for (int x = 0; x < picture.width(); x += stepX) {
        const Rgb got = picture.pixel(x, y);
        ASSERT_NEAR(got.r, kColour.r, kTolerance) << x << "," << y << " at " << bits << " bits";
        ASSERT_NEAR(got.g, kColour.g, kTolerance) << x << "," << y << " at " << bits << " bits";
        ASSERT_NEAR(got.b, kColour.b, kTolerance) << x << "," << y << " at " << bits << " bits";
      }
    }
  }
}

const std::vector<std::string> kLosslessH264 = {"-c:v", "libx264", "-preset", "veryfast", "-qp", "0"};
const std::vector<std::string> kFfv1 = {"-c:v", "ffv1"};
const std::vector<std::string> kMjpeg = {"-c:v", "mjpeg", "-q:v", "2"};

TEST(FFDecoderColour, TaggedMatrixAndRangeAreHonoured) {
  const ColourCase cases[] = {
      {"bt709-tv", "64x48", "bt709", "tv", "bt709", "yuv420p", kLosslessH264},
      {"bt709-pc", "64x48", "bt709", "pc", "bt709", "yuv420p", kLosslessH264},
      {"bt601-tv", "64x48", "bt601", "tv", "smpte170m", "yuv420p", kLosslessH264},
      {"bt601-pc", "64x48", "bt601", "pc", "smpte170m", "yuv420p", kLosslessH264},
      {"bt470bg-tv", "64x48", "bt470", "tv", "bt470bg", "yuv420p", kLosslessH264},
      {"fcc-tv", "64x48", "fcc", "tv", "fcc", "yuv420p", kLosslessH264},
      {"smpte240m-tv", "64x48", "smpte240m", "tv", "smpte240m", "yuv420p", kLosslessH264},
      {"smpte240m-pc", "64x48", "smpte240m", "pc", "smpte240m", "yuv420p", kLosslessH264},
      {"bt2020-tv", "64x48", "bt2020", "tv", "bt2020nc", "yuv420p", kLosslessH264},
      {"bt2020-pc", "64x48", "bt2020", "pc", "bt2020nc", "yuv420p", kLosslessH264},
      {"bt2020-tv-10bit", "64x48", "bt2020", "tv", "bt2020nc", "yuv420p10le", kFfv1},
      {"bt709-tv-444", "64x48", "bt709", "tv", "bt709", "yuv444p", kFfv1},
      // A tag that disagrees with the picture's height wins over the guess.
      {"bt601-tv-720p", "1280x720", "bt601", "tv", "smpte170m", "yuv420p", kLosslessH264},
      {"bt709-tv-sd", "160x120", "bt709", "tv", "bt709", "yuv420p", kLosslessH264},
      // Motion JPEG: full range by its pixel format.
      {"mjpeg-full", "64x48", "bt601", "pc", "", "yuvj420p", kMjpeg},
  };
  for (const ColourCase& c : cases) ExpectColour(c);
}

TEST(FFDecoderColour, UntaggedPicturesTallerThan576LinesAreBt709) {
  const ColourCase cases[] = {
      {"untagged-1280x720", "1280x720", "bt709", "tv", "", "yuv420p", kLosslessH264},
      {"untagged-720x578", "720x578", "bt709", "tv", "", "yuv420p", kLosslessH264},
      {"untagged-720x576", "720x576", "bt601", "tv", "", "yuv420p", kLosslessH264},
      {"untagged-160x120", "160x120", "bt601", "tv", "", "yuv420p", kLosslessH264},
  };
  for (const ColourCase& c : cases) ExpectColour(c);
}

}  // namespace
