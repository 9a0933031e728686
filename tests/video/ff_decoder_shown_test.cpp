// Pictures come out as a player shows them: turned and mirrored by the display matrix, with
// square pixels, HDR tone-mapped to SDR and interlaced pictures deinterlaced, each picture
// equal to ffmpeg's own rendering of it; clips that need none of it meet no transform at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clips.h"
#include "shown_clips.h"
#include "video/ff_decoder.h"
#include "video/presentation.h"
#include "video_fixtures.h"

namespace {

using platform::Picture;
using platform::Rgb;
using video::TFFDecoder;

struct Decoded {
  platform::Microseconds time = 0;
  Picture picture;
  std::string chain;  // the transform the picture came through
};

// Every picture of the clip from its start, at 32 bits.
std::vector<Decoded> DecodeAll(const std::string& path) {
  TFFDecoder decoder;
  decoder.SetThreadCount(2);
  EXPECT_TRUE(decoder.OpenFile(path)) << path << ": " << decoder.LastError();
  decoder.SetOutputBits(32);
  std::vector<Decoded> pictures;
  while (decoder.DecodeNextFrame()) {
    Decoded one;
    one.time = decoder.FrameTime();
    EXPECT_TRUE(decoder.CopyFrameTo(one.picture)) << decoder.LastError();
    one.chain = decoder.TransformChain();
    pictures.push_back(std::move(one));
  }
  EXPECT_TRUE(decoder.EndOfStream()) << decoder.LastError();
  return pictures;
}

video::TVideoStreamInfo InfoOf(const std::string& path) {
  TFFDecoder decoder;
  video::TVideoStreamInfo info;
  EXPECT_TRUE(decoder.OpenFile(path)) << decoder.LastError();
  EXPECT_TRUE(decoder.GetVideoStreamInfo(info)) << decoder.LastError();
  return info;
}

// Largest difference of one colour byte between two pictures of the same size.
int LargestDifference(const Picture& a, const Picture& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Rgb p = a.pixel(x, y);
      const Rgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  }
  return largest;
}

// Every picture of ours equals the reference's picture of the same number, and comes at the
// same time as the stored clip's picture.
void ExpectSamePictures(const std::string& ours, const std::string& reference, int tolerance = 0) {
  const std::vector<Decoded> got = DecodeAll(ours);
  const std::vector<Decoded> expected = DecodeAll(reference);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    ASSERT_EQ(got[i].picture.width(), expected[i].picture.width());
    ASSERT_EQ(got[i].picture.height(), expected[i].picture.height());
    EXPECT_LE(LargestDifference(got[i].picture, expected[i].picture), tolerance);
    EXPECT_EQ(got[i].time, expected[i].time);
  }
}

TEST(FFDecoderShown, DisplayMatrixTurnsAndMirrorsAsFfmpegDoes) {
  struct Case {
    int a, b, c, d;
    int rotation;
    bool mirrored;
    const char* ffmpegChain;  // what the matrix means, in ffmpeg's own filters
  } cases[] = {
      {0, 1, -1, 0, 90, false, "transpose=clock"},
      {-1, 0, 0, -1, 180, false, "hflip,vflip"},
      {0, -1, 1, 0, 270, false, "transpose=cclock"},
      {-1, 0, 0, 1, 0, true, "hflip"},
      {1, 0, 0, -1, 180, true, "vflip"},
      {0, 1, 1, 0, 90, true, "transpose=cclock_flip"},
      {0, -1, -1, 0, 270, true, "transpose=clock_flip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ffmpegChain);
    const std::string clip = testsupport::ClipWithMatrix(c.a, c.b, c.c, c.d);
    const video::TVideoStreamInfo info = InfoOf(clip);
    EXPECT_EQ(info.Rotation, c.rotation);
    EXPECT_EQ(info.Mirrored, c.mirrored);
    EXPECT_EQ(info.Width, 128);
    EXPECT_EQ(info.Height, 72);
    const bool quarter = c.rotation % 180 != 0;
    EXPECT_EQ(info.ShownWidth, quarter ? 72 : 128);
    EXPECT_EQ(info.ShownHeight, quarter ? 128 : 72);
    EXPECT_NEAR(info.DisplayAspect, quarter ? 72.0 / 128.0 : 128.0 / 72.0, 1e-4);
    ExpectSamePictures(clip, testsupport::RenderedByFfmpeg(testsupport::UprightClip(), c.ffmpegChain, "yuv444p"));
  }
}

// Where the stored picture's colour is subsampled, the turn moves finished pixels: a turned
// 4:2:0 clip shows exactly the pixels of the upright clip, moved. (Turning the stored picture
// instead would move its colour samples off the places its coding puts them.)
TEST(FFDecoderShown, TurningKeepsSubsampledColoursInPlace) {
  struct Case {
    int a, b, c, d;
    int rotation;
    bool mirrored;
  } cases[] = {{0, 1, -1, 0, 90, false}, {-1, 0, 0, -1, 180, false}, {0, -1, 1, 0, 270, false},
               {-1, 0, 0, 1, 0, true},   {1, 0, 0, -1, 180, true},  {0, 1, 1, 0, 90, true},
               {0, -1, -1, 0, 270, true}};
  const std::vector<Decoded> upright = DecodeAll(testsupport::Upright420Clip());
  ASSERT_FALSE(upright.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rotation) + (c.mirrored ? " mirrored" : ""));
    const std::vector<Decoded> turned = DecodeAll(testsupport::ClipWithMatrix(c.a, c.b, c.c, c.d,
                                                                              testsupport::Upright420Clip()));
    ASSERT_EQ(turned.size(), upright.size());
    for (std::size_t i = 0; i < turned.size(); ++i) {
      const Picture& stored = upright[i].picture;
      const Picture& shown = turned[i].picture;
      const int w = stored.width(), h = stored.height();
      const bool quarter = c.rotation % 180 != 0;
      ASSERT_EQ(shown.width(), quarter ? h : w);
      ASSERT_EQ(shown.height(), quarter ? w : h);
      int wrong = 0;
      for (int v = 0; v < shown.height(); ++v) {
        for (int u = 0; u < shown.width(); ++u) {
          const int m = c.mirrored ? shown.width() - 1 - u : u;  // undo the mirror, then the turn
          int x = m, y = v;
          if (c.rotation == 90) x = v, y = h - 1 - m;
          if (c.rotation == 180) x = w - 1 - m, y = h - 1 - v;
          if (c.rotation == 270) x = w - 1 - v, y = m;
          if (!(shown.pixel(u, v) == stored.pixel(x, y))) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << "picture " << i;
    }
  }
}

TEST(FFDecoderShown, RotateTagsComeOutAsTheFfmpegToolShowsThem) {
  for (const int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const std::string clip = testsupport::ClipTaggedRotate(degrees);
    // ffprobe names the matrix's turn counterclockwise (and this FFmpeg writes its rotate tag
    // as such a turn).
    const testsupport::RunResult probe = testsupport::Run({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                                           "-show_entries", "stream_side_data=rotation", "-of",
                                                           "csv=p=0", clip});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_EQ(InfoOf(clip).Rotation, ((360 - std::stoi(probe.out)) % 360 + 360) % 360);
    ExpectSamePictures(clip, testsupport::AutorotatedByFfmpeg(clip));
  }
}

TEST(FFDecoderShown, AnamorphicPixelsAreMadeSquare) {
  struct Case {
    int width, height;
    int aspectNum, aspectDen;
    int shownWidth;
    double displayAspect;
  } cases[] = {
      {720, 480, 32, 27, 853, 16.0 / 9.0},  // 16:9 DVD: 853.3 pixels wide
      {720, 480, 8, 9, 640, 4.0 / 3.0},     // 4:3 DVD
      {176, 144, 12, 11, 192, 4.0 / 3.0},   // PAL CIF
      {160, 90, 3, 4, 120, 4.0 / 3.0},      // tall pixels make the picture narrower
      {160, 120, 4, 3, 213, 16.0 / 9.0},    // 213.3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.aspectNum) + ":" + std::to_string(c.aspectDen) + " at " + std::to_string(c.width));
    const std::string clip = testsupport::AnamorphicClip(c.width, c.height, c.aspectNum, c.aspectDen);
    const video::TVideoStreamInfo info = InfoOf(clip);
    EXPECT_EQ(info.ShownWidth, c.shownWidth);
    EXPECT_EQ(info.ShownHeight, c.height);
    EXPECT_NEAR(info.DisplayAspect, c.displayAspect, 1e-4);
    const std::string size = std::to_string(c.shownWidth) + ":" + std::to_string(c.height);
    ExpectSamePictures(clip, testsupport::RenderedByFfmpeg(clip, "scale=" + size + ":flags=bicubic", "yuv420p"));
  }
}

// A sample aspect that would make the picture wider than any the program takes is a damaged
// tag: the pixels are taken as square and the clip opens.
TEST(FFDecoderShown, AnAbsurdSampleAspectIsTakenAsSquare) {
  const std::string clip = testsupport::AnamorphicClip(160, 120, 1000, 1);
  const video::TVideoStreamInfo info = InfoOf(clip);
  EXPECT_EQ(info.ShownWidth, 160);
  EXPECT_EQ(info.ShownHeight, 120);
  const std::vector<Decoded> pictures = DecodeAll(clip);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].picture.width(), 160);
  EXPECT_EQ(pictures[0].chain, "");
}

double Psnr(const Picture& picture, const std::vector<unsigned char>& rgb) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Rgb p = picture.pixel(x, y);
      const unsigned char* q = &rgb[(static_cast<std::size_t>(y) * picture.width() + x) * 3];
      sum += (p.r - q[0]) * (p.r - q[0]) + (p.g - q[1]) * (p.g - q[1]) + (p.b - q[2]) * (p.b - q[2]);
    }
  }
  const double mse = sum / (3.0 * picture.width() * picture.height());
  return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
}

TEST(FFDecoderShown, HdrIsToneMappedToSdr) {
  const std::vector<unsigned char> source = testsupport::HdrClipSource();
  ASSERT_EQ(source.size(), 256u * 144 * 3);
  struct Case {
    const char* transfer;
    video::DynamicRange range;
  } cases[] = {{"smpte2084", video::DynamicRange::Pq}, {"arib-std-b67", video::DynamicRange::Hlg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transfer);
    const std::string clip = testsupport::HdrClip(c.transfer);
    const video::TVideoStreamInfo info = InfoOf(clip);
    EXPECT_EQ(info.Range, c.range);
    EXPECT_EQ(info.ShownWidth, 256);

    // FFmpeg's documented tone-mapping chain with the Mobius curve gives the same pictures.
    ExpectSamePictures(clip,
                       testsupport::RenderedByFfmpeg(clip,
                                                     "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                                     "tonemap=tonemap=mobius,zscale=t=bt709,format=gbrp",
                                                     "bgr0"));

    // The picture looks like the SDR picture the clip was made from (as near as 4:2:0 colour
    // and the roll-off allow): read as if it were SDR it is some 9 to 11 dB from it, flat and grey.
    const std::vector<Decoded> pictures = DecodeAll(clip);
    ASSERT_FALSE(pictures.empty());
    const Picture& first = pictures[0].picture;
    EXPECT_GT(Psnr(first, source), 17.0);
    // Reference white (the source's white, at 203 cd/m2) stays near SDR white, rolled off a
    // little for the highlights above it.
    for (int y = 0; y < first.height(); ++y) {
      for (int x = 0; x < first.width(); ++x) {
        const unsigned char* s = &source[(static_cast<std::size_t>(y) * first.width() + x) * 3];
        if (s[0] != 255 || s[1] != 255 || s[2] != 255) continue;
        const Rgb p = first.pixel(x, y);
        ASSERT_GE(std::min({p.r, p.g, p.b}), 225) << x << "," << y;
        ASSERT_LT(std::max({p.r, p.g, p.b}), 250) << x << "," << y;
      }
    }
  }
}

// Comb teeth: pixels brighter or darker than both lines next to them by a clear step, which is
// what two fields of different moments woven into one picture leave along moving edges.
int CombTeeth(const Picture& picture) {
  int teeth = 0;
  for (int y = 1; y + 1 < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int here = picture.pixel(x, y).g;
      const int above = here - picture.pixel(x, y - 1).g;
      const int below = here - picture.pixel(x, y + 1).g;
      if (above * below > 0 && std::min(std::abs(above), std::abs(below)) > 24) ++teeth;
    }
  }
  return teeth;
}

TEST(FFDecoderShown, InterlacedPicturesAreDeinterlaced) {
  const std::string clip = testsupport::InterlacedClip();
  EXPECT_TRUE(InfoOf(clip).Interlaced);
  // bwdif, one picture per frame, each frame by its own field order.
  ExpectSamePictures(clip, testsupport::RenderedByFfmpeg(clip,
                                                         "bwdif=mode=send_frame:parity=auto:deint=interlaced",
                                                         "yuv420p"));
  const std::vector<Decoded> shown = DecodeAll(clip);
  const std::vector<Decoded> woven = DecodeAll(testsupport::RenderedByFfmpeg(clip, "", "yuv420p"));
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(testsupport::kInterlacedFrames));
  ASSERT_EQ(woven.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    // The still text of the test picture has teeth of its own; motion in the woven picture
    // adds several times as many.
    EXPECT_LT(2 * CombTeeth(shown[i].picture), CombTeeth(woven[i].picture));
  }
}

// A picture too small for the deinterlacer (2 x 2, marked interlaced) cannot go through it:
// every picture still comes, as stored, and LastError says why.
TEST(FFDecoderShown, ATransformThatCannotRunLeavesThePicturesAsStored) {
  const std::string clip = testsupport::MakeClip(
      "shown-interlaced-2x2.mkv", {"-f", "lavfi", "-i", "color=c=0x3366CC:size=2x2:rate=25:duration=0.12", "-pix_fmt",
                                   "yuv444p", "-c:v", "ffv1", "-field_order", "tt"});
  EXPECT_TRUE(InfoOf(clip).Interlaced);
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip));
  decoder.SetOutputBits(32);
  int pictures = 0;
  while (decoder.DecodeNextFrame()) {
    ++pictures;
    Picture picture;
    ASSERT_TRUE(decoder.CopyFrameTo(picture));
    ASSERT_EQ(picture.width(), 2);
    ASSERT_EQ(picture.height(), 2);
    EXPECT_NEAR(picture.pixel(1, 1).b, 0xCC, 4);
    if (pictures == 1) {
      EXPECT_NE(decoder.LastError().find("the pictures cannot be prepared for display (bwdif"), std::string::npos)
          << decoder.LastError();
    }
  }
  EXPECT_EQ(pictures, 3);
  EXPECT_TRUE(decoder.EndOfStream());
}

// Clips shown as stored go around the transform entirely, so their pictures are what they
// were before the transform existed.
TEST(FFDecoderShown, PlainClipsMeetNoTransform) {
  const std::string clips[] = {testsupport::UprightClip(), videotest::Bars25(), videotest::TwoBands(),
                               videotest::SolidYuv(), videotest::Ntsc(), testsupport::ClipWithMatrix(1, 0, 0, 1)};
  for (const std::string& clip : clips) {
    SCOPED_TRACE(clip);
    const video::TVideoStreamInfo info = InfoOf(clip);
    EXPECT_EQ(info.ShownWidth, info.Width);
    EXPECT_EQ(info.ShownHeight, info.Height);
    EXPECT_EQ(info.Rotation, 0);
    EXPECT_FALSE(info.Mirrored);
    EXPECT_EQ(info.Range, video::DynamicRange::Standard);
    EXPECT_FALSE(info.Interlaced);
    for (const Decoded& one : DecodeAll(clip)) ASSERT_EQ(one.chain, "");
  }
  ExpectSamePictures(testsupport::ClipWithMatrix(1, 0, 0, 1), testsupport::UprightClip());
}

// The shown form is made when a picture is first copied out and serves every later copy, at
// any depth; a picture stepped over without a copy does not disturb the next.
TEST(FFDecoderShown, EveryCopyOfAPictureIsTheSameShownPicture) {
  for (const std::string& clip : {testsupport::ClipWithMatrix(0, 1, -1, 0), testsupport::HdrClip("smpte2084")}) {
    SCOPED_TRACE(clip);
    const std::vector<Decoded> all = DecodeAll(clip);
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(clip));
    ASSERT_TRUE(decoder.DecodeNextFrame());  // stepped over
    ASSERT_TRUE(decoder.DecodeNextFrame());
    Picture first, second, third;
    decoder.SetOutputBits(32);
    ASSERT_TRUE(decoder.CopyFrameTo(first));
    decoder.SetOutputBits(24);
    ASSERT_TRUE(decoder.CopyFrameTo(second));
    decoder.SetOutputBits(32);
    ASSERT_TRUE(decoder.CopyFrameTo(third));
    EXPECT_EQ(first, all[1].picture);
    EXPECT_EQ(third, all[1].picture);
    ASSERT_EQ(second.width(), first.width());
    ASSERT_EQ(second.height(), first.height());
    EXPECT_EQ(LargestDifference(first, second), 0);
  }
}

// Every seek lands on the pictures sequential decoding gives at those times, turned alike.
TEST(FFDecoderShown, SeekingATurnedClipFindsTheSamePictures) {
  const std::string clip = testsupport::ClipTaggedRotate(90);
  const std::vector<Decoded> all = DecodeAll(clip);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(testsupport::kUprightFrames));
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip));
  decoder.SetOutputBits(32);
  for (const std::size_t target : {std::size_t{3}, std::size_t{0}, std::size_t{4}}) {
    SCOPED_TRACE(target);
    decoder.SeekAtOrBefore(all[target].time);
    Picture picture;
    bool found = false;
    while (decoder.DecodeNextFrame()) {
      if (decoder.FrameTime() < all[target].time) continue;
      ASSERT_EQ(decoder.FrameTime(), all[target].time);
      ASSERT_TRUE(decoder.CopyFrameTo(picture));
      EXPECT_EQ(picture, all[target].picture);
      found = true;
      break;
    }
    EXPECT_TRUE(found);
  }
}

// After a seek into an interlaced clip every picture still comes, at its own time, and the
// end still comes after the last one.
TEST(FFDecoderShown, SeekingAnInterlacedClipKeepsEveryPictureAndItsTime) {
  const std::string clip = testsupport::InterlacedClip();
  const std::vector<Decoded> all = DecodeAll(clip);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(testsupport::kInterlacedFrames));
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip));
  decoder.Seek(0);
  std::vector<platform::Microseconds> times;
  while (decoder.DecodeNextFrame()) times.push_back(decoder.FrameTime());
  ASSERT_EQ(times.size(), all.size());
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], all[i].time) << i;
  EXPECT_FALSE(decoder.DecodeNextFrame());
  EXPECT_EQ(decoder.LastError(), "stream eof reached.");
}

// An untagged picture's colours are guessed from its stored height, before it is turned:
// 768 x 576 is BT.601 whichever way up it is shown.
TEST(FFDecoderShown, UntaggedColoursAreGuessedFromTheStoredPicture) {
  const std::string flat = testsupport::MakeClip(
      "shown-flat-bt601-768x576.mp4",
      {"-f", "lavfi", "-i", "color=c=0xC02040:size=768x576:rate=25:duration=0.08",
       "-vf", "format=rgb24,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", "-c:v", "libx264", "-qp", "0"});
  const std::string turned =
      testsupport::MakeClip("shown-flat-bt601-768x576-rotate90.mp4",
                            {"-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  const std::vector<Decoded> pictures = DecodeAll(turned);
  ASSERT_FALSE(pictures.empty());
  const Picture& picture = pictures[0].picture;
  ASSERT_EQ(picture.width(), 576);
  ASSERT_EQ(picture.height(), 768);
  const Rgb middle = picture.pixel(288, 384);
  EXPECT_NEAR(middle.r, 0xC0, 4);
  EXPECT_NEAR(middle.g, 0x20, 4);
  EXPECT_NEAR(middle.b, 0x40, 4);
}

TEST(Presentation, OrientationOfADisplayMatrix) {
  constexpr std::int32_t k = 65536;
  struct Case {
    std::int32_t a, b, c, d;
    video::Orientation expected;
  } cases[] = {
      {k, 0, 0, k, {0, false}},
      {0, k, -k, 0, {90, false}},
      {-k, 0, 0, -k, {180, false}},
      {0, -k, k, 0, {270, false}},
      {-k, 0, 0, k, {0, true}},
      {k, 0, 0, -k, {180, true}},
      {0, k, k, 0, {90, true}},
      {0, -k, -k, 0, {270, true}},
      // A scaled matrix turns the same; an angle a little off a quarter turn takes the nearest.
      {0, 2 * k, -2 * k, 0, {90, false}},
      {1144, k, -k, 1144, {90, false}},  // 89 degrees
      {0, 0, 0, 0, {0, false}},          // degenerate
  };
  for (const Case& c : cases) {
    const std::int32_t matrix[9] = {c.a, c.b, 0, c.c, c.d, 0, 0, 0, 1 << 30};
    EXPECT_EQ(video::OrientationOf(matrix), c.expected) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
  EXPECT_EQ(video::OrientationOf(nullptr), video::Orientation{});
}

// Every pixel lands where the turn and mirror put it, at each depth, with the colour table and
// clean row padding (3 pixels of 3 bytes leave 3 bytes of padding per row).
TEST(Presentation, TurnPictureMovesEveryPixel) {
  for (const int depth : {8, 24, 32}) {
    Picture source(3, 2, depth);
    if (depth == 8) {
      for (int i = 0; i < 6; ++i) source.colorTable().push_back(Rgb{static_cast<std::uint8_t>(40 * i), 7, 9});
    }
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        const int index = y * 3 + x;
        if (depth == 8) {
          source.row(y)[x] = static_cast<std::uint8_t>(index);
        } else {
          source.setPixel(x, y, Rgb{static_cast<std::uint8_t>(40 * index), 7, 9});
        }
      }
    }
    for (const int rotation : {0, 90, 180, 270}) {
      for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(rotation) + (mirrored ? " mirrored" : ""));
        Picture target(1, 1, 32);
        target.fill(0xEE);
        video::TurnPicture(source, video::Orientation{rotation, mirrored}, target);
        const bool quarter = rotation % 180 != 0;
        ASSERT_EQ(target.width(), quarter ? 2 : 3);
        ASSERT_EQ(target.height(), quarter ? 3 : 2);
        ASSERT_EQ(target.depth(), depth);
        EXPECT_EQ(target.colorTable(), source.colorTable());
        for (int v = 0; v < target.height(); ++v) {
          for (int u = 0; u < target.width(); ++u) {
            const int m = mirrored ? target.width() - 1 - u : u;
            int x = m, y = v;
            if (rotation == 90) x = v, y = 1 - m;
            if (rotation == 180) x = 2 - m, y = 1 - v;
            if (rotation == 270) x = 2 - v, y = m;
            EXPECT_EQ(target.pixel(u, v), source.pixel(x, y)) << u << "," << v;
          }
          for (int i = target.width() * target.bytesPerPixel(); i < target.stride(); ++i) {
            EXPECT_EQ(target.row(v)[i], 0) << "padding of row " << v;
          }
        }
      }
    }
  }
}

TEST(Presentation, ShownSizes) {
  struct Case {
    int rotation, num, den, width, height;
    int shownWidth, shownHeight;
  } cases[] = {
      {0, 1, 1, 640, 480, 640, 480},   {90, 1, 1, 1280, 720, 720, 1280},  {270, 1, 1, 1280, 720, 720, 1280},
      {180, 1, 1, 1280, 720, 1280, 720}, {0, 32, 27, 720, 480, 853, 480},  {90, 32, 27, 720, 480, 480, 853},
      {0, 10, 11, 720, 480, 655, 480},  // 654.55
      {0, 3, 2, 7, 4, 10, 4},           // 10.5 to the even 10
      {0, 3, 2, 5, 4, 8, 4},            // 7.5 to the even 8
      {0, 1, 1000, 160, 120, 1, 120},  // never narrower than one pixel
  };
  for (const Case& c : cases) {
    video::Presentation presentation;
    presentation.orientation.rotation = c.rotation;
    presentation.aspectNum = c.num;
    presentation.aspectDen = c.den;
    const video::ShownSize size = video::ShownSizeOf(presentation, c.width, c.height);
    EXPECT_EQ(size.width, c.shownWidth) << c.num << ":" << c.den << " " << c.rotation;
    EXPECT_EQ(size.height, c.shownHeight) << c.num << ":" << c.den << " " << c.rotation;
  }
}

}  // namespace
