// The effects: exact arithmetic of each filter, the two ways an effect is applied, and the
// fitting of a frame into the display.
#include "effects/effect_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/pixel_buffer.h"
#include "platform/picture.h"
#include "pictures.h"

namespace {

using effects::TPixelBuffer;
using effects::TRect;
using platform::Picture;
using platform::Rgb;
using testsupport::FlatPicture;

// Bytes wrap through the uint8 casts, e.g. x 7, y 0 gives red 37 x 7 = 259, stored as 3.
Picture Pattern(int width, int height, int depth) {
  Picture picture(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.setPixel(x, y, Rgb{static_cast<std::uint8_t>(37 * x + 11 * y), static_cast<std::uint8_t>(5 * x * y + 3),
                                 static_cast<std::uint8_t>(255 - 13 * y)});
  return picture;
}

// Sets the three colour bytes of every pixel of a 24-bit buffer from values given per stored row.
void FillStoredRows(TPixelBuffer& dib, const std::vector<std::vector<int>>& rows) {
  // Width comes from the first row and height from the row count, so rows must be non-empty and of
  // equal length; the positive height makes the buffer bottom-up, and rows are addressed as stored
  // rows. One value goes into all three colour bytes, so each pixel starts grey.
  dib.SetGeometry(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 24);
  for (int k = 0; k < dib.AbsHeight(); ++k)
    for (int x = 0; x < dib.Width(); ++x)
      for (int c = 0; c < 3; ++c) dib.Rows(k)[3 * x + c] = static_cast<std::uint8_t>(rows[k][x]);
}

// The stored rows back, checking that the three colour bytes of each pixel agree.
std::vector<std::vector<int>> StoredRows(const TPixelBuffer& dib) {
  std::vector<std::vector<int>> rows;
  for (int k = 0; k < dib.AbsHeight(); ++k) {
    std::vector<int> row;
    for (int x = 0; x < dib.Width(); ++x) {
      const std::uint8_t* px = dib.Rows(k) + 3 * x;
      // A filter that treated one channel differently would break this agreement and fail here
      // even when the first byte matched.
      EXPECT_TRUE(px[0] == px[1] && px[1] == px[2]) << "pixel " << x << " of stored row " << k;
      row.push_back(px[0]);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(EffectNamesTest, TagsFollowTheListAndUnknownNamesAreNone) {
  // Each name's tag is its index in kEffectNames.
  for (std::size_t i = 0; i < effects::kEffectNames.size(); ++i) {
    EXPECT_EQ(effects::EffectTag(effects::kEffectNames[i]), static_cast<int>(i));
  }
  EXPECT_EQ(effects::kEffectNames[1], "Black/White");
  EXPECT_EQ(effects::kEffectNames[11], "Blue");
  // Matching is exact: a different case, a trailing space, the empty string or a name missing from
  // the list all give tag 0.
  for (std::string_view unknown : {"", "none", "red", "Sepia", "GrayScale ", "Black/white"}) {
    EXPECT_EQ(effects::EffectTag(unknown), 0) << unknown;
  }
}

// Rectangles are left, top, right, bottom; expected is where the picture lands inside frame.
struct FitCase {
  TRect picture;
  TRect frame;
  TRect expected;
};

TEST(FitPictureRectTest, KeepsTheAspectRatioAndRoundsMarginsHalfToEven) {
  // 640x480 into 478x321: the height limits, so the width is 321 x 640 / 480 = 428 and each margin
  // is (478 - 428) / 2 = 25, giving left 25 and right 453. For 1280x720 the height 268.875 leaves
  // margins of 26.06, so top 26 and bottom 295. Margins are equal on both sides and shifted by the
  // frame's own origin.
  const FitCase cases[] = {
      {{0, 0, 640, 480}, {0, 0, 478, 321}, {25, 0, 453, 321}},
      {{0, 0, 1280, 720}, {0, 0, 478, 321}, {0, 26, 478, 295}},
      {{0, 0, 720, 576}, {0, 0, 478, 321}, {38, 0, 440, 321}},
      {{0, 0, 956, 642}, {0, 0, 478, 321}, {0, 0, 478, 321}},  // the display's own proportions
      {{0, 0, 640, 480}, {10, 20, 488, 341}, {35, 20, 463, 341}},
      {{0, 0, 7, 10}, {0, 0, 10, 10}, {2, 0, 8, 10}},  // margin 1.5 rounds to 2
      {{0, 0, 9, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}},  // margin 0.5 rounds to 0
      {{0, 0, 10, 5}, {0, 0, 10, 10}, {0, 2, 10, 8}},   // margin 2.5 rounds to 2
  };
  for (const FitCase& c : cases) {
    const TRect fitted = effects::FitPictureRect(c.picture, c.frame);
    EXPECT_EQ(fitted, c.expected) << c.picture.Width() << "x" << c.picture.Height() << " -> (" << fitted.Left << ", "
                                  << fitted.Top << ", " << fitted.Right << ", " << fitted.Bottom << ")";
  }
}

// Preview draws through DrawFrameWithEffect into a display picture; InPlace rewrites the picture
// itself with ApplyEffectInPlace.
enum class Path { Preview, InPlace };

struct UniformCase {
  std::string effect;
  Path path;
  int depth;
  Rgb in;
  Rgb out;
};

// Label for SCOPED_TRACE, so a failing case names its effect, path, depth and colours.
std::string Describe(const UniformCase& c) {
  auto rgb = [](Rgb v) { return "(" + std::to_string(v.r) + "," + std::to_string(v.g) + "," + std::to_string(v.b) + ")"; };
  return c.effect + (c.path == Path::Preview ? " preview " : " in place ") + std::to_string(c.depth) + "-bit " +
         rgb(c.in) + " -> " + rgb(c.out);
}

// Every effect on a uniform picture, through the path the program uses. Preview frames have
// the display's proportions, so they fill it with no border and every pixel can be checked.
TEST(UniformPictureTest, EachEffectGivesItsExactColour) {
  const Rgb white{255, 255, 255};
  const Rgb black{0, 0, 0};
  const Rgb green{0, 255, 0};
  const Rgb odd{12, 34, 56};
  // "Sepia" and "none" are not in the list, so they get tag 0 and leave the colour alone. Uniform
  // input keeps the neighbourhood filters simple: emboss gives (v + 255 - v) div 2 = 127 for any
  // v, blur averages four equal samples, and sharpen gives (10 v - 4 v) / 6 = v. Invert is 255 - v
  // per channel, and the single-channel effects zero the other two, as (10, 20, 30) -> (10, 0, 0)
  // shows. Grey follows the stated formula, e.g. (100, 50, 200): (2100 + 3550 + 1600) div 100 =
  // 72.
  const std::vector<UniformCase> cases = {
      {"None", Path::Preview, 32, odd, odd},
      {"None", Path::InPlace, 24, odd, odd},
      {"Sepia", Path::Preview, 32, odd, odd},
      {"none", Path::InPlace, 24, odd, odd},
      {"Emboss", Path::Preview, 32, odd, {127, 127, 127}},
      {"Emboss", Path::InPlace, 24, odd, {127, 127, 127}},
      {"Blur", Path::Preview, 32, odd, odd},
      {"Blur", Path::InPlace, 24, odd, odd},
      {"Sharpen", Path::Preview, 32, odd, odd},
      {"Sharpen", Path::InPlace, 24, {250, 1, 128}, {250, 1, 128}},
      {"Invert", Path::Preview, 32, {200, 100, 50}, {55, 155, 205}},
      {"Invert", Path::InPlace, 24, {200, 100, 50}, {55, 155, 205}},
      {"Brighten", Path::Preview, 32, {0, 128, 255}, {1, 192, 255}},
      {"Brighten", Path::InPlace, 24, {0, 128, 255}, {1, 192, 255}},
      {"Brighten", Path::InPlace, 24, {64, 200, 1}, {113, 244, 3}},
      {"Red", Path::Preview, 32, white, {255, 0, 0}},
      {"Red", Path::InPlace, 24, white, {255, 0, 0}},
      {"Red", Path::Preview, 32, green, black},
      {"Red", Path::InPlace, 24, green, black},
      {"Red", Path::InPlace, 24, {10, 20, 30}, {10, 0, 0}},
      {"Green", Path::Preview, 32, white, {0, 255, 0}},
      {"Green", Path::InPlace, 24, white, {0, 255, 0}},
      {"Blue", Path::Preview, 32, white, {0, 0, 255}},
      {"Blue", Path::InPlace, 24, {10, 20, 30}, {0, 0, 30}},
      // Black/White: the GIF encoder's two-colour reduction, no dithering.
      {"Black/White", Path::Preview, 32, {160, 160, 160}, white},
      {"Black/White", Path::Preview, 24, {100, 100, 100}, black},
      {"Black/White", Path::InPlace, 24, green, white},
      {"Black/White", Path::InPlace, 24, {255, 0, 0}, black},
      {"Black/White", Path::InPlace, 32, white, white},
      // Grey, in the preview as in the output: (21 R + 71 G + 8 B) div 100.
      {"GrayScale", Path::Preview, 32, {128, 128, 128}, {128, 128, 128}},
      {"GrayScale", Path::Preview, 32, white, white},
      {"GrayScale", Path::Preview, 32, black, black},
      {"GrayScale", Path::Preview, 32, {255, 0, 0}, {53, 53, 53}},
      {"GrayScale", Path::Preview, 24, {0, 0, 255}, {20, 20, 20}},
      {"GrayScale", Path::InPlace, 24, {255, 0, 0}, {53, 53, 53}},
      {"GrayScale", Path::InPlace, 24, green, {181, 181, 181}},
      {"GrayScale", Path::InPlace, 24, {0, 0, 255}, {20, 20, 20}},
      {"GrayScale", Path::InPlace, 24, white, white},
      {"GrayScale", Path::InPlace, 32, {100, 50, 200}, {72, 72, 72}},
  };
  for (const UniformCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    Picture result;
    if (c.path == Path::Preview) {
      // The target starts at grey 7, so any pixel the draw misses shows up. The 80x60 frame has
      // the 40x30 display's proportions, so it fills the display with no border.
      Picture target = FlatPicture(40, 30, 32, Rgb{7, 7, 7});
      Picture frame = FlatPicture(80, 60, c.depth, c.in);
      effects::DrawFrameWithEffect(target, frame, c.effect);
      // DrawFrameWithEffect resamples the frame argument itself to the fitted size, so the frame
      // comes back at 40x30.
      ASSERT_EQ(frame.width(), 40);
      ASSERT_EQ(frame.height(), 30);
      result = target;
    } else {
      result = FlatPicture(6, 5, c.depth, c.in);
      effects::ApplyEffectInPlace(result, c.effect);
      // Even effects that reduce colours, such as Black/White and GrayScale, leave a picture at
      // the input depth, 24 or 32 bits.
      ASSERT_EQ(result.depth(), c.depth);
    }
    for (int y = 0; y < result.height(); ++y)
      for (int x = 0; x < result.width(); ++x) ASSERT_EQ(result.pixel(x, y), c.out) << "pixel " << x << "," << y;
  }
}

TEST(FilterArithmeticTest, SmallPicturesWorkedByHand) {
  struct Case {
    const char* name;
    // The table's captureless lambdas convert to this plain function pointer.
    void (*run)(TPixelBuffer&);
    std::vector<std::vector<int>> in;
    std::vector<std::vector<int>> out;
  };
  // Blur and sharpen read values already rewritten, so these results fix the visiting order:
  // stored row 0 first, each row left to right.
  const Case cases[] = {
      // Samples are read live: rows and pixels already visited feed their new values forward,
      // e.g. stored row 0, pixel 1 = (50 + 0 + 0 + 0) div 4 = 12 reads pixel 0's new 50.
      {"blur pass at distance 1", [](TPixelBuffer& d) { effects::DiagonalBlur(d, 1); },
       {{0, 0, 0}, {0, 200, 0}, {0, 0, 0}},
       {{50, 12, 53}, {15, 25, 16}, {10, 10, 12}}},
      // (10 x centre - samples) / 6 truncated towards zero: 185 / 6 = 30, 490 / 6 = 81.
      {"sharpen at distance 1", [](TPixelBuffer& d) { effects::DiagonalSharpen(d, 1); },
       {{30, 30, 30}, {30, 60, 30}, {30, 30, 30}},
       {{25, 30, 25}, {30, 81, 30}, {21, 31, 21}}},
      {"sharpen clamps", [](TPixelBuffer& d) { effects::DiagonalSharpen(d, 1); },
       {{0, 0, 0}, {0, 200, 0}, {0, 0, 0}},
       {{0, 0, 0}, {0, 255, 0}, {0, 0, 0}}},
      // (right + 255 - self) div 2, the last column 127.
      {"emboss", [](TPixelBuffer& d) { effects::EmbossRight(d); },
       {{10, 50, 200}, {0, 255, 255}},
       {{147, 202, 127}, {255, 127, 127}}},
      {"emboss one column", [](TPixelBuffer& d) { effects::EmbossRight(d); }, {{3}, {250}}, {{127}, {127}}},
      {"three blur passes keep a flat area", [](TPixelBuffer& d) { effects::DiagonalBlur(d, 3); },
       {{77, 77, 77, 77}, {77, 77, 77, 77}},
       {{77, 77, 77, 77}, {77, 77, 77, 77}}},
      {"levels: red 50 lifts the dark end", [](TPixelBuffer& d) { effects::ChannelLevels(d, 50, 50, 50); },
       {{0, 100, 255}},
       {{50, 130, 255}}},
      {"levels: -100 lowers the bright end", [](TPixelBuffer& d) { effects::ChannelLevels(d, -100, -100, -100); },
       {{0, 100, 255}},
       {{0, 61, 155}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPixelBuffer dib;
    // FillStoredRows resets the geometry from each case's own rows, so every case starts from a
    // fresh buffer.
    FillStoredRows(dib, c.in);
    c.run(dib);
    EXPECT_EQ(StoredRows(dib), c.out);
  }
}

// Plain reference of one diagonal pass, byte by byte in the defined order, to check the
// filters' faster row loops against.
void ReferenceDiagonalPass(TPixelBuffer& dib, int r, bool sharpen) {
  // Samples the four diagonal corners at distance r, each coordinate clamped into the image, and
  // writes every byte before reading the next, so later pixels see earlier results. Only bytes
  // 0..2 of a pixel change, so padding and the fourth byte of 32-bit pixels keep their values.
  const int p = dib.BytesPerPixel();
  for (int y = 0; y < dib.AbsHeight(); ++y)
    for (int x = 0; x < dib.Width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int ya = std::max(y - r, 0), yb = std::min(y + r, dib.AbsHeight() - 1);
        const int xa = std::max(x - r, 0), xb = std::min(x + r, dib.Width() - 1);
        const int sum = dib.Rows(ya)[xa * p + c] + dib.Rows(ya)[xb * p + c] + dib.Rows(yb)[xa * p + c] +
                        dib.Rows(yb)[xb * p + c];
        std::uint8_t& byte = dib.Rows(y)[x * p + c];
        // Sharpen is (10 x self - sum) / 6 written with a negated divisor; C++ division truncates
        // toward zero, and the result is then clamped to 0..255. Blur is the integer mean of the
        // four samples.
        byte = static_cast<std::uint8_t>(sharpen ? std::clamp((sum - 10 * byte) / -6, 0, 255) : sum / 4);
      }
}

TEST(FilterArithmeticTest, BlurAndSharpenMatchAPlainReferenceOnRandomPictures) {
  std::uint32_t seed = 2024;
  // A fixed linear congruential sequence, so every run tests the same bytes; the upper bits are
  // kept, then truncated to a byte.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  struct Size {
    int width, height;
  };
  for (Size size : {Size{1, 1}, Size{2, 7}, Size{5, 5}, Size{13, 9}, Size{40, 3}, Size{9, 17}}) {
    for (int depth : {24, 32}) {
      Picture picture(size.width, size.height, depth);
      // Every byte of the stride is filled, padding and fourth bytes included, so the whole-memory
      // comparison also checks that the filters leave those bytes as loaded.
      for (int y = 0; y < size.height; ++y)
        for (int i = 0; i < picture.stride(); ++i) picture.row(y)[i] = static_cast<std::uint8_t>(next());
      for (int distance = 1; distance <= 4; ++distance) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " at " + std::to_string(depth) +
                     ", distance " + std::to_string(distance));
        TPixelBuffer blurred, blurredReference, sharpened, sharpenedReference;
        // The four buffers start as identical copies of the picture.
        for (TPixelBuffer* dib : {&blurred, &blurredReference, &sharpened, &sharpenedReference}) dib->LoadFromPicture(picture);
        effects::DiagonalBlur(blurred, distance);
        // A blur at distance d must equal d reference passes at distances 1, 2, ..., d in that
        // order, while sharpen at distance d is a single pass at d.
        for (int r = 1; r <= distance; ++r) ReferenceDiagonalPass(blurredReference, r, false);
        effects::DiagonalSharpen(sharpened, distance);
        ReferenceDiagonalPass(sharpenedReference, distance, true);
        // The whole pixel memory is compared, not just the colour bytes.
        const auto bytes = [](const TPixelBuffer& d) { return std::vector<std::uint8_t>(d.Pixels(), d.Pixels() + d.ImageSize()); };
        EXPECT_EQ(bytes(blurred), bytes(blurredReference));
        EXPECT_EQ(bytes(sharpened), bytes(sharpenedReference));
      }
    }
  }
}

TEST(FilterArithmeticTest, RampTables) {
  // Value-initialised, so any entry FillRamp skipped would read 0.
  effects::TRampTable table{};
  // The arguments 0, 255, 0, 255 give the identity; 0, 255, 0, 0 below flattens every entry to 0.
  effects::FillRamp(table, 0, 255, 0, 255);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table[static_cast<std::size_t>(v)], v);
  effects::FillRamp(table, 0, 255, 0, 0);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table[static_cast<std::size_t>(v)], 0);
  // The grey third-table: step ((85 + 1) x 65536) div 255 = 22102.
  effects::FillRamp(table, 0, 255, 0, 85);
  // e.g. v 128: 128 x 22102 = 2829056, div 65536 = 43; the top entry lands exactly on 85 because
  // 255 x 22102 div 65536 = 85.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table[static_cast<std::size_t>(v)], (v * 22102) / 65536) << v;
  EXPECT_EQ(table[255], 85);
}

// MakeGrayInto writes an 8-bit buffer of colour-table indexes, and the preview shows each index
// through that table. The test therefore checks the written indexes and, for two of them, the
// colour displayed: index 129 shows 128.
TEST(FilterArithmeticTest, PreviewGreyIndexesAndTheirShownGreys) {
  Picture picture(4, 1, 32);
  picture.setPixel(0, 0, Rgb{128, 128, 128});
  picture.setPixel(1, 0, Rgb{255, 255, 255});
  picture.setPixel(2, 0, Rgb{0, 0, 0});
  picture.setPixel(3, 0, Rgb{255, 0, 0});
  TPixelBuffer colour;
  colour.LoadFromPicture(picture);
  TPixelBuffer grey;
  effects::MakeGrayInto(colour, grey);
  ASSERT_EQ(grey.BitsPerPixel(), 8);
  ASSERT_EQ(grey.Width(), 4);
  const std::uint8_t* indexes = grey.Rows(0);
  EXPECT_EQ(indexes[0], 129);
  EXPECT_EQ(grey.ColourTable()[129].Red, 128);
  EXPECT_EQ(indexes[1], 255);
  EXPECT_EQ(grey.ColourTable()[255].Red, 255);
  EXPECT_EQ(indexes[2], 0);
  EXPECT_EQ(indexes[3], 85);
}

// The filters touch colour bytes only: row padding and the fourth byte of 32-bit pixels
// stay as they were; InvertBytes alone inverts every byte of the pixel memory.
TEST(FilterArithmeticTest, PaddingAndFourthBytesAreLeftAlone) {
  struct Filter {
    const char* name;
    void (*run)(TPixelBuffer&);
    bool invertsEverything;
  };
  // Only Invert works on whole bytes of pixel memory, so it alone changes the marked bytes.
  const Filter filters[] = {
      {"emboss", [](TPixelBuffer& d) { effects::EmbossRight(d); }, false},
      {"blur", [](TPixelBuffer& d) { effects::DiagonalBlur(d, 3); }, false},
      {"sharpen", [](TPixelBuffer& d) { effects::DiagonalSharpen(d, 1); }, false},
      {"noise", [](TPixelBuffer& d) { effects::AddNoise(d, 50, false); }, false},
      {"levels", [](TPixelBuffer& d) { effects::ChannelLevels(d, -255, 0, 40); }, false},
      {"invert", [](TPixelBuffer& d) { effects::InvertBytes(d); }, true},
  };
  for (int depth : {24, 32}) {
    for (const Filter& filter : filters) {
      SCOPED_TRACE(std::string(filter.name) + " at " + std::to_string(depth));
      TPixelBuffer dib;
      dib.LoadFromPicture(Pattern(5, 4, depth));
      // p is bytes per pixel, 3 or 4.
      const int p = depth / 8;
      // Mark every byte that is not a colour byte.
      std::vector<std::size_t> marked;
      for (int k = 0; k < dib.AbsHeight(); ++k) {
        for (int i = 0; i < dib.Stride(); ++i) {
          // A colour byte lies inside the row's pixel bytes and is one of the first three bytes of
          // its pixel. Pattern(5, 4, 24) has 15 pixel bytes in a 16-byte stride, so one padding
          // byte per row is marked; at 32 bits the stride is exactly 20, so only the fourth byte
          // of each pixel is marked.
          const bool colourByte = i < dib.Width() * p && i % p < 3;
          if (colourByte) continue;
          dib.Rows(k)[i] = 0xAB;
          marked.push_back(static_cast<std::size_t>(k * dib.Stride() + i));
        }
      }
      ASSERT_FALSE(marked.empty());
      filter.run(dib);
      // 0xAB inverted is 0xFF - 0xAB = 0x54.
      for (std::size_t i : marked) ASSERT_EQ(dib.Pixels()[i], filter.invertsEverything ? 0x54 : 0xAB) << "byte " << i;
    }
  }
}

TEST(InvertTest, TwiceRestoresThePicture) {
  for (int depth : {24, 32}) {
    const Picture original = Pattern(7, 5, depth);
    Picture working = original;
    effects::ApplyEffectInPlace(working, "Invert");
    // One inversion must change the picture and turn each channel v into 255 - v; a second must
    // restore it exactly, both through the picture path here and through the raw buffer below.
    EXPECT_NE(working, original);
    EXPECT_EQ(working.pixel(3, 2).r, 255 - original.pixel(3, 2).r);
    effects::ApplyEffectInPlace(working, "Invert");
    EXPECT_EQ(working, original);

    TPixelBuffer dib;
    dib.LoadFromPicture(original);
    const std::vector<std::uint8_t> before(dib.Pixels(), dib.Pixels() + dib.ImageSize());
    effects::InvertBytes(dib);
    effects::InvertBytes(dib);
    EXPECT_EQ(std::vector<std::uint8_t>(dib.Pixels(), dib.Pixels() + dib.ImageSize()), before);
  }
}

// A noisy byte came from the original by an offset in -25..24, clamped to 0..255.
bool ReachableByNoise(int before, int after) {
  // Clamping hides the offset at the ends: 0 can come from any value up to 25, and 255 from any
  // value from 231 up.
  if (after == 0) return before - 25 <= 0;
  if (after == 255) return before + 24 >= 255;
  return after - before >= -25 && after - before <= 24;
}

TEST(NoiseTest, StaysInRangeAndKeepsGreysGrey) {
  // The shades include both ends and values within the noise range of them, so clamped and
  // unclamped results both occur.
  const int greys[] = {0, 5, 24, 60, 128, 230, 250, 255};
  for (int depth : {24, 32}) {
    for (Path path : {Path::InPlace, Path::Preview}) {
      SCOPED_TRACE(std::to_string(depth) + (path == Path::Preview ? " preview" : " in place"));
      Picture original(48, 30, depth);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 48; ++x) {
          // Shades cycle along diagonals, so each row and column holds several shades.
          const auto g = static_cast<std::uint8_t>(greys[(x + y) % 8]);
          original.setPixel(x, y, Rgb{g, g, g});
        }
      Picture result;
      if (path == Path::InPlace) {
        result = original;
        effects::ApplyEffectInPlace(result, "Noise");
      } else {
        // A frame of the display's size is still resampled, so compare with the same frame
        // drawn without noise.
        Picture reference(48, 30, 32);
        Picture plain = original;
        effects::DrawFrameWithEffect(reference, plain, "None");
        Picture target(48, 30, 32);
        Picture noisy = original;
        effects::DrawFrameWithEffect(target, noisy, "Noise");
        // From here on, original holds the resampled noise-free frame, the values the noisy one is
        // measured against.
        original = reference;
        result = target;
      }
      int changed = 0;
      int raised = 0;
      for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
          const Rgb before = original.pixel(x, y);
          const Rgb after = result.pixel(x, y);
          // The Noise effect adds one offset to all three channels of a pixel, so greys stay grey
          // and only the red byte needs a range check.
          ASSERT_TRUE(after.r == after.g && after.g == after.b) << "pixel " << x << "," << y << " is no longer grey";
          ASSERT_TRUE(ReachableByNoise(before.r, after.r)) << "pixel " << x << "," << y << ": " << int(before.r) << " -> "
                                                           << int(after.r);
          changed += after.r != before.r;
          raised += after.r > before.r;
        }
      }
      // 1440 pixels, each left alone with chance 1/50 (or clamped at the ends): both
      // directions must show up.
      EXPECT_GT(changed, 700);
      EXPECT_GT(raised, 200);
      EXPECT_LT(raised, changed - 200);
    }
  }
}

TEST(NoiseTest, PerChannelOffsetsAndAmplitudesWithoutNoise) {
  TPixelBuffer dib;
  dib.LoadFromPicture(FlatPicture(40, 20, 24, Rgb{128, 128, 128}));
  // With its flag false, AddNoise draws a separate offset per channel: every byte of the 128 grey
  // stays in 103..152, that is 128 - 25 to 128 + 24 at amplitude 50, and most of the 800 pixels
  // stop being grey.
  effects::AddNoise(dib, 50, false);
  int coloured = 0;
  for (int k = 0; k < dib.AbsHeight(); ++k)
    for (int x = 0; x < dib.Width(); ++x) {
      const std::uint8_t* px = dib.Rows(k) + 3 * x;
      for (int c = 0; c < 3; ++c) ASSERT_TRUE(px[c] >= 103 && px[c] <= 152) << int(px[c]);
      coloured += !(px[0] == px[1] && px[1] == px[2]);
    }
  EXPECT_GT(coloured, 700);

  // Amplitude is taken modulo 256; 0 and 1 leave nothing to draw but offset 0.
  for (int amplitude : {0, 1, 256, 257}) {
    const Picture original = Pattern(9, 4, 32);
    TPixelBuffer quiet;
    quiet.LoadFromPicture(original);
    // The flag is set for 0 and 256 and clear for 1 and 257, so both modes are checked where there
    // is nothing to add.
    effects::AddNoise(quiet, amplitude, amplitude % 2 == 0);
    Picture back(9, 4, 32);
    quiet.PaintAt(back, 0, 0);
    EXPECT_EQ(back, original) << "amplitude " << amplitude;
  }
}

// Without dithering every pixel becomes black or white on its own, and the picture keeps
// its size and depth.
TEST(BlackWhiteTest, EveryPixelBecomesBlackOrWhiteByItsOwnBrightness) {
  for (int depth : {24, 32}) {
    Picture working(16, 8, depth);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) working.setPixel(x, y, x < 8 ? Rgb{40, 40, 40} : Rgb{220, 220, 220});
    // A lone bright pixel in the dark half must turn white by itself while its dark neighbours
    // stay black.
    working.setPixel(3, 3, Rgb{250, 250, 250});
    effects::ApplyEffectInPlace(working, "Black/White");
    ASSERT_EQ(working.depth(), depth);
    ASSERT_EQ(working.width(), 16);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool white = x >= 8 || (x == 3 && y == 3);
        EXPECT_EQ(working.pixel(x, y), white ? (Rgb{255, 255, 255}) : (Rgb{0, 0, 0})) << x << "," << y;
      }
  }
}

TEST(DrawFrameTest, EmptyFrameDrawsNothing) {
  for (auto [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{0, 0}}) {
    Picture target = FlatPicture(20, 10, 32, Rgb{77, 77, 77});
    const Picture before = target;
    Picture frame(width, height, 32);
    // A frame with no pixels returns before any drawing: the target keeps its grey 77, and the
    // frame is not resized.
    effects::DrawFrameWithEffect(target, frame, "Invert");
    EXPECT_EQ(target, before) << width << "x" << height;
    EXPECT_EQ(frame.width(), width);
  }
}

TEST(DrawFrameTest, NoneStillFitsResamplesAndDrawsBlackBorders) {
  for (int depth : {24, 32}) {
    Picture target = FlatPicture(478, 321, 32, Rgb{255, 255, 255});
    Picture frame = FlatPicture(640, 480, depth, Rgb{50, 100, 150});
    effects::DrawFrameWithEffect(target, frame, "None");
    // As in the fitting cases, 640x480 in a 478x321 display becomes 428x321 at left 25, and the
    // resampled frame keeps its own depth.
    EXPECT_EQ(frame.width(), 428);
    EXPECT_EQ(frame.height(), 321);
    EXPECT_EQ(frame.depth(), depth);
    // Every eighth row is checked across its full width; columns outside 25..452 must be black,
    // not left white.
    for (int y = 0; y < 321; y += 8) {
      for (int x = 0; x < 478; ++x) {
        const bool inside = x >= 25 && x < 453;
        ASSERT_EQ(target.pixel(x, y), inside ? (Rgb{50, 100, 150}) : (Rgb{0, 0, 0})) << x << "," << y;
      }
    }
  }
}

TEST(DrawFrameTest, FrameKeepsItsOrientation) {
  // Top half red, bottom half blue: the display must show red on top.
  Picture frame(64, 64, 32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) frame.setPixel(x, y, y < 32 ? Rgb{255, 0, 0} : Rgb{0, 0, 255});
  Picture target(32, 32, 24);
  effects::DrawFrameWithEffect(target, frame, "None");
  EXPECT_EQ(target.pixel(10, 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(target.pixel(10, 29), (Rgb{0, 0, 255}));
}

TEST(DrawFrameTest, IndexedFrameIsShownInColour) {
  Picture frame(8, 8, 8);
  frame.colorTable() = {Rgb{0, 0, 0}, Rgb{10, 200, 30}};
  // Every index is 1, so the whole display must show that table entry as colour.
  frame.fill(1);
  Picture target(4, 4, 32);
  effects::DrawFrameWithEffect(target, frame, "None");
  EXPECT_EQ(target.pixel(2, 2), (Rgb{10, 200, 30}));
}

// A frame far narrower or flatter than the display fits into less than a pixel; resampling to
// that empty size used to divide by zero. The display is cleared and nothing else is drawn.
TEST(DrawFrameTest, SliverFrameThinnerThanAPixelLeavesTheDisplayBlack) {
  for (auto [width, height] : {std::pair{1, 1000}, std::pair{2000, 1}}) {
    // An even-sized display: the fitted side (0.32 or 0.24 pixels) rounds to 0.
    Picture target = FlatPicture(478, 320, 32, Rgb{9, 9, 9});
    Picture frame = FlatPicture(width, height, 32, Rgb{200, 200, 200});
    EXPECT_NO_THROW(effects::DrawFrameWithEffect(target, frame, "Blur"));
    // Every pixel must match a freshly made picture of the display's size, so none of the grey 9
    // survives.
    EXPECT_EQ(target, Picture(478, 320, 32)) << width << "x" << height;
  }
}

TEST(ApplyEffectInPlaceTest, RefusesIndexedPicturesAndIgnoresEmptyOnes) {
  Picture indexed(4, 4, 8);
  // An 8-bit picture throws invalid_argument instead of being filtered, while a zero-width picture
  // is simply left alone.
  EXPECT_THROW(effects::ApplyEffectInPlace(indexed, "Blur"), std::invalid_argument);
  Picture empty(0, 3, 24);
  EXPECT_NO_THROW(effects::ApplyEffectInPlace(empty, "Sharpen"));
}

TEST(ApplyEffectInPlaceTest, BufferFiltersKeepOrientationAndSize) {
  // Emboss compares each pixel with its right neighbour, so a left/right mirror or an upside
  // down copy back would show.
  Picture working(3, 2, 24);
  working.setPixel(0, 0, Rgb{10, 10, 10});
  working.setPixel(1, 0, Rgb{50, 50, 50});
  working.setPixel(2, 0, Rgb{200, 200, 200});
  working.setPixel(0, 1, Rgb{0, 0, 0});
  working.setPixel(1, 1, Rgb{255, 255, 255});
  working.setPixel(2, 1, Rgb{255, 255, 255});
  effects::ApplyEffectInPlace(working, "Emboss");
  // These match the stored-row emboss case because emboss works within a row: (50 + 255 - 10) div
  // 2 = 147 and the last column is 127. A mirrored copy would put 127 on the left.
  const int expected[2][3] = {{147, 202, 127}, {255, 127, 127}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(working.pixel(x, y).g, expected[y][x]) << x << "," << y;
}

}  // namespace
