#include "output/picture_ops.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <vector>

#include "output/generation.h"

namespace output {
namespace {

platform::Picture Checker(int width, int height, int depth) {
  platform::Picture p(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.setPixel(x, y, ((x + y) % 2) ? platform::Rgb{255, 255, 255} : platform::Rgb{0, 0, 0});
  return p;
}

TEST(PictureOps, DrawPictureClipsToTheTarget) {
  platform::Picture target(4, 3, 24);
  FillPicture(target, {10, 20, 30});
  platform::Picture source(2, 2, 32);
  FillPicture(source, {200, 100, 50});
  DrawPicture(target, source, 3, 2);  // only (3, 2) is inside
  EXPECT_EQ(target.pixel(3, 2), (platform::Rgb{200, 100, 50}));
  EXPECT_EQ(target.pixel(2, 2), (platform::Rgb{10, 20, 30}));
  EXPECT_EQ(target.pixel(3, 1), (platform::Rgb{10, 20, 30}));
  DrawPicture(target, source, -1, -1);  // only (0, 0)
  EXPECT_EQ(target.pixel(0, 0), (platform::Rgb{200, 100, 50}));
  EXPECT_EQ(target.pixel(1, 0), (platform::Rgb{10, 20, 30}));
}

TEST(PictureOps, ToDepth24KeepsColoursOfEveryDepth) {
  platform::Picture indexed(2, 1, 8);
  indexed.colorTable() = {{1, 2, 3}, {4, 5, 6}};
  indexed.row(0)[1] = 1;
  const platform::Picture p = ToDepth24(indexed);
  EXPECT_EQ(p.depth(), 24);
  EXPECT_EQ(p.pixel(0, 0), (platform::Rgb{1, 2, 3}));
  EXPECT_EQ(p.pixel(1, 0), (platform::Rgb{4, 5, 6}));
  EXPECT_EQ(ToDepth24(Checker(3, 3, 32)), Checker(3, 3, 24));
}

TEST(PictureOps, EveryFilterGivesTheRequestedSizeAndKeepsAFlatColour) {
  platform::Picture flat(64, 48, 32);
  FillPicture(flat, {90, 140, 200});
  for (ResizeFilter filter : {ResizeFilter::Smooth, ResizeFilter::Sharpen, ResizeFilter::Sawtooth}) {
    const platform::Picture out = ResizePicture(flat, 37, 21, filter);
    EXPECT_EQ(out.width(), 37);
    EXPECT_EQ(out.height(), 21);
    EXPECT_EQ(out.depth(), 24);
    for (int y = 0; y < out.height(); y += 5)
      for (int x = 0; x < out.width(); x += 6) {
        const platform::Rgb c = out.pixel(x, y);
        EXPECT_NEAR(c.r, 90, 2);
        EXPECT_NEAR(c.g, 140, 2);
        EXPECT_NEAR(c.b, 200, 2);
      }
  }
}

TEST(PictureOps, NearestPixelStretchingKeepsOnlySourceColours) {
  const platform::Picture out = ResizePicture(Checker(8, 8, 24), 20, 20, ResizeFilter::Sawtooth);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const platform::Rgb c = out.pixel(x, y);
      EXPECT_TRUE(c == (platform::Rgb{0, 0, 0}) || c == (platform::Rgb{255, 255, 255})) << x << "," << y;
    }
}

TEST(PictureOps, LanczosRingsAtAnEdgeWhileBSplineDoesNot) {
  // A step from grey 64 to grey 192, enlarged four times: the three-lobe Lanczos kernel has
  // negative lobes and overshoots past 192 beside the edge; the B-spline kernel is positive
  // everywhere and stays within the two greys.
  platform::Picture step(16, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) step.setPixel(x, y, x < 8 ? platform::Rgb{64, 64, 64} : platform::Rgb{192, 192, 192});
  const auto brightest = [](const platform::Picture& p) {
    int hi = 0;
    for (int x = 0; x < p.width(); ++x) hi = std::max<int>(hi, p.pixel(x, p.height() / 2).g);
    return hi;
  };
  EXPECT_LE(brightest(ResizePicture(step, 64, 16, ResizeFilter::Smooth)), 193);
  EXPECT_GT(brightest(ResizePicture(step, 64, 16, ResizeFilter::Sharpen)), 195);
}

TEST(PictureOps, UnusableSizesThrowInsteadOfCrashing) {
  const platform::Picture source = Checker(4, 4, 24);
  EXPECT_THROW(ResizePicture(source, 0, 10, ResizeFilter::Sharpen), std::runtime_error);
  EXPECT_THROW(ResizePicture(platform::Picture(), 10, 10, ResizeFilter::Sharpen), std::runtime_error);
  EXPECT_THROW(ResizePicture(source, 70000, 70000, ResizeFilter::Sharpen), std::length_error);
}

// A 32-bit frame (as the decoder hands it over, with a fourth byte that means nothing) becomes
// the same output picture as its 24-bit copy, for every filter, growing or shrinking, with and
// without an effect.
TEST(PictureOps, PrepareFrameGivesTheSamePictureFrom32And24Bits) {
  platform::Picture wide(97, 61, 32);
  for (int y = 0; y < wide.height(); ++y) {
    std::uint8_t* px = wide.row(y);
    for (int x = 0; x < wide.width(); ++x, px += 4) {
      px[0] = static_cast<std::uint8_t>(x * 5 + y);
      px[1] = static_cast<std::uint8_t>((x ^ y) * 3);
      px[2] = static_cast<std::uint8_t>(y * 9 - x);
      px[3] = static_cast<std::uint8_t>(x * 31 + y * 17);  // never part of the colour
    }
  }
  const platform::Picture narrow = ToDepth24(wide);
  struct Case {
    int width, height;
    ResizeFilter filter;
    const char* effect;
  };
  const Case cases[] = {
      {24, 15, ResizeFilter::Sharpen, "None"}, {24, 15, ResizeFilter::Smooth, "None"},
      {24, 15, ResizeFilter::Sawtooth, "None"}, {150, 101, ResizeFilter::Sharpen, "Emboss"},
      {97, 60, ResizeFilter::Smooth, "Blur"},  {97, 61, ResizeFilter::Sharpen, "Invert"},
  };
  // Each case runs twice in a row and again after the others: a resize gives the same picture
  // whatever was resized before it on the same thread.
  std::vector<platform::Picture> first;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + c.effect + " pass " +
                   std::to_string(pass));
      const FrameLook look{c.width, c.height, c.filter, c.effect};
      const platform::Picture fromWide = PrepareFrame(wide, look);
      EXPECT_EQ(fromWide.depth(), 24);
      EXPECT_EQ(fromWide.width(), c.width);
      EXPECT_EQ(fromWide.height(), c.height);
      EXPECT_TRUE(PrepareFrame(wide, look) == fromWide);  // straight after: the same resampler again
      EXPECT_TRUE(fromWide == PrepareFrame(narrow, look));
      if (pass == 0)
        first.push_back(fromWide);
      else
        EXPECT_TRUE(fromWide == first[k]);
    }
  }
}

}  // namespace
}  // namespace output
