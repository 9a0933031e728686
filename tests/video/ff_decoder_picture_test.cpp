// Copying pictures out: depths, pixel values of known pictures, upright rows, and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "clips.h"
#include "video/ff_decoder.h"
#include "video_fixtures.h"

namespace {

using platform::Rgb;
using video::TFFDecoder;

constexpr Rgb kTop{0x33, 0x66, 0xCC};
constexpr Rgb kBottom{0xCC, 0x99, 0x33};

TEST(FFDecoderPicture, CopyBeforeDecodeFailsAndLeavesThePictureAlone) {
  TFFDecoder decoder;
  platform::Picture picture(4, 3, 24);
  picture.fill(0x55);
  const platform::Picture before = picture;
  EXPECT_FALSE(decoder.CopyFrameTo(picture));
  EXPECT_EQ(decoder.LastError(), "picture not ready, please decode first");
  EXPECT_EQ(picture, before);

  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  EXPECT_FALSE(decoder.CopyFrameTo(picture));
  EXPECT_EQ(decoder.LastError(), "picture not ready, please decode first");
  ASSERT_TRUE(decoder.DecodeNextFrame());
  ASSERT_TRUE(decoder.CopyFrameTo(picture));
  // After a seek the held picture is gone until the next decode.
  decoder.Seek(0);
  picture.fill(0x55);
  const platform::Picture filled = picture;
  EXPECT_FALSE(decoder.CopyFrameTo(picture));
  EXPECT_EQ(decoder.LastError(), "picture not ready, please decode first");
  EXPECT_EQ(picture, filled);
}

TEST(FFDecoderPicture, OutputDepthIsCheckedWhenSet) {
  TFFDecoder decoder;
  EXPECT_EQ(decoder.OutputBits(), 24);
  for (const int bits : {8, 15, 16, 24, 32}) {
    EXPECT_NO_THROW(decoder.SetOutputBits(bits));
    EXPECT_EQ(decoder.OutputBits(), bits);
  }
  for (const int bits : {0, 1, 12, 31, 48, -32}) {
    try {
      decoder.SetOutputBits(bits);
      ADD_FAILURE() << bits << " was accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "Invalid BitsPixel " + std::to_string(bits));
    }
    EXPECT_EQ(decoder.OutputBits(), 32);  // the last good setting stays
  }
}

// A lossless two-colour picture comes out with exactly its colours, top band first.
TEST(FFDecoderPicture, KnownColoursComeOutExactlyAndUpright) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::TwoBands())) << decoder.LastError();
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  for (const int bits : {32, 24}) {
    SCOPED_TRACE(bits);
    decoder.SetOutputBits(bits);
    platform::Picture picture(7, 5, 8);  // wrong shape on purpose: the copy reshapes it
    ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
    ASSERT_EQ(picture.width(), 64);
    ASSERT_EQ(picture.height(), 48);
    ASSERT_EQ(picture.depth(), bits);
    for (int y = 0; y < 48; ++y) {
      const Rgb expected = y < 24 ? kTop : kBottom;
      const std::uint8_t* row = picture.row(y);
      for (int x = 0; x < 64; ++x) {
        const std::uint8_t* pixel = row + x * bits / 8;
        ASSERT_EQ(pixel[0], expected.b) << x << "," << y;
        ASSERT_EQ(pixel[1], expected.g) << x << "," << y;
        ASSERT_EQ(pixel[2], expected.r) << x << "," << y;
        if (bits == 32) {
          ASSERT_EQ(pixel[3], 0xFF) << x << "," << y;
        }
      }
    }
  }
}

TEST(FFDecoderPicture, EightBitPicturesUseAColourTable) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::TwoBands()));
  ASSERT_TRUE(decoder.DecodeNextFrame());
  decoder.SetOutputBits(8);
  platform::Picture picture;
  ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
  ASSERT_EQ(picture.depth(), 8);
  ASSERT_EQ(picture.colorTable().size(), 256u);
  // 3-3-2 bits per pixel: each channel lands within one step of its level.
  for (const auto& [y, expected] : {std::pair{2, kTop}, std::pair{45, kBottom}}) {
    for (int x = 0; x < 64; x += 9) {
      const Rgb got = picture.pixel(x, y);
      EXPECT_NEAR(got.r, expected.r, 255 / 7 + 1) << x << "," << y;
      EXPECT_NEAR(got.g, expected.g, 255 / 7 + 1) << x << "," << y;
      EXPECT_NEAR(got.b, expected.b, 255 / 3 + 1) << x << "," << y;
    }
  }
}

TEST(FFDecoderPicture, FifteenAndSixteenBitsAreRefusedAtCopy) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::TwoBands()));
  ASSERT_TRUE(decoder.DecodeNextFrame());
  for (const int bits : {15, 16}) {
    decoder.SetOutputBits(bits);
    platform::Picture picture(2, 2, 24);
    const platform::Picture before = picture;
    EXPECT_FALSE(decoder.CopyFrameTo(picture));
    EXPECT_EQ(decoder.LastError(), "pictures of " + std::to_string(bits) + " bits cannot be copied out; use 8, 24 or 32");
    EXPECT_EQ(picture, before);
  }
}

// The usual path: a 4:2:0 clip converted to 32 bits keeps its colour within rounding.
TEST(FFDecoderPicture, SolidColourSurvivesTheConversion) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::SolidYuv())) << decoder.LastError();
  decoder.SetOutputBits(32);
  ASSERT_TRUE(decoder.DecodeNextFrame());
  platform::Picture picture;
  ASSERT_TRUE(decoder.CopyFrameTo(picture));
  ASSERT_EQ(picture.width(), 64);
  ASSERT_EQ(picture.height(), 48);
  for (int y = 0; y < 48; y += 7) {
    for (int x = 0; x < 64; x += 7) {
      const Rgb got = picture.pixel(x, y);
      EXPECT_NEAR(got.r, kTop.r, 4) << x << "," << y;
      EXPECT_NEAR(got.g, kTop.g, 4) << x << "," << y;
      EXPECT_NEAR(got.b, kTop.b, 4) << x << "," << y;
    }
  }
}

}  // namespace

namespace {

// Clips whose widths made the copy run past the end of the picture (the program aborted with a
// corrupted heap): every picture of each copies out whole, of its one colour, at both depths.
TEST(FFDecoderPicture, ClipsOfAwkwardSizesCopyOutWhole) {
  const std::pair<int, int> sizes[] = {{426, 240}, {250, 140}, {568, 320}, {636, 360}, {1000, 562}, {202, 360},
                                       {2, 2},     {4, 4},     {5, 5},     {6, 6},     {7, 7},      {8, 8},
                                       {9, 9},     {10, 10},   {3, 2},     {17, 6}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(videotest::FlatClip(width, height))) << decoder.LastError();
    int pictures = 0;
    while (decoder.DecodeNextFrame()) {
      ++pictures;
      for (const int bits : {32, 24}) {
        decoder.SetOutputBits(bits);
        platform::Picture picture;
        ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
        ASSERT_EQ(picture.width(), width);
        ASSERT_EQ(picture.height(), height);
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const Rgb got = picture.pixel(x, y);
            ASSERT_NEAR(got.r, kTop.r, 4) << x << "," << y << " at " << bits << " bits";
            ASSERT_NEAR(got.g, kTop.g, 4) << x << "," << y << " at " << bits << " bits";
            ASSERT_NEAR(got.b, kTop.b, 4) << x << "," << y << " at " << bits << " bits";
          }
        }
      }
    }
    EXPECT_EQ(pictures, 3);
  }
}

}  // namespace

namespace {

// 8-bit palette video (each picture's colours are indexes into a table the container carries
// once): its colours come out, also after seeks, which make the demuxer read the pictures again
// without that table.
TEST(FFDecoderPicture, PaletteVideoKeepsItsColours) {
  // A palette made for the picture and no dithering: every index names exactly 0x3366CC.
  const std::vector<std::string> args = {
      "-f", "lavfi", "-i",
      "color=c=0x3366CC:size=64x48:rate=25:duration=2,split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none",
      "-pix_fmt", "pal8", "-c:v", "rawvideo"};
  const std::string clips[] = {testsupport::MakeClip("video-palette.avi", args),
                               testsupport::MakeClip("video-palette.mov", args)};
  for (const std::string& clip : clips) {
    for (const platform::Microseconds seek : {platform::Microseconds{-2}, platform::Microseconds{0},
                                              platform::Microseconds{1'000'000}}) {
      SCOPED_TRACE(clip + (seek == -2 ? std::string(" without a seek") : " after a seek to " + std::to_string(seek)));
      TFFDecoder decoder;
      ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
      if (seek != -2) decoder.Seek(seek);
      decoder.SetOutputBits(24);
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
        platform::Picture picture;
        ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{20, 30}}) {
          const Rgb got = picture.pixel(x, y);
          EXPECT_EQ(got, kTop) << x << "," << y << ": " << int{got.r} << "," << int{got.g} << "," << int{got.b};
        }
      }
    }
  }
}

}  // namespace
