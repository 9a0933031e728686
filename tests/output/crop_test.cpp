// Crop rectangles, their checks, the proportion presets and "Auto" crop, against ffmpeg's own
// crop and cropdetect filters where a clip is involved.
#include "output/crop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "clips.h"
#include "output/auto_crop.h"
#include "output/decoder_frame_source.h"
#include "output/picture_ops.h"
#include "pictures.h"
#include "video/ff_decoder.h"

namespace output {
namespace {

// Formats a rectangle as "X,Y WxH" for failure messages; for example {17, 5, 31, 22} gives "17,5
// 31x22".
std::string Describe(const CropRect& r) {
  return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.Width) + "x" +
         std::to_string(r.Height);
}

// Every case is checked against a 96 x 64 picture, so {95, 63, 1, 1} is the last pixel and {87, 0,
// 10, 10} ends at column 97, one past the edge.
TEST(Crop, CheckCropRefusesRectanglesOutsideOrTooSmall) {
  struct Case {
    CropRect crop;
    CropError expected;
  };
  // A non-positive width or height is reported as TooSmall, as {5, 5, -3, 10} shows, and any reach
  // past an edge as OutsidePicture.
  const Case cases[] = {
      {{0, 0, 96, 64}, CropError::None},
      {{95, 63, 1, 1}, CropError::None},
      {{10, 20, 86, 44}, CropError::None},
      {{0, 0, 0, 64}, CropError::TooSmall},
      {{0, 0, 96, 0}, CropError::TooSmall},
      {{5, 5, -3, 10}, CropError::TooSmall},
      {{-1, 0, 10, 10}, CropError::OutsidePicture},
      {{0, -1, 10, 10}, CropError::OutsidePicture},
      {{87, 0, 10, 10}, CropError::OutsidePicture},
      {{0, 55, 10, 10}, CropError::OutsidePicture},
      {{96, 0, 1, 1}, CropError::OutsidePicture},
      // X + Width beyond the int range must not wrap round into the picture.
      {{2'000'000'000, 0, 2'000'000'000, 10}, CropError::OutsidePicture},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckCrop(c.crop, 96, 64), c.expected) << Describe(c.crop);
}

// Builds an 8-bit picture whose pixel (x, y) is the index (x + y) % 3 into a three-entry colour
// table, so every cropped pixel can be traced back to its source position.
TEST(Crop, CropPictureKeepsDepthAndColourTableAndRefusesBadRectangles) {
  platform::Picture indexed(6, 4, 8);
  indexed.colorTable() = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) indexed.row(y)[x] = static_cast<std::uint8_t>((x + y) % 3);
  // The crop {2, 1, 3, 2} takes columns 2 to 4 of rows 1 and 2, so output pixel (x, y) must equal
  // source pixel (x + 2, y + 1).
  const platform::Picture part = CropPicture(indexed, {2, 1, 3, 2});
  ASSERT_EQ(part.depth(), 8);
  ASSERT_EQ(part.width(), 3);
  ASSERT_EQ(part.height(), 2);
  EXPECT_EQ(part.colorTable(), indexed.colorTable());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(part.pixel(x, y), indexed.pixel(x + 2, y + 1)) << x << "," << y;

  // {4, 0, 3, 2} reaches column 7 of a 6-wide picture, and the other rectangle has zero width;
  // both must throw rather than be clamped.
  EXPECT_THROW(CropPicture(indexed, {4, 0, 3, 2}), std::invalid_argument);
  EXPECT_THROW(CropPicture(indexed, {0, 0, 0, 2}), std::invalid_argument);
}

// A crop at the bottom-right corner, of the minimum side, must still scale up to an arbitrary
// output size and keep the flat colour.
TEST(Crop, TheSmallestCropStillResizesToAnOutputSize) {
  const platform::Picture source = testsupport::FlatPicture(40, 30, 32, {12, 34, 56});
  const platform::Picture corner = CropPicture(source, {39, 29, kMinCropSide, kMinCropSide});
  const platform::Picture out = ResizePicture(corner, 50, 20, ResizeFilter::Smooth);
  EXPECT_EQ(out.width(), 50);
  EXPECT_EQ(out.height(), 20);
  EXPECT_EQ(out.pixel(25, 10), (platform::Rgb{12, 34, 56}));
}

// 96 x 64 lossless RGB pictures, so our decoder's pixels and ffmpeg's are the same bytes.
const std::string& RgbClip() {
  // Static, so the clip is made once and shared by the tests that use it; ffv1 with bgr0 is
  // lossless, so the decoded pixels and ffmpeg's raw output can match byte for byte.
  static const std::string clip = testsupport::MakeClip(
      "crop_rgb96x64.mkv", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=1", "-c:v", "ffv1",
                            "-pix_fmt", "bgr0"});
  return clip;
}

// Picture number `index` of a clip, 32 bits.
platform::Picture DecodePicture(const std::string& clip, int index) {
  // After Seek(0), index + 1 decodes leave picture `index` as the current frame. EXPECT is used
  // instead of ASSERT because this helper returns a value.
  video::TFFDecoder decoder;
  EXPECT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
  DecoderFrameSource source(decoder);
  source.Seek(0);
  for (int i = 0; i <= index; ++i) EXPECT_TRUE(source.DecodeNextFrame()) << i;
  platform::Picture picture;
  EXPECT_TRUE(source.CopyFrameTo(picture));
  return picture;
}

TEST(Crop, CroppedPixelsEqualFfmpegsCropOfTheSameFrame) {
  constexpr int kIndex = 3;
  const platform::Picture decoded = DecodePicture(RgbClip(), kIndex);
  const CropRect crops[] = {{0, 0, 96, 64}, {17, 5, 31, 22}, {95, 63, 1, 1}, {0, 40, 96, 24}, {61, 0, 35, 64}};
  for (const CropRect& crop : crops) {
    SCOPED_TRACE(Describe(crop));
    // select keeps only frame n == kIndex, and its comma is escaped so the filter graph does not
    // split there. ffmpeg's crop takes width:height:x:y, which is not CropRect's X, Y order.
    const std::string filter = "select=eq(n\\," + std::to_string(kIndex) + "),crop=" + std::to_string(crop.Width) +
                               ":" + std::to_string(crop.Height) + ":" + std::to_string(crop.X) + ":" +
                               std::to_string(crop.Y);
    // bgr24 raw output has 3 bytes per pixel and no row padding, so row y of the reference starts
    // at y * Width * 3, the offset used in the memcmp below.
    const testsupport::RunResult reference =
        testsupport::Run({"ffmpeg", "-nostdin", "-v", "error", "-i", RgbClip(), "-vf", filter, "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "bgr24", "-"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    ASSERT_EQ(reference.out.size(), static_cast<std::size_t>(crop.Width) * crop.Height * 3);

    // Converting to 24 bits lets each cropped row be compared directly with ffmpeg's bgr24 row.
    const platform::Picture ours = ToDepth24(CropPicture(decoded, crop));
    ASSERT_EQ(ours.width(), crop.Width);
    ASSERT_EQ(ours.height(), crop.Height);
    for (int y = 0; y < crop.Height; ++y) {
      ASSERT_EQ(std::memcmp(ours.row(y), reference.out.data() + static_cast<std::size_t>(y) * crop.Width * 3,
                            static_cast<std::size_t>(crop.Width) * 3),
                0)
          << "row " << y;
    }
  }
}

TEST(CropProportion, PresetsFitTheLargestRectangleAroundTheCentre) {
  struct Case {
    CropProportion proportion;
    CropRect bounds;
    double centreX;
    double centreY;
    CropRect expected;
  };
  // For 16:9 the whole 1920 x 1080 picture already fits. For 4:5 centred on x 1800, the width is
  // 1080 * 4 / 5 = 864; the span 1368 to 2232 passes 1920, so it moves in to 1920 - 864 = 1056.
  const CropRect hd{0, 0, 1920, 1080};
  // On the 1080 x 1920 portrait bounds, the 16:9 height is 607.5 rounded to 608. Centred on y 1900
  // it would end at 2204, so Y becomes 1920 - 608 = 1312.
  const Case cases[] = {
      {CropProportion::Free, hd, 10, 10, hd},
      {CropProportion::Wide16x9, hd, 960, 540, hd},
      // 1080 x 9 / 16 = 607.5, rounded to the even 608; centred on 960.
      {CropProportion::Tall9x16, hd, 960, 540, {656, 0, 608, 1080}},
      {CropProportion::Square, hd, 960, 540, {420, 0, 1080, 1080}},
      // Near an edge the rectangle moves inside, keeping its size.
      {CropProportion::Square, hd, 100, 540, {0, 0, 1080, 1080}},
      {CropProportion::Portrait4x5, hd, 1800, 540, {1056, 0, 864, 1080}},
      // A portrait picture: the width is whole, the height follows.
      {CropProportion::Wide16x9, {0, 0, 1080, 1920}, 540, 960, {0, 656, 1080, 608}},
      {CropProportion::Wide16x9, {0, 0, 1080, 1920}, 540, 1900, {0, 1312, 1080, 608}},
      // Within a rectangle that is not the picture.
      {CropProportion::Square, {100, 50, 400, 300}, 0, 0, {100, 50, 300, 300}},
      {CropProportion::Square, {100, 50, 400, 300}, 350, 200, {200, 50, 300, 300}},
      // A thin bounds keeps at least one pixel.
      {CropProportion::Tall9x16, {3, 4, 500, 1}, 200, 4, {200, 4, 1, 1}},
  };
  for (const Case& c : cases) {
    const CropRect got = FitProportion(c.proportion, c.bounds, c.centreX, c.centreY);
    EXPECT_EQ(got, c.expected) << "got " << Describe(got) << " for " << Describe(c.bounds);
  }
}

// Sweeps bounds widths 7 to 377 in steps of 37 and heights 5 to 295 in steps of 29, with the
// centre at 80% across and 30% down. Each result must lie inside the bounds and keep its
// proportion to within half a pixel.
TEST(CropProportion, EveryPresetStaysInsideAndKeepsItsProportionToAPixel) {
  for (CropProportion proportion : {CropProportion::Square, CropProportion::Portrait4x5, CropProportion::Wide16x9,
                                    CropProportion::Tall9x16}) {
    // Dereferencing is only done for the four fixed presets; Free has no proportion, which the
    // last check confirms.
    const Proportion shape = *ProportionOf(proportion);
    for (int width = 7; width < 400; width += 37) {
      for (int height = 5; height < 300; height += 29) {
        const CropRect bounds{3, 2, width, height};
        const CropRect got = FitProportion(proportion, bounds, width * 0.8, height * 0.3);
        SCOPED_TRACE(Describe(bounds) + " -> " + Describe(got));
        ASSERT_GE(got.X, bounds.X);
        ASSERT_GE(got.Y, bounds.Y);
        ASSERT_LE(got.X + got.Width, bounds.X + bounds.Width);
        ASSERT_LE(got.Y + got.Height, bounds.Y + bounds.Height);
        // One side takes the bounds whole; the other is the proportion's, rounded.
        const bool heightWhole =
            got.Height == height && std::abs(got.Width - static_cast<double>(height) * shape.Width / shape.Height) <= 0.5;
        const bool widthWhole =
            got.Width == width && std::abs(got.Height - static_cast<double>(width) * shape.Height / shape.Width) <= 0.5;
        EXPECT_TRUE(heightWhole || widthWhole);
      }
    }
  }
  EXPECT_FALSE(ProportionOf(CropProportion::Free).has_value());
}

// A width x height black picture with the rectangle `content` in light grey.
platform::Picture Boxed(int width, int height, const CropRect& content, platform::Rgb colour = {200, 200, 200}) {
  // Paints the content on a black 32-bit picture so everything outside `content` reads as bars.
  platform::Picture picture = testsupport::FlatPicture(width, height, 32, {0, 0, 0});
  for (int y = content.Y; y < content.Y + content.Height; ++y)
    for (int x = content.X; x < content.X + content.Width; ++x) picture.setPixel(x, y, colour);
  return picture;
}

TEST(AutoCrop, FindsTheBarsAndRoundsTheSidesAsCropdetectDoes) {
  struct Case {
    const char* name;
    std::vector<CropRect> contents;  // one picture each, 64 x 48
    int round;
    std::optional<CropRect> expected;
  };
  const Case cases[] = {
      {"even bars", {{6, 10, 52, 28}}, 2, CropRect{6, 10, 52, 28}},
      {"no bars", {{0, 0, 64, 48}}, 2, CropRect{0, 0, 64, 48}},
      // Content from column 5 to 58: the left moves in to 6, the width 53 shrinks to 52.
      {"odd left", {{5, 10, 54, 28}}, 2, CropRect{6, 10, 52, 28}},
      // Width 53 to 48 by 16: 5 less, the left moving on by (5 / 2 + 1) & ~1 = 2; height 39
      // from row 4 to 32, the top moving on by (7 / 2 + 1) & ~1 = 4.
      {"round 16", {{5, 3, 54, 40}}, 16, CropRect{8, 8, 48, 32}},
      // The bars of one picture are covered by another's picture: the union counts.
      {"union", {{10, 12, 20, 10}, {30, 2, 20, 30}}, 2, CropRect{10, 2, 40, 30}},
      {"all dark", {{0, 0, 0, 0}}, 2, std::nullopt},
      // Content narrower than the rounding leaves nothing.
      {"narrower than round", {{20, 0, 6, 48}}, 16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<platform::Picture> pictures;
    for (const CropRect& content : c.contents) pictures.push_back(Boxed(64, 48, content));
    // Settings are {Limit, Round}; the limit is 24 in every case here and only the rounding
    // varies.
    const std::optional<CropRect> got = DetectBlackBars(pictures, AutoCropSettings{24, c.round});
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.expected) << Describe(*got);
    }
  }
}

// Because a row is judged on its mean luma, the rows with one white dot still count as dark.
TEST(AutoCrop, TheLimitDecidesOnTheMeanLumaOfEachLine) {
  // Rows 0-3 a dark grey of video luma 16 + (220 * 40 + 128) / 256 = 50; rows 4-9 one bright
  // dot per row in black (mean luma 16 + small), the rest light.
  platform::Picture picture = Boxed(40, 30, {0, 10, 40, 20});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x) picture.setPixel(x, y, {40, 40, 40});
  for (int y = 4; y < 10; ++y) picture.setPixel(7, y, {255, 255, 255});
  // With limit 24, the grey rows of luma 50 are content, so nothing is cropped. With limit 50 they
  // count as bars, which makes a mean equal to the limit a bar; with limit 49 they are content
  // again.
  EXPECT_EQ(DetectBlackBars({picture}, {24, 2}), (CropRect{0, 0, 40, 30}));
  EXPECT_EQ(DetectBlackBars({picture}, {50, 2}), (CropRect{0, 10, 40, 20}));
  EXPECT_EQ(DetectBlackBars({picture}, {49, 2}), (CropRect{0, 0, 40, 30}));
  // An 8-bit picture reads through its colour table, the same as its 24-bit copy.
  platform::Picture indexed(40, 30, 8);
  indexed.colorTable() = {{0, 0, 0}, {200, 200, 200}};
  for (int y = 12; y < 30; ++y)
    for (int x = 0; x < 40; ++x) indexed.row(y)[x] = 1;
  EXPECT_EQ(DetectBlackBars({indexed}), (CropRect{0, 12, 40, 18}));
}

TEST(AutoCrop, RefusesBadSettingsAndMixedSizes) {
  // Limits outside 0 to 255 are refused, as are the roundings 0, 3 and 258. The finder's
  // constructor throws on the same settings that the validity check rejects.
  for (const AutoCropSettings& bad : {AutoCropSettings{-1, 2}, AutoCropSettings{256, 2}, AutoCropSettings{24, 0},
                                      AutoCropSettings{24, 3}, AutoCropSettings{24, 258}}) {
    EXPECT_FALSE(AutoCropSettingsValid(bad)) << bad.Limit << " " << bad.Round;
    EXPECT_THROW(BlackBarFinder{bad}, std::invalid_argument);
  }
  EXPECT_TRUE(AutoCropSettingsValid({0, 256}));
  // An empty set of pictures gives no crop at all, rather than a zero rectangle.
  EXPECT_FALSE(DetectBlackBars({}).has_value());
  BlackBarFinder finder;
  finder.Add(Boxed(64, 48, {0, 0, 64, 48}));
  // Every added picture must have the size of the first; a 48 x 64 picture after a 64 x 48 one
  // throws, and so does an empty picture.
  EXPECT_THROW(finder.Add(Boxed(48, 64, {0, 0, 48, 64})), std::invalid_argument);
  EXPECT_THROW(finder.Add(platform::Picture()), std::invalid_argument);
}

// `content` is where the pad filter places the source picture. For example, pad=160:120:0:16 puts
// the 88 rows of the letterbox clip at y 16, leaving 16 black rows below.
struct BarredClip {
  const char* name;
  const char* source;  // content, ffmpeg lavfi
  const char* pad;     // the bars, as ffmpeg's pad filter
  CropRect content;
};

// Letterboxed and pillarboxed H.264 clips, 160 x 120, 2 s at 25 pictures per second.
const BarredClip kBarredClips[] = {
    {"letterbox", "testsrc2=size=160x88:rate=25:duration=2", "pad=160:120:0:16:black", {0, 16, 160, 88}},
    {"pillarbox", "smptebars=size=120x120:rate=25:duration=2", "pad=160:120:20:0:black", {20, 0, 120, 120}},
};

std::string MakeBarredClip(const BarredClip& c) {
  return testsupport::MakeClip(std::string("autocrop_") + c.name + ".mp4",
                               {"-f", "lavfi", "-i", c.source, "-vf", c.pad, "-pix_fmt", "yuv420p", "-c:v", "libx264"});
}

TEST(AutoCrop, RemovesExactlyTheBarsOfLetterboxedAndPillarboxedClips) {
  for (const BarredClip& c : kBarredClips) {
    SCOPED_TRACE(c.name);
    video::TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(MakeBarredClip(c))) << decoder.LastError();
    DecoderFrameSource source(decoder);
    // Samples the stretch from 0.2 s to 1.8 s and expects kAutoCropPictures pictures; the detected
    // crop must equal the unpadded content exactly.
    const std::vector<platform::Picture> pictures = SampleStretch(source, 200'000, 1'800'000);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kAutoCropPictures));
    const std::optional<CropRect> crop = DetectBlackBars(pictures);
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(*crop, c.content) << Describe(*crop);
  }
}

// The crop ffmpeg's cropdetect settles on for a whole clip: its last report.
CropRect FfmpegCropdetect(const std::string& clip, const AutoCropSettings& settings) {
  // reset=0 makes cropdetect accumulate over the whole clip instead of restarting, and skip=0
  // counts the first pictures too, so the last report covers every picture.
  const std::string filter = "cropdetect=limit=" + std::to_string(settings.Limit) +
                             ":round=" + std::to_string(settings.Round) + ":reset=0:skip=0";
  const testsupport::RunResult run =
      testsupport::Run({"ffmpeg", "-nostdin", "-v", "info", "-i", clip, "-vf", filter, "-f", "null", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::regex report("crop=(\\d+):(\\d+):(\\d+):(\\d+)");
  CropRect last{};
  for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), report); it != std::sregex_iterator(); ++it) {
    // Each match is crop=w:h:x:y on stderr, reordered here into CropRect's X, Y, Width, Height.
    // Only the last match is kept; with no match the result stays all zero.
    last = CropRect{std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[1]), std::stoi((*it)[2])};
  }
  return last;
}

// Feeds all 50 pictures (2 s at 25 per second) to one finder and compares its crop with
// cropdetect's, using the same limit and rounding.
TEST(AutoCrop, AgreesWithFfmpegsCropdetectOverEveryPictureOfAClip) {
  for (const BarredClip& c : kBarredClips) {
    for (int round : {2, 16}) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      const std::string clip = MakeBarredClip(c);
      video::TFFDecoder decoder;
      ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
      DecoderFrameSource source(decoder);
      BlackBarFinder finder({24, round});
      platform::Picture picture;
      int count = 0;
      while (source.DecodeNextFrame() && source.CopyFrameTo(picture)) {
        finder.Add(picture);
        ++count;
      }
      ASSERT_EQ(count, 50);
      const std::optional<CropRect> ours = finder.Crop();
      ASSERT_TRUE(ours.has_value());
      const CropRect theirs = FfmpegCropdetect(clip, {24, round});
      EXPECT_EQ(*ours, theirs) << "ours " << Describe(*ours) << ", ffmpeg " << Describe(theirs);
    }
  }
}

}  // namespace
}  // namespace output
