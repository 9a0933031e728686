/*
 * Checks the still-picture writer by writing pictures into a fresh temporary folder and reading
 * the files back, through raw header bytes, libexif, the identify tool or Magick++. Small helpers
 * build the test pictures: a gradient of many colours, a flat colour, and a black and white pair
 * of halves. Other helpers parse just enough of the BMP, TIFF, ICO and PNG layouts to reach the
 * fields under test. Each test sets a few StillImageOptions fields, writes, and compares bit
 * depth, compression codes, palette sizes, icon transparency, EXIF texts or JPEG quality. Separate
 * tests cover extension lookup, EXIF segment insertion and failed writes that must leave existing
 * files untouched.
 */
#include "output/still_writer.h"

#include <Magick++.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "clips.h"
#include "gif_reader.h"
#include "output/generation.h"
#include "pictures.h"

namespace output {
namespace {

// A colourful picture with far more than 256 colours.
platform::Picture Gradient(int width = 64, int height = 48) {
  platform::Picture p(width, height, 24);
  // Red rises 4 per column and green 5 per row, both wrapping at 256 through the uint8_t cast;
  // blue is x * y mod 256. At the default 64 x 48 this gives well over 256 colours, so any palette
  // format has to reduce them.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.setPixel(x, y, {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                        static_cast<std::uint8_t>((x * y) % 256)});
  return p;
}

platform::Picture Flat(platform::Rgb colour, int width = 64, int height = 48) {
  return testsupport::FlatPicture(width, height, 24, colour);
}

// Little-endian reads; at() throws std::out_of_range on a short buffer instead of reading past its
// end.
std::uint32_t Le16(const std::vector<unsigned char>& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// The tags of a TIFF file's first directory (numbers only; enough for the tags checked here).
std::map<int, std::uint32_t> TiffTags(const std::vector<unsigned char>& b) {
  std::map<int, std::uint32_t> tags;
  // A TIFF starts with "II" for little-endian or "MM" for big-endian, so the first byte alone
  // selects the byte order.
  const bool little = b.at(0) == 'I';
  auto r16 = [&](std::size_t at) -> std::uint32_t { return little ? Le16(b, at) : (b.at(at) << 8) | b.at(at + 1); };
  auto r32 = [&](std::size_t at) -> std::uint32_t { return little ? Le32(b, at) : (r16(at) << 16) | r16(at + 2); };
  // Bytes 4 to 7 hold the offset of the first image directory. Its two-byte entry count is
  // followed by 12-byte entries: tag, type, count, then a value or an offset.
  const std::size_t ifd = r32(4);
  const std::uint32_t count = r16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = ifd + 2 + i * 12;
    const std::uint32_t type = r16(e + 2);
    const std::uint32_t n = r32(e + 4);
    std::uint32_t value = 0;
    // A SHORT value sits in the entry itself when the count is at most 2; otherwise the field is
    // an offset. RGB BitsPerSample has count 3 (8, 8, 8), so its first 8 is read from the offset.
    // Types other than SHORT and LONG are recorded as 0.
    if (type == 3) value = n <= 2 ? r16(e + 8) : r16(r32(e + 8));  // SHORT (the first when several)
    else if (type == 4) value = r32(e + 8);
    tags[static_cast<int>(r16(e))] = value;
  }
  return tags;
}

class StillWriterTest : public ::testing::Test {
 protected:
  // Each test gets its own folder, so the file counts and names of one test never meet those of
  // another.
  std::string dir_ = testsupport::MakeTempDir("still");
  std::vector<unsigned char> Write(const platform::Picture& picture, OutputFormat format, const StillImageOptions& options,
                                   const std::string& name) {
    const std::string path = dir_ + "/" + name;
    WriteStillPicture(picture, path, format, options);
    return testsupport::ReadFileBytes(path);
  }
};

// Looks only in IFD0. Returns "(missing)" when the tag is absent, and otherwise the libexif text
// form cut to the 256-byte buffer.
std::string ExifText(ExifData* data, ExifTag tag) {
  ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], tag);
  if (entry == nullptr) return "(missing)";
  char buffer[256];
  exif_entry_get_value(entry, buffer, sizeof buffer);
  return buffer;
}

TEST_F(StillWriterTest, JpegCarriesTheExifTextsAndTheQuality) {
  // The two ends of the quality range; each must be stored and read back unchanged.
  for (int quality : {1, 100}) {
    StillImageOptions options;
    options.JpegQuality = quality;
    const std::string path = dir_ + "/q" + std::to_string(quality) + ".jpg";
    WriteStillPicture(Gradient(), path, OutputFormat::Jpeg, options);
    ExifData* exif = exif_data_new_from_file(path.c_str());
    ASSERT_NE(exif, nullptr);
    // Make, Model and Software must each hold the writer's fixed texts, at either quality.
    EXPECT_EQ(ExifText(exif, EXIF_TAG_MAKE), "Pip");
    EXPECT_EQ(ExifText(exif, EXIF_TAG_MODEL), "Ferrowen Digital Studio");
    EXPECT_EQ(ExifText(exif, EXIF_TAG_SOFTWARE), "Mottlecast");
    exif_data_unref(exif);
    // Only the first field of the identify output, the estimated quality, is compared: the text up
    // to the first space.
    const auto identify = testsupport::Run({"/usr/bin/identify", "-format", "%Q %z %[channels]", path});
    ASSERT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out.substr(0, identify.out.find(' ')), std::to_string(quality));
  }
}

TEST_F(StillWriterTest, BmpBitCountPerColourOption) {
  // Both black-and-white choices must give 1 bit per pixel; the dithering differs only in the
  // pixels.
  const std::pair<BmpColors, int> cases[] = {{BmpColors::BlackWhite, 1},
                                             {BmpColors::BlackWhiteDithering, 1},
                                             {BmpColors::Colors16, 4},
                                             {BmpColors::Colors256, 8},
                                             {BmpColors::TrueColor24, 24}};
  for (const auto& [colours, bits] : cases) {
    StillImageOptions options;
    options.Bmp = colours;
    const auto bytes = Write(Gradient(), OutputFormat::Bmp, options, "b" + std::to_string(static_cast<int>(colours)) + ".bmp");
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    // BITMAPINFOHEADER fields: the width at offset 18, the height at 22, the bit count at 28 and
    // the compression at 30.
    EXPECT_EQ(Le32(bytes, 18), 64u);
    EXPECT_EQ(Le32(bytes, 22), 48u);
    EXPECT_EQ(Le16(bytes, 28), static_cast<std::uint32_t>(bits)) << static_cast<int>(colours);
    // Every choice is a plain bitmap: no run-length compression, rows of whole 32-bit words.
    EXPECT_EQ(Le32(bytes, 30), 0u) << static_cast<int>(colours) << ": BI_RGB";
    // Rows are padded to whole 4-byte words: 1 bit gives (64 + 31) / 32 * 4 = 8 bytes and 24 bits
    // give (1536 + 31) / 32 * 4 = 192.
    const std::uint32_t stride = (64u * static_cast<std::uint32_t>(bits) + 31u) / 32u * 4u;
    // The file must end exactly after the pixel rows that start at the offset in bytes 10 to 13,
    // with no compression and no trailing data.
    EXPECT_EQ(bytes.size(), Le32(bytes, 10) + stride * 48u) << static_cast<int>(colours);
  }
}

// Counts the white pixels of a 1-bit BMP (palette entry 1 assumed white when the table says so).
int WhitePixels(const std::vector<unsigned char>& bmp) {
  const std::uint32_t offset = Le32(bmp, 10);
  const int width = static_cast<int>(Le32(bmp, 18));
  const int height = static_cast<int>(Le32(bmp, 22));
  // The palette follows the info header, whose own size is stored at offset 14.
  const std::size_t table = 14 + Le32(bmp, 14);
  // Palette entries are blue, green, red, reserved; a bit selects entry 0 or 1.
  const bool zeroIsWhite = bmp.at(table) == 255;
  const bool oneIsWhite = bmp.at(table + 4) == 255;
  // The same 4-byte row padding as above: a 64-pixel row takes 8 bytes.
  const int stride = ((width + 31) / 32) * 4;
  int white = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The most significant bit comes first, so x = 0 is bit 7 of the row's first byte. Row order
      // does not matter for a count.
      const bool bit = (bmp.at(offset + y * stride + x / 8) >> (7 - x % 8)) & 1;
      white += (bit ? oneIsWhite : zeroIsWhite) ? 1 : 0;
    }
  return white;
}

TEST_F(StillWriterTest, BlackWhiteBmpThresholdsPlainAndDithersWithStucki) {
  StillImageOptions plain;
  plain.Bmp = BmpColors::BlackWhite;
  StillImageOptions dithered;
  dithered.Bmp = BmpColors::BlackWhiteDithering;
  // A dark grey is nearer black: a plain threshold makes it all black, Stucki dithering
  // scatters white dots in about the grey's share.
  const platform::Picture grey = Flat({80, 80, 80});
  // Grey 80 lies below the midpoint, so a plain threshold must leave no white pixel.
  EXPECT_EQ(WhitePixels(Write(grey, OutputFormat::Bmp, plain, "plain.bmp")), 0);
  const int white = WhitePixels(Write(grey, OutputFormat::Bmp, dithered, "dithered.bmp"));
  // The white share must be within 0.06 of 80 / 255 ≈ 0.314, which is about 964 of the 3072
  // pixels.
  EXPECT_NEAR(white / (64.0 * 48.0), 80.0 / 255.0, 0.06);
  // Grey 200 lies above the midpoint, so every one of the 64 * 48 = 3072 pixels must be white.
  EXPECT_EQ(WhitePixels(Write(Flat({200, 200, 200}), OutputFormat::Bmp, plain, "light.bmp")), 64 * 48);
}

TEST_F(StillWriterTest, TargaTypeDepthAndCompression) {
  struct Case {
    LayeredColors colours;
    bool rle;
    int type;
    int depth;
  };
  // TGA image types: 2 is true colour, 10 is run-length true colour, 1 is colour-mapped, 9 is
  // run-length colour-mapped and 3 is grey. Monochrome is stored as 8-bit grey.
  const Case cases[] = {{LayeredColors::TrueColor24, false, 2, 24}, {LayeredColors::TrueColor24, true, 10, 24},
                        {LayeredColors::Colors256, false, 1, 8},    {LayeredColors::Colors256, true, 9, 8},
                        {LayeredColors::Monochrome, false, 3, 8}};
  int n = 0;
  for (const Case& c : cases) {
    StillImageOptions options;
    options.Tga = c.colours;
    options.TgaCompression = c.rle;
    const auto bytes = Write(Gradient(), OutputFormat::Tga, options, "t" + std::to_string(n++) + ".tga");
    ASSERT_GT(bytes.size(), 18u);
    // The image type is at byte 2 and the pixel depth at byte 16; n has already been incremented,
    // so failures are labelled from 1.
    EXPECT_EQ(bytes[2], c.type) << n;
    EXPECT_EQ(bytes[16], c.depth) << n;
    // The width is read from the little-endian field at offset 12.
    EXPECT_EQ(Le16(bytes, 12), 64u);
  }
}

TEST_F(StillWriterTest, TiffDepthAndCompressionCodes) {
  struct Case {
    LayeredColors colours;
    TifCompression compression;
    std::uint32_t code;
    std::uint32_t bits;
    std::uint32_t samples;
  };
  // Compression codes (tag 259): 1 is none, 5 is LZW, 7 is JPEG, and 32946 is the code paired with
  // the Zip option here.
  const Case cases[] = {{LayeredColors::TrueColor24, TifCompression::Uncompressed, 1, 8, 3},
                        {LayeredColors::TrueColor24, TifCompression::Lzw, 5, 8, 3},
                        {LayeredColors::TrueColor24, TifCompression::Jpeg, 7, 8, 3},
                        {LayeredColors::TrueColor24, TifCompression::Zip, 32946, 8, 3},
                        {LayeredColors::Colors256, TifCompression::Lzw, 5, 8, 1},
                        {LayeredColors::Monochrome, TifCompression::Uncompressed, 1, 1, 1}};
  int n = 0;
  for (const Case& c : cases) {
    StillImageOptions options;
    options.Tif = c.colours;
    options.TifCompressionKind = c.compression;
    // A quality of 5 would show in the JPEG tables if the option reached TIFF's JPEG compression.
    options.JpegQuality = 5;  // must not leak into TIFF's JPEG compression
    const std::string name = "f" + std::to_string(n++) + ".tif";
    const auto tags = TiffTags(Write(Gradient(), OutputFormat::Tif, options, name));
    EXPECT_EQ(tags.at(259), c.code) << name;
    EXPECT_EQ(tags.at(258), c.bits) << name;
    // When SamplesPerPixel (tag 277) is absent, TIFF readers take it as 1, so that default is
    // used.
    EXPECT_EQ(tags.count(277) ? tags.at(277) : 1u, c.samples) << name;
    if (c.colours == LayeredColors::Colors256) {
      EXPECT_EQ(tags.at(262), 3u) << name;  // palette
    }
    // Every variant reads back as a 64 x 48 picture.
    const auto identify = testsupport::Run({"/usr/bin/identify", "-format", "%w %h", dir_ + "/" + name});
    // The format string has no newline, so the output must be exactly "64 48".
    EXPECT_EQ(identify.out, "64 48") << name << identify.err;
  }
}

// Sum of the luminance quantisation table a JPEG-compressed TIFF stores in its JPEGTables tag.
int LuminanceTableSum(const std::vector<unsigned char>& tiff) {
  const bool little = tiff.at(0) == 'I';
  auto r16 = [&](std::size_t at) -> std::uint32_t { return little ? Le16(tiff, at) : (tiff.at(at) << 8) | tiff.at(at + 1); };
  auto r32 = [&](std::size_t at) -> std::uint32_t { return little ? Le32(tiff, at) : (r16(at) << 16) | r16(at + 2); };
  const std::size_t ifd = r32(4);
  for (std::uint32_t i = 0; i < r16(ifd); ++i) {
    const std::size_t e = ifd + 2 + i * 12;
    // Tag 347 is JPEGTables. Its count is a byte length and its value field is the offset of the
    // tables.
    if (r16(e) != 347) continue;
    const std::size_t start = r32(e + 8);
    const std::size_t end = start + r32(e + 4);
    // Scans for a DQT marker (FF DB). The bound k + 69 <= end keeps the marker, the length, the id
    // byte and 64 entries inside the tag's bytes.
    for (std::size_t k = start; k + 69 <= end; ++k) {
      if (tiff[k] != 0xFF || tiff[k + 1] != 0xDB) continue;
      int sum = 0;
      // The first table found is taken as 8-bit table 0. The function returns -1 when there is no
      // tag or no marker.
      for (int j = 0; j < 64; ++j) sum += tiff[k + 5 + j];  // 8-bit table 0 follows length and id
      return sum;
    }
  }
  return -1;
}

// The same sum for the standard libjpeg luminance table scaled to `quality`.
int ExpectedLuminanceSum(int quality) {
  // The order of the entries does not matter, since only their sum is compared.
  static const int kBase[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  // Quality 90 gives a scale of 20; quality 1 gives 5000; quality 100 gives 0, which clamps every
  // entry to 1 for a sum of 64.
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  int sum = 0;
  // Each entry is scaled with rounding and kept within 1..255. At quality 90 the first entry, 16,
  // becomes (320 + 50) / 100 = 3.
  for (int v : kBase) sum += std::clamp((v * scale + 50) / 100, 1, 255);
  return sum;
}

TEST_F(StillWriterTest, TiffJpegCompressionAlwaysUsesQualityNinety) {
  // Without a difference between 90 and a nearby quality, the check below could not single out 90.
  ASSERT_NE(ExpectedLuminanceSum(90), ExpectedLuminanceSum(92));
  StillImageOptions options;
  options.TifCompressionKind = TifCompression::Jpeg;
  // Both ends of the JPEG quality range must still give the tables of quality 90.
  for (int quality : {1, 100}) {
    options.JpegQuality = quality;
    const auto bytes = Write(Gradient(), OutputFormat::Tif, options, "jq" + std::to_string(quality) + ".tif");
    EXPECT_EQ(LuminanceTableSum(bytes), ExpectedLuminanceSum(90)) << quality;
  }
}

TEST_F(StillWriterTest, PcxAndPngAreEightBitPalettePictures) {
  const auto pcx = Write(Gradient(), OutputFormat::Pcx, {}, "p.pcx");
  ASSERT_GT(pcx.size(), 128u);
  // PCX header: byte 0 is 0x0A, byte 3 is bits per pixel and byte 65 is the plane count; {} means
  // default options.
  EXPECT_EQ(pcx[0], 0x0A);
  EXPECT_EQ(pcx[3], 8);   // bits per pixel per plane
  EXPECT_EQ(pcx[65], 1);  // planes
  const auto png = Write(Gradient(), OutputFormat::Png, {}, "p.png");
  ASSERT_GT(png.size(), 26u);
  // After the 8-byte signature and the IHDR length and type, the IHDR data starts at 16, so the
  // bit depth is byte 24 and the colour type byte 25.
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 3);  // colour type: palette
}

TEST_F(StillWriterTest, StillGifHasOneImageAndA256ColourPalette) {
  const std::string path = dir_ + "/s.gif";
  WriteStillPicture(Gradient(), path, OutputFormat::StillGif, {});
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(path);
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 1u);
  // A frame's local colour map takes precedence; without one, the global map counts.
  const std::size_t colours = gif.frames[0].localColorMap.empty() ? gif.globalColorMap.size() : gif.frames[0].localColorMap.size();
  EXPECT_EQ(colours, 256u);
  EXPECT_EQ(gif.screenWidth, 64);
}

// Bit count and size of the one image in an icon file, read from its bitmap header.
struct IconFacts {
  int count = 0;
  int width = 0;
  int height = 0;
  int bits = 0;
};
IconFacts ReadIcon(const std::vector<unsigned char>& b) {
  IconFacts facts;
  facts.count = static_cast<int>(Le16(b, 4));
  // The first directory entry starts at byte 6. Its one-byte width and height use 0 to mean 256.
  facts.width = b.at(6) == 0 ? 256 : b.at(6);
  facts.height = b.at(7) == 0 ? 256 : b.at(7);
  // Bytes 18 to 21 give the image's offset. The bit count is read 14 bytes into the
  // BITMAPINFOHEADER there, which assumes a bitmap image rather than an embedded PNG.
  const std::uint32_t offset = Le32(b, 6 + 12);
  facts.bits = static_cast<int>(Le16(b, offset + 14));
  return facts;
}

TEST_F(StillWriterTest, IconSizeAndColourCount) {
  // True colour must give 32 bits, not 24.
  const std::pair<IcoColors, int> colours[] = {{IcoColors::Colors16, 4}, {IcoColors::Colors256, 8}, {IcoColors::TrueColor, 32}};
  // The 64 x 48 gradient must become a square icon of each size.
  for (int size : {16, 32, 64}) {
    for (const auto& [kind, bits] : colours) {
      StillImageOptions options;
      options.IcoSize = size;
      options.Ico = kind;
      const std::string name = "i" + std::to_string(size) + "_" + std::to_string(bits) + ".ico";
      const IconFacts facts = ReadIcon(Write(Gradient(), OutputFormat::Ico, options, name));
      EXPECT_EQ(facts.count, 1) << name;
      EXPECT_EQ(facts.width, size) << name;
      EXPECT_EQ(facts.height, size) << name;
      EXPECT_EQ(facts.bits, bits) << name;
    }
  }
}

TEST_F(StillWriterTest, IconTransparentColourBecomesFullyTransparent) {
  // Left half white, right half blue: with white as the transparent colour only the left half is see-through.
  platform::Picture picture = Flat({0, 0, 255}, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) picture.setPixel(x, y, {255, 255, 255});
  for (IcoColors kind : {IcoColors::Colors256, IcoColors::TrueColor}) {
    StillImageOptions options;
    options.IcoSize = 32;
    options.Ico = kind;
    options.IcoTransparent = true;  // the swatch starts white
    const std::string path = dir_ + "/t" + std::to_string(static_cast<int>(kind)) + ".ico";
    WriteStillPicture(picture, path, OutputFormat::Ico, options);
    Magick::Image image(path);
    // ImageMagick 6 counts opacity: 1 is fully transparent, 0 opaque.
    EXPECT_DOUBLE_EQ(image.pixelColor(4, 16).alpha(), 1.0) << "left half transparent";
    EXPECT_DOUBLE_EQ(image.pixelColor(28, 16).alpha(), 0.0) << "right half opaque";
  }
}

// Left half black, right half white: a picture of only two colours, as the Black/White effect gives.
platform::Picture TwoColours(int width = 64, int height = 48) {
  platform::Picture p = Flat({255, 255, 255}, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width / 2; ++x) p.setPixel(x, y, {0, 0, 0});
  return p;
}

// A palette depth is the one chosen, not the fewest bits the picture's colours would need.
TEST_F(StillWriterTest, PaletteDepthsHoldForPicturesOfFewColours) {
  // A flat picture has one colour and the two-colour picture has two, yet both must keep the
  // chosen depth.
  const std::pair<const char*, platform::Picture> pictures[] = {{"flat", Flat({200, 30, 40})}, {"two", TwoColours()}};
  for (const auto& [label, picture] : pictures) {
    SCOPED_TRACE(label);
    // A 1-bit depth would hold either picture, so 4 and 8 must come from the option, not from the
    // colour count.
    for (const auto& [colours, bits] : {std::pair{BmpColors::Colors16, 4u}, std::pair{BmpColors::Colors256, 8u}}) {
      StillImageOptions options;
      options.Bmp = colours;
      const auto bytes = Write(picture, OutputFormat::Bmp, options, std::string(label) + std::to_string(bits) + ".bmp");
      EXPECT_EQ(Le16(bytes, 28), bits) << "BMP";
    }
    StillImageOptions tif;
    tif.Tif = LayeredColors::Colors256;
    const auto tags = TiffTags(Write(picture, OutputFormat::Tif, tif, std::string(label) + ".tif"));
    EXPECT_EQ(tags.at(258), 8u) << "TIFF bits per sample";
    EXPECT_EQ(tags.count(277) ? tags.at(277) : 1u, 1u) << "TIFF samples";
    for (const auto& [colours, bits] : {std::pair{IcoColors::Colors16, 4}, std::pair{IcoColors::Colors256, 8}}) {
      StillImageOptions options;
      options.Ico = colours;
      const std::string name = std::string(label) + std::to_string(bits) + ".ico";
      EXPECT_EQ(ReadIcon(Write(picture, OutputFormat::Ico, options, name)).bits, bits) << name;
    }
    const std::string gifPath = dir_ + "/" + label + ".gif";
    WriteStillPicture(picture, gifPath, OutputFormat::StillGif, {});
    const testsupport::DecodedGif gif = testsupport::DecodeGifFile(gifPath);
    ASSERT_TRUE(gif.ok) << gif.error;
    const std::size_t entries =
        gif.frames.at(0).localColorMap.empty() ? gif.globalColorMap.size() : gif.frames[0].localColorMap.size();
    // Even one or two colours must give a full 256-entry GIF palette.
    EXPECT_EQ(entries, 256u) << "still GIF palette";
  }
}

// Length of the PLTE chunk of a PNG stream, or -1 without one.
long PngPaletteLength(const std::vector<unsigned char>& png) {
  auto be32 = [&](std::size_t at) {
    // PNG chunk lengths are big-endian. A chunk is length (4), type (4), data and CRC (4).
    return (static_cast<std::uint32_t>(png.at(at)) << 24) | (png.at(at + 1) << 16) | (png.at(at + 2) << 8) | png.at(at + 3);
  };
  // Starts after the 8-byte signature and stops when fewer than 8 bytes remain for a length and a
  // type.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = be32(at);
    if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8)) ==
        "PLTE")
      return static_cast<long>(length);
    // Skips the length, type and CRC (12 bytes) as well as the data.
    at += 12 + length;
  }
  return -1;
}

// "256 colours" means a palette of 256 entries, like the still GIF's, however few colours
// the picture holds.
TEST_F(StillWriterTest, PngPaletteHas256EntriesForAnyPicture) {
  const std::pair<const char*, platform::Picture> pictures[] = {
      {"gradient", Gradient()}, {"flat", Flat({200, 30, 40})}, {"two", TwoColours()}};
  for (const auto& [label, picture] : pictures) {
    const std::string path = dir_ + "/" + label + ".png";
    WriteStillPicture(picture, path, OutputFormat::Png, {});
    const auto png = testsupport::ReadFileBytes(path);
    ASSERT_GT(png.size(), 26u) << label;
    EXPECT_EQ(png[24], 8) << label << ": bit depth";
    EXPECT_EQ(png[25], 3) << label << ": colour type palette";
    // 3 bytes per entry, so 256 entries take 768 bytes.
    EXPECT_EQ(PngPaletteLength(png), 256 * 3) << label;
    // The gradient has more than 256 colours and cannot keep them exactly, so only the pixel check
    // is skipped for it.
    if (std::string(label) == "gradient") continue;
    // A picture of few colours keeps them exactly; the padding entries show nowhere.
    Magick::Image image(path);
    image.classType(Magick::DirectClass);  // Magick++ 6 reads a palette pixel's colour wrongly otherwise
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 20}, std::pair{63, 47}}) {
      const platform::Rgb want = picture.pixel(x, y);
      const Magick::ColorRGB got = image.pixelColor(x, y);
      // Each channel is in 0..1; scaled by 255 and rounded, it must match the source byte exactly.
      EXPECT_EQ(std::lround(got.red() * 255), want.r) << label << " at " << x << "," << y;
      EXPECT_EQ(std::lround(got.green() * 255), want.g) << label << " at " << x << "," << y;
      EXPECT_EQ(std::lround(got.blue() * 255), want.b) << label << " at " << x << "," << y;
    }
  }
}

// A transparent colour keeps the icon's chosen bit count; the transparency goes into its mask.
TEST_F(StillWriterTest, IconTransparencyKeepsTheBitCount) {
  // The right half keeps the gradient, so a palette still has to be built from many colours
  // besides white.
  platform::Picture picture = Gradient(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) picture.setPixel(x, y, {255, 255, 255});
  const std::tuple<IcoColors, int, const char*> cases[] = {
      {IcoColors::Colors16, 4, "c16"}, {IcoColors::Colors256, 8, "c256"}, {IcoColors::TrueColor, 32, "c16m"}};
  for (const auto& [kind, bits, label] : cases) {
    StillImageOptions options;
    options.Ico = kind;
    options.IcoTransparent = true;
    const std::string path = dir_ + "/transparent_" + label + ".ico";
    WriteStillPicture(picture, path, OutputFormat::Ico, options);
    // The icon's bit count must be the chosen one with transparency on, the same as without it.
    EXPECT_EQ(ReadIcon(testsupport::ReadFileBytes(path)).bits, bits) << label;
    Magick::Image image(path);
    EXPECT_DOUBLE_EQ(image.pixelColor(4, 16).alpha(), 1.0) << label << ": white is see-through";
    EXPECT_DOUBLE_EQ(image.pixelColor(28, 16).alpha(), 0.0) << label << ": the rest is opaque";
  }
}

// The transparent colour is found on the picture as it was made, before it is shrunk to the
// icon size, and the resize carries the transparency: a picture half white, half blue gives
// an icon whose white half is see-through to its edge and whose blue half is opaque and blue,
// with no pale fringe of blended white left opaque at the border.
TEST_F(StillWriterTest, IconTransparencyIsMatchedBeforeTheResize) {
  // 96 x 96 shrinks by 3, 200 x 120 shrinks unevenly and is not square, and 32 x 32 needs no
  // resize.
  for (const auto& [width, height] : {std::pair{96, 96}, std::pair{200, 120}, std::pair{32, 32}}) {
    platform::Picture picture = Flat({0, 0, 255}, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width / 2; ++x) picture.setPixel(x, y, {255, 255, 255});
    const std::tuple<IcoColors, const char*> kinds[] = {
        {IcoColors::Colors16, "c16"}, {IcoColors::Colors256, "c256"}, {IcoColors::TrueColor, "c16m"}};
    for (const auto& [kind, label] : kinds) {
      const std::string name = std::string(label) + "_" + std::to_string(width) + "x" + std::to_string(height);
      StillImageOptions options;
      options.IcoSize = 32;
      options.Ico = kind;
      options.IcoTransparent = true;  // white, the swatch's first colour
      const std::string path = dir_ + "/half_" + name + ".ico";
      WriteStillPicture(picture, path, OutputFormat::Ico, options);
      Magick::Image image(path);
      image.classType(Magick::DirectClass);
      ASSERT_EQ(image.columns(), 32u) << name;
      int transparent = 0, wrong = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const Magick::ColorRGB c = image.pixelColor(x, y);
          // ImageMagick 6 counts opacity: 1 is fully transparent, 0 opaque; nothing between.
          EXPECT_TRUE(c.alpha() == 0.0 || c.alpha() == 1.0) << name << " at " << x << "," << y;
          // Alpha is opacity here, so a value above 0.5 means see-through.
          const bool seeThrough = c.alpha() > 0.5;
          transparent += seeThrough ? 1 : 0;
          // Transparency must match the left half, x < 16, exactly on every row.
          if (seeThrough != (x < 16)) ++wrong;
          // Opaque pixels must be nearly pure blue: red and green at most 0.25 and blue at least
          // 0.75. This catches white blended into the blue border.
          if (!seeThrough && (c.red() > 0.25 || c.green() > 0.25 || c.blue() < 0.75)) ++wrong;
        }
      // Half of 32 x 32: 16 columns times 32 rows = 512 pixels.
      EXPECT_EQ(transparent, 512) << name;
      EXPECT_EQ(wrong, 0) << name << ": pixels on the wrong side of the border or not blue";
    }
  }
}

TEST_F(StillWriterTest, AFailedWriteLeavesTheExistingFileAndNoTemporary) {
  const std::string path = dir_ + "/keep.jpg";
  {
    // The existing file holds known text, so any overwrite shows in the comparison below.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("precious", f);
    std::fclose(f);
  }
  // An empty Picture makes the JPEG write throw, and the old file's text must survive.
  EXPECT_THROW(WriteStillPicture(platform::Picture(), path, OutputFormat::Jpeg, {}), std::runtime_error);
  const auto bytes = testsupport::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "precious");
  // The subfolder does not exist, so the write must throw rather than create it.
  EXPECT_THROW(WriteStillPicture(Gradient(), dir_ + "/missing/x.png", OutputFormat::Png, {}), std::runtime_error);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  // Only keep.jpg may remain; a temporary left by the first failed write would raise the count.
  EXPECT_EQ(entries, 1);
}

TEST(StillFormats, ChosenByTheLowerCaseExtensionWithItsDot) {
  const std::pair<const char*, OutputFormat> known[] = {
      {".jpg", OutputFormat::Jpeg}, {".bmp", OutputFormat::Bmp}, {".tga", OutputFormat::Tga},
      {".tif", OutputFormat::Tif},  {".pcx", OutputFormat::Pcx}, {".png", OutputFormat::Png},
      {".ico", OutputFormat::Ico},  {".gif", OutputFormat::StillGif}};
  for (const auto& [ext, expected] : known) {
    // The variable starts as a different format, so passing proves the function set it.
    OutputFormat format = OutputFormat::AnimatedGif;
    EXPECT_TRUE(StillFormatForExtension(ext, format)) << ext;
    EXPECT_EQ(format, expected) << ext;
  }
  OutputFormat format = OutputFormat::Jpeg;
  // Without a dot, upper case, a longer spelling and an empty string are all refused.
  for (const char* other : {"jpg", ".JPG", ".jpeg", ".tiff", ""}) EXPECT_FALSE(StillFormatForExtension(other, format)) << other;
  // No refusal may change the output argument.
  EXPECT_EQ(format, OutputFormat::Jpeg);
}

TEST(ExifBlock, InsertedAfterTheStartOfImageAndJfif) {
  // The smallest JPEG stream: start of image (FF D8) followed directly by end of image (FF D9).
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  const std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 1, 2};
  const auto out = InsertExifSegment(jpeg, exif);
  // The APP1 marker (FF E1) is followed by a big-endian length of 10: the 8 EXIF bytes plus the 2
  // length bytes.
  const std::vector<std::uint8_t> expected = {0xFF, 0xD8, 0xFF, 0xE1, 0, 10, 'E', 'x', 'i', 'f', 0, 0, 1, 2, 0xFF, 0xD9};
  EXPECT_EQ(out, expected);
  // Data that does not start with FF D8 is refused with an exception.
  EXPECT_THROW(InsertExifSegment({0x00, 0x01}, exif), std::runtime_error);
  // With a JFIF segment, that one stays first.
  const std::vector<std::uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xD9};
  // The APP0 length of 4 covers its own 2 bytes plus "JF"; the APP1 segment goes right after it.
  const std::vector<std::uint8_t> expectedJfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F', 0xFF, 0xE1, 0, 10,
                                                  'E', 'x', 'i', 'f', 0, 0, 1, 2, 0xFF, 0xD9};
  EXPECT_EQ(InsertExifSegment(jfif, exif), expectedJfif);
}

}  // namespace
}  // namespace output
