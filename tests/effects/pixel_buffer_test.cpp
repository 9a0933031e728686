// The pixel buffer: layout arithmetic, row order, the resampler and the colour gradient.
#include "effects/pixel_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <stdexcept>
#include <vector>

#include "platform/picture.h"
#include "pictures.h"

namespace {

using effects::TColourEntry;
using effects::TPixelBuffer;
using platform::Picture;
using platform::Rgb;
using testsupport::FlatPicture;

// A picture whose every pixel differs, so row order and placement mistakes show.
Picture Pattern(int width, int height, int depth) {
  Picture picture(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, Rgb{static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(3 * y + 1),
                                 static_cast<std::uint8_t>(x * y + 7)});
  return picture;
}

// A fresh buffer has header size 40, one plane, no geometry and no pixel memory, and every
// colour-table entry equals a default entry.
TEST(TPixelBufferTest, CreateGivesAnEmptyBufferWithTheFixedHeaderFields) {
  TPixelBuffer dib;
  EXPECT_EQ(dib.Header().HeaderSize, 40u);
  EXPECT_EQ(dib.Header().Planes, 1);
  EXPECT_EQ(dib.Width(), 0);
  EXPECT_EQ(dib.Height(), 0);
  EXPECT_EQ(dib.BitsPerPixel(), 0);
  EXPECT_EQ(dib.ImageSize(), 0u);
  EXPECT_TRUE(dib.Empty());
  for (const TColourEntry& entry : dib.ColourTable()) EXPECT_EQ(entry, TColourEntry{});
}

// stride is the row length in bytes rounded up to a multiple of 4; rowGap is the padding, stride
// minus width x bytes per pixel.
struct GeometryCase {
  int width;
  int height;
  int depth;
  int stride;
  int rowGap;
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, StrideRowGapImageSizeAndRowTable) {
  const GeometryCase c = GetParam();
  TPixelBuffer dib;
  dib.SetGeometry(c.width, c.height, static_cast<std::uint8_t>(c.depth));
  EXPECT_EQ(dib.Stride(), c.stride);
  EXPECT_EQ(dib.RowGap(), c.rowGap);
  EXPECT_EQ(dib.AbsHeight(), c.height < 0 ? -c.height : c.height);
  // The image is stride times the row count, with compression 0.
  EXPECT_EQ(dib.ImageSize(), static_cast<std::uint32_t>(c.stride * dib.AbsHeight()));
  EXPECT_EQ(dib.Header().Compression, 0u);
  EXPECT_EQ(dib.BitsPerPixel(), c.depth);
  // Stored rows are contiguous, one stride apart, and new pixel memory is all zero.
  for (int k = 0; k < dib.AbsHeight(); ++k) EXPECT_EQ(dib.Rows(k), dib.Pixels() + k * c.stride);
  for (std::uint32_t i = 0; i < dib.ImageSize(); ++i) ASSERT_EQ(dib.Pixels()[i], 0) << "byte " << i;
}

// e.g. 5x2 at 24 bits: 15 pixel bytes round up to a 16-byte stride with a gap of 1; 7 wide needs
// 21 bytes, so 24 with gap 3, and its height -2 still stores two rows.
INSTANTIATE_TEST_SUITE_P(Layouts, GeometryTest,
                         testing::Values(GeometryCase{1, 1, 24, 4, 1}, GeometryCase{1, 1, 32, 4, 0},
                                         GeometryCase{1, 1, 8, 4, 3}, GeometryCase{5, 2, 24, 16, 1},
                                         GeometryCase{5, 3, 32, 20, 0}, GeometryCase{5, 2, 8, 8, 3},
                                         GeometryCase{4, 3, 24, 12, 0}, GeometryCase{6, 1, 24, 20, 2},
                                         GeometryCase{7, -2, 24, 24, 3}),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                           const GeometryCase& c = info.param;
                           // Parameter names may hold only letters, digits and underscores, so a
                           // negative height is spelled "minus".
                           return std::to_string(c.width) + "x" + (c.height < 0 ? "minus" : "") +
                                  std::to_string(c.height < 0 ? -c.height : c.height) + "x" + std::to_string(c.depth);
                         });

TEST(TPixelBufferTest, SetGeometryKeepsPixelsOnlyWhenNothingChanges) {
  struct Change {
    int width, height, depth;
    bool kept;
  };
  // Only the first change repeats 3x2x24; flipping the sign of the height counts as a change.
  const Change changes[] = {{3, 2, 24, true}, {4, 2, 24, false}, {3, 5, 24, false}, {3, -2, 24, false}, {3, 2, 32, false}};
  for (const Change& change : changes) {
    TPixelBuffer dib;
    dib.SetGeometry(3, 2, 24);
    for (std::uint32_t i = 0; i < dib.ImageSize(); ++i) dib.Pixels()[i] = 0x5A;
    dib.SetGeometry(change.width, change.height, static_cast<std::uint8_t>(change.depth));
    // Memory that is kept still holds 0x5A; any changed geometry starts zeroed.
    const std::uint8_t expected = change.kept ? 0x5A : 0;
    for (std::uint32_t i = 0; i < dib.ImageSize(); ++i)
      ASSERT_EQ(dib.Pixels()[i], expected) << change.width << "x" << change.height << "x" << change.depth;
  }
}

TEST(TPixelBufferTest, SetGeometryRejectsDepthsTheProgramNeverUses) {
  TPixelBuffer dib;
  EXPECT_THROW(dib.SetGeometry(2, 2, 16), std::invalid_argument);
  EXPECT_THROW(dib.SetGeometry(2, 2, 0), std::invalid_argument);
  // The failed calls leave the buffer empty, with no partial geometry.
  EXPECT_TRUE(dib.Empty());
}

TEST(TPixelBufferTest, LoadFromPictureReplacesGeometryAndStoresRowsBottomUp) {
  for (int depth : {24, 32}) {
    const Picture picture = Pattern(5, 3, depth);
    TPixelBuffer dib;
    // The earlier 1x1 geometry must be replaced, not mixed with the picture's.
    dib.SetGeometry(1, 1, 24);
    dib.LoadFromPicture(picture);
    EXPECT_EQ(dib.Width(), 5);
    EXPECT_EQ(dib.Height(), 3);
    EXPECT_EQ(dib.BitsPerPixel(), depth);
    // Stored row 0 is the bottom image row.
    for (int k = 0; k < 3; ++k) {
      // Stored row k is picture row 2 - k; only the 5 x depth / 8 pixel bytes are compared,
      // skipping padding.
      EXPECT_EQ(0, std::memcmp(dib.Rows(k), picture.row(2 - k), static_cast<std::size_t>(5 * depth / 8))) << "row " << k;
    }
    // Painting it back gives the same picture, and the copy is independent of the original.
    Picture back(5, 3, depth);
    dib.PaintAt(back, 0, 0);
    EXPECT_EQ(back, picture);
    // Stored row 0 starts at buffer byte 0 and came from picture row 2, so the unchanged picture
    // byte equals the complement of the flipped buffer byte.
    dib.Pixels()[0] = static_cast<std::uint8_t>(~dib.Pixels()[0]);
    EXPECT_EQ(picture.row(2)[0], static_cast<std::uint8_t>(~dib.Pixels()[0]));
  }
}

TEST(TPixelBufferTest, EightBitBufferPaintsThroughItsColourTable) {
  Picture indexed(3, 2, 8);
  indexed.colorTable() = {Rgb{0, 0, 0}, Rgb{200, 100, 50}, Rgb{1, 2, 3}};
  indexed.row(0)[0] = 1;
  indexed.row(1)[2] = 2;
  TPixelBuffer dib;
  dib.LoadFromPicture(indexed);
  // Entries hold blue, green and red, then a zero byte: Rgb{200, 100, 50} becomes {50, 100, 200,
  // 0}.
  EXPECT_EQ(dib.ColourTable()[1], (TColourEntry{50, 100, 200, 0}));
  for (int depth : {24, 32}) {
    Picture target(3, 2, depth);
    // The same indexed buffer paints into both 24- and 32-bit targets, expanding each index
    // through its table.
    dib.PaintAt(target, 0, 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(target.pixel(x, y), indexed.pixel(x, y)) << x << "," << y << " @" << depth;
  }
}

TEST(TPixelBufferTest, PaintAtPlacesTheImageAndClipsToTheTarget) {
  const Picture picture = Pattern(3, 3, 24);
  TPixelBuffer dib;
  dib.LoadFromPicture(picture);
  struct Offset {
    int x, y;
  };
  // Offsets cover placement inside and partial overlap on each side; (5, 0) and (-3, 0) paint
  // nothing, and (3, 3) paints only the target's last pixel.
  for (Offset at : {Offset{0, 0}, Offset{2, 1}, Offset{-1, -2}, Offset{3, 3}, Offset{5, 0}, Offset{-3, 0}}) {
    Picture target = FlatPicture(4, 4, 32, Rgb{9, 9, 9});
    dib.PaintAt(target, at.x, at.y);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        const int sx = x - at.x;
        const int sy = y - at.y;
        const bool inside = sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
        EXPECT_EQ(target.pixel(x, y), inside ? picture.pixel(sx, sy) : (Rgb{9, 9, 9}))
            << "at " << at.x << "," << at.y << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(TPixelBufferTest, RowOrderFollowsTheSignOfHeight) {
  for (int height : {2, -2}) {
    TPixelBuffer dib;
    dib.SetGeometry(1, height, 24);
    // In a 24-bit pixel, byte 2 is red, matching the colour-entry order.
    dib.Rows(0)[2] = 255;  // stored row 0 red
    Picture target(1, 2, 24);
    dib.PaintAt(target, 0, 0);
    // Bottom-up (positive height): stored row 0 is the bottom image row.
    const int redRow = height > 0 ? 1 : 0;
    EXPECT_EQ(target.pixel(0, redRow), (Rgb{255, 0, 0})) << height;
    EXPECT_EQ(target.pixel(0, 1 - redRow), (Rgb{0, 0, 0})) << height;
  }
}

TEST(TPixelBufferTest, PaintAtRefusesColourOntoAnIndexedPicture) {
  TPixelBuffer dib;
  dib.LoadFromPicture(Pattern(2, 2, 24));
  Picture indexed(2, 2, 8);
  // Colour pixels cannot go into an 8-bit indexed picture; PaintAt throws invalid_argument.
  EXPECT_THROW(dib.PaintAt(indexed, 0, 0), std::invalid_argument);
}

// Source size, destination size, and one depth shared by both buffers.
struct ResampleCase {
  int sourceWidth, sourceHeight, width, height, depth;
};

class UniformResampleTest : public testing::TestWithParam<ResampleCase> {};

TEST_P(UniformResampleTest, UniformColourComesOutExactly) {
  const ResampleCase c = GetParam();
  for (Rgb colour : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{1, 128, 254}, Rgb{200, 17, 99}}) {
    TPixelBuffer source;
    source.LoadFromPicture(FlatPicture(c.sourceWidth, c.sourceHeight, c.depth, colour));
    TPixelBuffer destination;
    destination.SetGeometry(c.width, c.height, static_cast<std::uint8_t>(c.depth));
    source.ResampleInto(destination);
    Picture out(c.width, c.height, c.depth);
    // Pre-filled with 0xEE so that any pixel PaintAt missed would fail the check.
    out.fill(0xEE);
    destination.PaintAt(out, 0, 0);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(out.pixel(x, y), colour) << x << "," << y;
        // The fourth byte of a 32-bit destination is never written: it stays 0.
        if (c.depth == 32) {
          // Checked in the destination buffer itself, since painting into a picture does not show
          // this byte.
          ASSERT_EQ(destination.Rows(y)[4 * x + 3], 0);
        }
      }
    }
  }
}

// Cases cover heavy downscaling, upscaling, equal sizes, a 1x1 source spread out, a 1x1
// destination and a one-row source stretched tall.
INSTANTIATE_TEST_SUITE_P(Sizes, UniformResampleTest,
                         testing::Values(ResampleCase{1920, 1080, 478, 269, 32}, ResampleCase{16, 9, 95, 53, 24},
                                         ResampleCase{7, 5, 7, 5, 24}, ResampleCase{1, 1, 4, 3, 32},
                                         ResampleCase{3, 7, 1, 1, 24}, ResampleCase{640, 480, 428, 321, 24},
                                         ResampleCase{5, 1, 2, 9, 32}),
                         [](const testing::TestParamInfo<ResampleCase>& info) {
                           const ResampleCase& c = info.param;
                           return std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + "to" +
                                  std::to_string(c.width) + "x" + std::to_string(c.height) + "at" + std::to_string(c.depth);
                         });

// Blue bytes of a one-row or one-column picture, image order (top to bottom, left to right).
std::vector<int> BlueLine(const Picture& picture) {
  std::vector<int> line;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) line.push_back(picture.pixel(x, y).b);
  return line;
}

// Blue values are taken in image order; red and green stay 0.
Picture Line(int width, int height, const std::vector<int>& blues) {
  Picture picture(width, height, 24);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, Rgb{0, 0, static_cast<std::uint8_t>(blues[i++])});
  return picture;
}

// Loads the picture, resamples into a buffer of the requested size at the picture's depth, and
// paints the result back into a new picture.
Picture Resampled(const Picture& picture, int width, int height) {
  TPixelBuffer source;
  source.LoadFromPicture(picture);
  TPixelBuffer destination;
  destination.SetGeometry(width, height, static_cast<std::uint8_t>(picture.depth()));
  source.ResampleInto(destination);
  Picture out(width, height, picture.depth());
  destination.PaintAt(out, 0, 0);
  return out;
}

TEST(TPixelBufferResampleTest, SameSizeBlendsEachPixelWithItsPrecedingColumnAndRow) {
  // Worked by hand from the 16.16 steps: xStep = yStep = 2 x 65536 div 3 = 43690.
  // Columns: only the first is exact; (21846 x 0 + 43690 x 90 + 1 x 0) div 65536 = 59, ...
  EXPECT_EQ(BlueLine(Resampled(Line(3, 1, {0, 90, 180}), 3, 1)), (std::vector<int>{0, 59, 119}));
  // Rows go in stored order (bottom-up), and the row weights sum to 65537, so rows round
  // differently from columns: (21846 x 0 + 43691 x 90) div 65536 = 60.
  EXPECT_EQ(BlueLine(Resampled(Line(1, 3, {180, 90, 0}), 1, 3)), (std::vector<int>{120, 60, 0}));
}

TEST(TPixelBufferResampleTest, UpscaleStepsLinearlyFromTheFirstColumn) {
  // xStep = 65536 div 4: samples at 0, 1/4, 1/2, 3/4 of the way from 0 to 200.
  EXPECT_EQ(BlueLine(Resampled(Line(2, 1, {0, 200}), 4, 1)), (std::vector<int>{0, 50, 100, 150}));
}

TEST(TPixelBufferResampleTest, OnePixelWideSourceRepeatsItsColumn) {
  const Picture column = Line(1, 3, {30, 60, 90});
  // A one-column source has no second column to step toward, so every destination column repeats
  // column 0.
  const Picture wide = Resampled(column, 5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(wide.pixel(x, y), wide.pixel(0, y)) << x << "," << y;
  // The bottom row is the first stored row and comes through exactly.
  EXPECT_EQ(wide.pixel(0, 2).b, 90);
}

// The static ResamplePicture reads a picture straight into the destination and must give the same
// bytes as loading it first and then resampling.
TEST(TPixelBufferResampleTest, ResamplingAPictureDirectlyEqualsLoadingItFirst) {
  struct Case {
    int width, height, toWidth, toHeight, depth;
  };
  for (Case c : {Case{64, 48, 30, 17, 32}, Case{7, 5, 7, 5, 24}, Case{1, 9, 4, 4, 24}, Case{33, 1, 95, 3, 32}}) {
    const Picture picture = Pattern(c.width, c.height, c.depth);
    TPixelBuffer loaded;
    loaded.LoadFromPicture(picture);
    TPixelBuffer viaBuffer;
    viaBuffer.SetGeometry(c.toWidth, c.toHeight, static_cast<std::uint8_t>(c.depth));
    loaded.ResampleInto(viaBuffer);
    TPixelBuffer direct;
    direct.SetGeometry(c.toWidth, c.toHeight, static_cast<std::uint8_t>(c.depth));
    TPixelBuffer::ResamplePicture(picture, direct);
    EXPECT_EQ(0, std::memcmp(viaBuffer.Pixels(), direct.Pixels(), viaBuffer.ImageSize()))
        << c.width << "x" << c.height << " -> " << c.toWidth << "x" << c.toHeight;
  }
  TPixelBuffer wrongDepth;
  wrongDepth.SetGeometry(3, 3, 24);
  // A 32-bit picture into a 24-bit buffer throws.
  EXPECT_THROW(TPixelBuffer::ResamplePicture(Pattern(4, 4, 32), wrongDepth), std::invalid_argument);
}

TEST(TPixelBufferResampleTest, RefusesMixedDepthsAndLeavesEmptyBuffersAlone) {
  TPixelBuffer source;
  source.LoadFromPicture(FlatPicture(4, 4, 24, Rgb{1, 2, 3}));
  TPixelBuffer deeper;
  deeper.SetGeometry(2, 2, 32);
  // Depths must match, and 8-bit buffers throw even when both are 8-bit.
  EXPECT_THROW(source.ResampleInto(deeper), std::invalid_argument);
  TPixelBuffer indexed;
  indexed.SetGeometry(4, 4, 8);
  TPixelBuffer indexedOut;
  indexedOut.SetGeometry(2, 2, 8);
  EXPECT_THROW(indexed.ResampleInto(indexedOut), std::invalid_argument);

  TPixelBuffer empty;
  empty.SetGeometry(0, 5, 24);
  // A zero-width buffer on either side makes resampling a no-op rather than an error.
  EXPECT_NO_THROW(source.ResampleInto(empty));
  EXPECT_NO_THROW(empty.ResampleInto(source));
}

TEST(TPixelBufferGradientTest, BlackToWhiteTruncatesToOneBelowTheIndex) {
  TPixelBuffer dib;
  dib.SetGeometry(1, 1, 8);
  const Rgb blackToWhite[] = {{0, 0, 0}, {255, 255, 255}};
  // Black to white across every entry, 0 through 255.
  dib.SetColourGradient(0, 255, blackToWhite);
  for (int k = 0; k < 256; ++k) {
    // Only the two ends are exact; every entry between shows one less than its index, e.g. entry
    // 129 shows 128.
    const int grey = k == 0 ? 0 : k == 255 ? 255 : k - 1;
    EXPECT_EQ(dib.ColourTable()[static_cast<std::size_t>(k)],
              (TColourEntry{static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                            static_cast<std::uint8_t>(grey), 0}))
        << "entry " << k;
  }
}

TEST(TPixelBufferGradientTest, ThreeColoursAndDegenerateRanges) {
  TPixelBuffer dib;
  const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Four entries through three colours: step = 2 x 65536 div 4 = half a colour per entry.
  dib.SetColourGradient(10, 14, colours);
  // The low index takes the first colour: entry 10 is red, since the fields run blue, green, red.
  // Entries between blend halfway, 127 by truncation, and entry 14 is the last colour, blue.
  EXPECT_EQ(dib.ColourTable()[10], (TColourEntry{0, 0, 255, 0}));
  EXPECT_EQ(dib.ColourTable()[11], (TColourEntry{0, 127, 127, 0}));
  EXPECT_EQ(dib.ColourTable()[12], (TColourEntry{0, 255, 0, 0}));
  EXPECT_EQ(dib.ColourTable()[13], (TColourEntry{127, 127, 0, 0}));
  EXPECT_EQ(dib.ColourTable()[14], (TColourEntry{255, 0, 0, 0}));
  // Entries outside the range are left untouched.
  EXPECT_EQ(dib.ColourTable()[9], TColourEntry{});
  // A one-entry range would divide by zero; it takes the first colour instead.
  dib.SetColourGradient(20, 20, colours);
  EXPECT_EQ(dib.ColourTable()[20], (TColourEntry{0, 0, 255, 0}));
  // With no colours, entry 0 still reads as a default entry.
  dib.SetColourGradient(0, 255, std::span<const Rgb>{});
  EXPECT_EQ(dib.ColourTable()[0], TColourEntry{});
}

}  // namespace
