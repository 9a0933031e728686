// The LZW encoder and the data sub-block writer: exact bytes for small cases, and a
// standard decoder (giflib) reproducing large random frames.
#include "gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif_reader.h"

#include <gif_lib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Compress(const Bytes& pixels, int width, int height, int colorCount, int bitsPerPixel) {
  gif::MemorySink sink;
  gif::TLZWEncoder encoder;
  encoder.Compress(sink, pixels.data(), width, height, colorCount, bitsPerPixel);
  return sink.TakeBytes();
}

// Splits image data (after the minimum code size byte) into its sub-blocks' lengths and
// checks the structure: lengths 1..255, then exactly one terminator at the end.
std::vector<int> SubBlockLengths(const Bytes& data) {
  std::vector<int> lengths;
  std::size_t pos = 1;
  while (pos < data.size()) {
    const int n = data[pos];
    lengths.push_back(n);
    pos += 1 + static_cast<std::size_t>(n);
    if (n == 0) break;
  }
  EXPECT_EQ(pos, data.size()) << "bytes after the terminator";
  return lengths;
}

// Unpacks the codes of image data with the GIF width rules, independently of the encoder:
// a reference reader used to check clear-code and width timing.
struct DecodedCodes {
  std::vector<int> codes;
  std::vector<int> widths;
  std::vector<std::uint8_t> pixels;
};

DecodedCodes DecodeCodes(const Bytes& data) {
  DecodedCodes out;
  const int minCodeSize = data[0];
  Bytes stream;
  std::size_t pos = 1;
  while (pos < data.size() && data[pos] != 0) {
    stream.insert(stream.end(), data.begin() + pos + 1, data.begin() + pos + 1 + data[pos]);
    pos += 1 + data[pos];
  }
  const int clear = 1 << minCodeSize, end = clear + 1;
  int width = minCodeSize + 1;
  int nextCode = clear + 2;
  std::vector<std::vector<std::uint8_t>> table;
  auto reset = [&] {
    table.assign(static_cast<std::size_t>(clear + 2), {});
    for (int i = 0; i < clear; ++i) table[i] = {static_cast<std::uint8_t>(i)};
    width = minCodeSize + 1;
    nextCode = clear + 2;
  };
  reset();
  std::uint64_t bucket = 0;
  int bits = 0;
  std::size_t byte = 0;
  int previous = -1;
  for (;;) {
    while (bits < width && byte < stream.size()) {
      bucket |= std::uint64_t{stream[byte++]} << bits;
      bits += 8;
    }
    if (bits < width) break;
    const int code = static_cast<int>(bucket & ((1u << width) - 1));
    bucket >>= width;
    bits -= width;
    out.codes.push_back(code);
    out.widths.push_back(width);
    if (code == clear) {
      reset();
      previous = -1;
      continue;
    }
    if (code == end) break;
    std::vector<std::uint8_t> entry;
    if (code < static_cast<int>(table.size()) && !table[code].empty()) {
      entry = table[code];
    } else {
      EXPECT_EQ(code, nextCode) << "code beyond the table";
      entry = table.at(previous);
      entry.push_back(entry[0]);
    }
    if (previous >= 0 && nextCode < 4096) {
      std::vector<std::uint8_t> added = table[previous];
      added.push_back(entry[0]);
      table.push_back(added);
      ++nextCode;
      if (nextCode == (1 << width) && width < 12) ++width;
    }
    out.pixels.insert(out.pixels.end(), entry.begin(), entry.end());
    previous = code;
  }
  return out;
}

TEST(LZWEncoder, OnePixelFrameBytes) {
  // Clear 4, pixel 0, end 5 at three bits each: 0x44 0x01.
  EXPECT_EQ(Compress({0}, 1, 1, 2, 1), (Bytes{0x02, 0x02, 0x44, 0x01, 0x00}));
}

TEST(LZWEncoder, MinimumCodeSizeFollowsTableBits) {
  struct Case {
    int bits;
    int colours;
    int expectedMinimum;
  };
  for (const Case c : {Case{1, 2, 2}, Case{2, 4, 2}, Case{3, 8, 3}, Case{5, 32, 5}, Case{8, 256, 8}}) {
    const Bytes data = Compress({0, 1, 0, 1}, 2, 2, c.colours, c.bits);
    EXPECT_EQ(data[0], c.expectedMinimum) << "bits " << c.bits;
    const DecodedCodes decoded = DecodeCodes(data);
    ASSERT_FALSE(decoded.widths.empty());
    EXPECT_EQ(decoded.widths[0], c.expectedMinimum + 1) << "first code width";
    EXPECT_EQ(decoded.pixels, (Bytes{0, 1, 0, 1}));
  }
}

TEST(LZWEncoder, IndexAtColourCountFails) {
  for (const std::size_t bad : {std::size_t{0}, std::size_t{5}}) {
    Bytes pixels(6, 1);
    pixels[bad] = 3;
    try {
      Compress(pixels, 3, 2, 3, 2);
      FAIL() << "no exception for index 3 of 3 colours at " << bad;
    } catch (const gif::GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
  }
}

TEST(LZWEncoder, WidthGrowsWhereDecodersExpectAndClearsAtFullTable) {
  // Random 8-bit data never repeats long strings, so nearly every pixel is a miss and the
  // table fills every ~3800 pixels.
  std::mt19937 rng(7);
  Bytes pixels(40000);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(rng());
  const Bytes data = Compress(pixels, 200, 200, 256, 8);
  const DecodedCodes decoded = DecodeCodes(data);
  EXPECT_EQ(decoded.pixels, pixels);
  int clears = 0;
  for (std::size_t i = 0; i < decoded.codes.size(); ++i) {
    if (decoded.codes[i] == 256) {
      ++clears;
      // The table was full: the clear is written with 12 bits (except the first).
      if (i > 0) {
        EXPECT_EQ(decoded.widths[i], 12);
      }
    }
    EXPECT_LE(decoded.widths[i], 12);
  }
  EXPECT_GE(clears, 5);
  EXPECT_EQ(decoded.codes.back(), 257);
}

TEST(LZWEncoder, RepetitiveFrameCompressesAndRoundTrips) {
  Bytes pixels(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<std::uint8_t>((x / 16 + y / 16) % 4);
  const Bytes data = Compress(pixels, 320, 240, 4, 2);
  EXPECT_LT(data.size(), pixels.size() / 10);
  EXPECT_EQ(DecodeCodes(data).pixels, pixels);
}

TEST(DataSubBlocks, LengthsAroundTheBlockSize) {
  struct Case {
    int bytes;
    std::vector<int> lengths;
  };
  for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{254, {254}}, Case{255, {255}}, Case{256, {255, 1}},
                        Case{510, {255, 255}}, Case{600, {255, 255, 90}}}) {
    gif::MemorySink sink;
    {
      gif::TGIFWriter writer(sink);
      for (int i = 0; i < c.bytes; ++i) writer.Put(static_cast<std::uint8_t>(i));
      writer.Finish();
    }
    Bytes framed{0x08};  // a stand-in code size byte for SubBlockLengths
    framed.insert(framed.end(), sink.Bytes().begin(), sink.Bytes().end());
    framed.push_back(0x00);
    std::vector<int> expected = c.lengths;
    expected.push_back(0);
    EXPECT_EQ(SubBlockLengths(framed), expected) << c.bytes << " bytes";
    // Data bytes come out in order.
    std::size_t pos = 1;
    int next = 0;
    for (const int n : c.lengths) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(framed[pos + 1 + i], static_cast<std::uint8_t>(next++));
      pos += 1 + n;
    }
  }
}

TEST(DataSubBlocks, ImageDataOfExactly255And256Bytes) {
  // Find frames whose compressed codes take exactly 255 and 256 bytes: random 8-bit pixels
  // cost about 9-10 bits each, so search lengths near 200.
  std::mt19937 rng(3);
  Bytes pool(400);
  for (auto& p : pool) p = static_cast<std::uint8_t>(rng());
  bool saw255 = false, saw256 = false;
  for (int n = 150; n < 300 && !(saw255 && saw256); ++n) {
    const Bytes pixels(pool.begin(), pool.begin() + n);
    const Bytes data = Compress(pixels, n, 1, 256, 8);
    const std::vector<int> lengths = SubBlockLengths(data);
    int total = 0;
    for (const int l : lengths) total += l;
    if (total == 255) {
      saw255 = true;
      EXPECT_EQ(lengths, (std::vector<int>{255, 0}));
    }
    if (total == 256) {
      saw256 = true;
      EXPECT_EQ(lengths, (std::vector<int>{255, 1, 0}));
    }
  }
  EXPECT_TRUE(saw255);
  EXPECT_TRUE(saw256);
}

TEST(HashTable, ProbeSequenceAndLookup) {
  // Home slot (key ^ key >> 4) mod 8009; the probe after h is h - (8009 - h), wrapped.
  EXPECT_EQ(gif::THashTable::Home(0x12345), (0x12345 ^ 0x1234) % 8009);
  EXPECT_EQ(gif::THashTable::Next(0, 0), 8008);
  EXPECT_EQ(gif::THashTable::Next(5000, 0), 5000 - 3009);
  EXPECT_EQ(gif::THashTable::Next(100, 0), 100 - 7909 + 8009);

  gif::THashTable table;
  // Keys sharing a home slot each find their own code.
  std::vector<std::uint32_t> keys;
  const int home = gif::THashTable::Home(1000);
  for (std::uint32_t k = 0; k < (1u << 20) && keys.size() < 5; ++k)
    if (gif::THashTable::Home(k) == home) keys.push_back(k);
  ASSERT_EQ(keys.size(), 5u);
  for (int i = 0; i < 5; ++i) table.Insert(keys[i], 300 + i);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(table.Lookup(keys[i]), 300 + i);
  EXPECT_EQ(table.Lookup(keys[0] + 8009 * 16 + 1), -1);
  table.Clear();
  EXPECT_EQ(table.Lookup(keys[0]), -1);
}

TEST(HashTable, SplitHomeSlotEqualsTheHomeRule) {
  // Every key the encoder can form: prefix codes 0..4095, pixels 0..255.
  for (std::uint32_t prefix = 0; prefix < 4096; ++prefix) {
    const int base = gif::THashTable::PrefixBase(prefix);
    for (std::uint32_t pixel = 0; pixel < 256; ++pixel)
      ASSERT_EQ(gif::THashTable::HomeOf(base, prefix, pixel), gif::THashTable::Home((prefix << 8) | pixel))
          << prefix << "," << pixel;
  }
}

TEST(HashTable, CrowdedProbeCycleStillInserts) {
  // Doubling modulo 8009 visits only 4004 slots; 4089 keys all homed on that cycle would
  // fill it. Every key must still be stored and found.
  gif::THashTable table;
  std::vector<std::uint32_t> keys;
  const std::uint32_t start = [] {
    for (std::uint32_t k = 0;; ++k)
      if (gif::THashTable::Home(k) == 1) return k;
  }();
  // Collect keys whose home slots lie on the cycle through slot 1 (powers of two mod 8009).
  std::vector<bool> onCycle(8009, false);
  for (int h = 1, i = 0; i < 4004; ++i, h = h * 2 % 8009) onCycle[h] = true;
  for (std::uint32_t k = start; keys.size() < 4089; ++k)
    if (onCycle[gif::THashTable::Home(k)]) keys.push_back(k);
  for (std::size_t i = 0; i < keys.size(); ++i) table.Insert(keys[i], static_cast<int>(i % 4096));
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table.Lookup(keys[i]), static_cast<int>(i % 4096));
}

// giflib as the oracle: random 8-bit frames large enough to force several clear codes,
// and frames of many sizes and table widths.
TEST(LZWEncoder, GiflibDecodesWhatWeWrite) {
  std::mt19937 rng(11);
  struct Case {
    int width, height, colours;
  };
  std::vector<Case> cases = {{320, 240, 256}, {1, 1, 2}, {1, 1, 256}, {7, 3, 3}, {255, 1, 16}, {1, 257, 5}};
  for (int w = 1; w <= 13; w += 3)
    for (int h = 1; h <= 11; h += 5) cases.push_back({w, h, 2 + (w * h) % 200});
  for (const Case& c : cases) {
    gif::TGIFImage image;
    auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
    std::vector<platform::Rgb> map;
    for (int i = 0; i < c.colours; ++i)
      map.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
    frame->ColorMap().Assign(map);
    Bytes pixels(static_cast<std::size_t>(c.width) * c.height);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(rng() % c.colours);
    frame->SetPixels(0, 0, static_cast<std::uint16_t>(c.width), static_cast<std::uint16_t>(c.height), pixels);
    image.Header().SetScreenWidth(static_cast<std::uint16_t>(c.width));
    image.Header().SetScreenHeight(static_cast<std::uint16_t>(c.height));
    gif::MemorySink sink;
    image.SaveToStream(sink);
    const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(sink.Bytes());
    ASSERT_TRUE(decoded.ok) << decoded.error << " for " << c.width << "x" << c.height;
    ASSERT_EQ(decoded.frames.size(), 1u);
    EXPECT_EQ(decoded.frames[0].indices, pixels) << c.width << "x" << c.height;
    // The table is padded to a power of two with black.
    const std::size_t padded = std::size_t{1} << gif::BitsForColors(c.colours);
    ASSERT_EQ(decoded.frames[0].localColorMap.size(), padded);
    for (int i = 0; i < c.colours; ++i) EXPECT_EQ(decoded.frames[0].localColorMap[i], map[i]);
    for (std::size_t i = c.colours; i < padded; ++i) EXPECT_EQ(decoded.frames[0].localColorMap[i], (platform::Rgb{0, 0, 0}));
  }
}

namespace giflib_peer {

int Collect(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// The image data giflib's encoder writes for one frame: the bytes between the local
// colour table and the trailer.
Bytes ImageData(const Bytes& pixels, int width, int height, int bits) {
  Bytes file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, Collect, &error);
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  EGifPutScreenDesc(gif, width, height, bits, 0, nullptr);
  EGifPutImageDesc(gif, 0, 0, width, height, false, map);
  Bytes row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width, width, row.begin());
    EGifPutLine(gif, row.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  const std::size_t start = 13 + 10 + 3 * (std::size_t{1} << bits);
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(start), file.end() - 1);
}

}  // namespace giflib_peer

TEST(LZWEncoder, SameImageDataBytesAsGiflib) {
  // Both follow the same code-width and table-reset timing, so the compressed bytes agree
  // exactly, whatever the hash tables look like inside.
  std::mt19937 rng(17);
  struct Case {
    int width, height, bits;
    bool smooth;
  };
  for (const Case c : {Case{300, 200, 8, false}, Case{300, 200, 8, true}, Case{97, 13, 1, false}, Case{64, 64, 2, true},
                       Case{1, 1, 8, false}, Case{250, 251, 4, false}, Case{640, 100, 5, true}}) {
    Bytes pixels(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        pixels[static_cast<std::size_t>(y) * c.width + x] =
            static_cast<std::uint8_t>(c.smooth ? ((x / 7 + y / 5) & ((1 << c.bits) - 1)) : (rng() & ((1 << c.bits) - 1)));
    EXPECT_EQ(Compress(pixels, c.width, c.height, 1 << c.bits, c.bits),
              giflib_peer::ImageData(pixels, c.width, c.height, c.bits))
        << c.width << "x" << c.height << " bits " << c.bits;
  }
}

}  // namespace
