/*
 * Checks Picture's row layout, its refusal of bad arguments and its pixel reads at 8, 24 and 32
 * bits, plus RoundHalfEven's tie rule, each as a table of cases run in a loop.
 */
#include "platform/picture.h"
#include "platform/timing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using platform::Picture;
using platform::Rgb;

TEST(Picture, RowsArePaddedToFourBytesAndZeroFilled) {
  struct Case {
    int width, depth, stride;
  };
  // Stride is the row's byte width rounded up to a multiple of four: 5 pixels at 24 bits are 15
  // bytes, padded to 16, while a 0-pixel row takes no bytes at all.
  for (const Case c : {Case{1, 8, 4}, Case{5, 8, 8}, Case{1, 24, 4}, Case{5, 24, 16}, Case{3, 32, 12}, Case{0, 24, 0}}) {
    Picture picture(c.width, 3, c.depth);
    EXPECT_EQ(picture.stride(), c.stride) << c.width << " pixels at depth " << c.depth;
    EXPECT_EQ(picture.byteCount(), static_cast<std::size_t>(c.stride) * 3);
    for (std::size_t i = 0; i < picture.byteCount(); ++i) ASSERT_EQ(picture.bits()[i], 0);
  }
}

TEST(Picture, RefusesBadDepthNegativeSizeAndHugePictures) {
  EXPECT_THROW(Picture(2, 2, 16), std::invalid_argument);
  EXPECT_THROW(Picture(-1, 2, 24), std::invalid_argument);
  EXPECT_THROW(Picture(16385, 16384, 8), std::length_error);
  EXPECT_NO_THROW(Picture(1, 1, 8));
}

TEST(Picture, PixelsReadBackAtEveryDepth) {
  Picture bgr(4, 2, 24);
  bgr.setPixel(3, 1, Rgb{10, 20, 30});
  // Pixel 3 starts at byte 3 × 3 = 9, so blue (30) sits at byte 9 and red (10) at byte 11.
  EXPECT_EQ(bgr.row(1)[9], 30);  // stored blue, green, red
  EXPECT_EQ(bgr.row(1)[11], 10);
  EXPECT_EQ(bgr.pixel(3, 1), (Rgb{10, 20, 30}));

  Picture bgra(2, 2, 32);
  bgra.setPixel(1, 0, Rgb{1, 2, 3});
  EXPECT_EQ(bgra.pixel(1, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(bgra.pixel(0, 0), (Rgb{0, 0, 0}));

  Picture indexed(2, 1, 8);
  indexed.colorTable() = {Rgb{0, 0, 0}, Rgb{255, 0, 0}};
  indexed.row(0)[0] = 1;
  indexed.row(0)[1] = 7;  // past the table's end
  EXPECT_EQ(indexed.pixel(0, 0), (Rgb{255, 0, 0}));
  // An index past the color table's end reads as black rather than failing.
  EXPECT_EQ(indexed.pixel(1, 0), (Rgb{0, 0, 0}));
}

TEST(Timing, RoundsHalvesToEven) {
  struct Case {
    double value;
    std::int64_t rounded;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 and -1.5 gives -2, while values just off a tie
  // round normally.
  for (const Case c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2}, Case{2.4999, 2},
                       Case{2.5001, 3}}) {
    EXPECT_EQ(platform::RoundHalfEven(c.value), c.rounded) << c.value;
  }
}

}  // namespace
