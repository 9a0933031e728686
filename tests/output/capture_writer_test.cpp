/*
 * Checks the capture writer from start to finish. Each save-dialog entry named in kRows is
 * resolved to a format through CaptureFormatFor, written into a temporary folder with
 * WriteCapture, and then read back twice: once as raw leading bytes and once through ImageMagick's
 * pixel reader. A 16 x 12 picture of four flat quarters makes the sampled pixels predictable. A
 * per-row fidelity decides whether a colour must match exactly, come within a tolerance, be grey,
 * or be pure black or white. Further tests pin the header size that tells the two bitmap entries
 * apart, the mapping from extension and chosen entry to a format, the default suffix added to bare
 * paths, and that failed writes throw.
 */
#include "output/capture_writer.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "clips.h"

namespace output {
namespace {

// 16 x 12, four flat quarters of clearly different colours.
platform::Picture Quarters() {
  platform::Picture picture(16, 12, 24);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // The split at x 8 and y 6 makes each quarter 8 x 6. The sampled points (3,2), (12,2), (3,9)
      // and (12,9) land one in each quarter, several pixels from any edge where lossy coding could
      // blend neighbours.
      const bool right = x >= 8;
      const bool bottom = y >= 6;
      // The chain gives top-left red, top-right blue, bottom-left white and bottom-right black.
      const platform::Rgb c = !right && !bottom ? platform::Rgb{255, 0, 0}
                              : right && !bottom ? platform::Rgb{0, 0, 255}
                              : !right          ? platform::Rgb{255, 255, 255}
                                                : platform::Rgb{0, 0, 0};
      picture.setPixel(x, y, c);
    }
  return picture;
}

// Says how closely a reread pixel must match. Exact compares every channel, Close allows 48 levels
// per channel, Grey only needs equal channels, and Bilevel only accepts pure black or pure white.
enum class Fidelity { Exact, Close, Grey, Bilevel };

// One expected dialog entry. name must equal a kCaptureFilters name, and the file's bytes in [at,
// at + magic.size()) must equal magic.
struct Row {
  const char* name;        // the dialog entry
  const char* readAs;      // ImageMagick's reader for the bytes
  std::string magic;       // bytes the file starts with (offset `at`)
  // Offset where magic must start; only the JP2 row uses a nonzero one, 4.
  std::size_t at;
  Fidelity fidelity;
};

// Rows may share a reader and a signature, as the two BMP rows and the two PPM rows do; they
// differ only in the entry name.
const Row kRows[] = {
    {"JPEG Bitmap (JPG)", "JPEG", "\xff\xd8", 0, Fidelity::Close},
    {"CompuServe Bitmap (GIF)", "GIF", "GIF8", 0, Fidelity::Exact},
    {"TIFF Bitmap (TIF)", "TIFF", "II*", 0, Fidelity::Exact},
    {"PaintBrush (PCX)", "PCX", "\x0a", 0, Fidelity::Exact},
    {"Portable Network Graphics (PNG)", "PNG", "\x89PNG", 0, Fidelity::Exact},
    {"Windows Bitmap (BMP)", "BMP", "BM", 0, Fidelity::Exact},
    {"OS/2 Bitmap (BMP)", "BMP", "BM", 0, Fidelity::Exact},
    {"Targa Bitmap (TGA)", "TGA", "", 0, Fidelity::Exact},
    {"Portable PixMap (PXM)", "PPM", "P6", 0, Fidelity::Exact},
    {"Portable PixMap (PPM)", "PPM", "P6", 0, Fidelity::Exact},
    {"Portable GreyMap (PGM)", "PGM", "P5", 0, Fidelity::Grey},
    {"Portable Bitmap (PBM)", "PBM", "P4", 0, Fidelity::Bilevel},
    {"JPEG2000 (JP2)", "JP2", "jP  ", 4, Fidelity::Close},
    {"JPEG2000 Code Stream (J2K)", "J2K", std::string("\xff\x4f\xff\x51", 4), 0, Fidelity::Close},
    {"Multipage PCX (DCX)", "DCX", "\xb1\x68\xde\x3a", 0, Fidelity::Exact},
};

// Linear search of kCaptureFilters by exact, case-sensitive name. It returns -1 when the name is
// absent, which callers either assert against or pass on as an entry index.
int IndexOf(const char* name) {
  for (std::size_t i = 0; i < kCaptureFilters.size(); ++i)
    if (std::string(kCaptureFilters[i].Name) == name) return static_cast<int>(i);
  return -1;
}

TEST(CaptureWriter, EveryEntryOfTheSaveDialogWritesARealFile) {
  // Equal counts, together with a found index for every row, tie this table to kCaptureFilters
  // entry by entry.
  ASSERT_EQ(std::size(kRows), kCaptureFilters.size());
  const platform::Picture picture = Quarters();
  const std::string dir = testsupport::MakeTempDir("capture");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const int index = IndexOf(row.name);
    ASSERT_GE(index, 0);
    const CaptureFilter& filter = kCaptureFilters[static_cast<std::size_t>(index)];
    // The entry index in the file name keeps entries that share an extension, such as the two BMP
    // ones, from overwriting each other's file.
    const std::string path = dir + "/shot" + std::to_string(index) + "." + filter.Extension;
    // The path's extension and the chosen index together must yield exactly this entry's format.
    const std::optional<CaptureFormat> format = CaptureFormatFor(path, index);
    ASSERT_TRUE(format.has_value());
    ASSERT_EQ(*format, filter.Format);
    WriteCapture(picture, path, *format, StillImageOptions{});
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    // The check is strictly greater, so the file holds the whole signature plus at least one more
    // byte, and the slice compared below stays in bounds.
    ASSERT_GT(bytes.size(), row.at + row.magic.size());
    EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(row.at), bytes.begin() + static_cast<long>(row.at + row.magic.size())),
              row.magic);

    // The "CODER:path" prefix makes ImageMagick decode with the named reader rather than choosing
    // one itself.
    Magick::Image image(std::string(row.readAs) + ":" + path);
    image.type(Magick::TrueColorType);  // pixelColor misreads palette images unless they are made direct first
    ASSERT_EQ(image.columns(), 16u);
    ASSERT_EQ(image.rows(), 12u);
    for (int y : {2, 9})
      for (int x : {3, 12}) {
        const Magick::ColorRGB c = image.pixelColor(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
        // Channels come back as fractions from 0 to 1. Multiplying by 255, adding 0.5 and
        // truncating rounds to the nearest level, e.g. 0.998 gives 254.49 + 0.5 = 254.99, which
        // becomes 254.
        const int r = static_cast<int>(c.red() * 255 + 0.5), g = static_cast<int>(c.green() * 255 + 0.5),
                  b = static_cast<int>(c.blue() * 255 + 0.5);
        const platform::Rgb want = picture.pixel(x, y);
        switch (row.fidelity) {
          case Fidelity::Exact:
            EXPECT_EQ(r, want.r) << x << "," << y;
            EXPECT_EQ(g, want.g) << x << "," << y;
            EXPECT_EQ(b, want.b) << x << "," << y;
            break;
          case Fidelity::Close:
            // A 48-level margin absorbs lossy coding on flat areas while still telling red
            // (255,0,0) from blue (0,0,255).
            EXPECT_NEAR(r, want.r, 48) << x << "," << y;
            EXPECT_NEAR(g, want.g, 48) << x << "," << y;
            EXPECT_NEAR(b, want.b, 48) << x << "," << y;
            break;
          case Fidelity::Grey:
            // Grey output cannot keep the colours, so only equal channels are required, not the
            // original values.
            EXPECT_EQ(r, g);
            EXPECT_EQ(g, b);
            break;
          case Fidelity::Bilevel:
            // Two-level output may turn any quarter to black or white, so the test accepts either
            // extreme rather than a particular one.
            EXPECT_TRUE((r == 0 && g == 0 && b == 0) || (r == 255 && g == 255 && b == 255)) << r << " " << g << " " << b;
            break;
        }
      }
  }
}

// The two bitmap entries differ in their header: 40 bytes (Windows) and 12 bytes (OS/2 1.x).
TEST(CaptureWriter, Os2BitmapHasTheCoreHeader) {
  struct Case {
    CaptureFormat format;
    std::uint32_t headerSize;
  };
  // Bytes 14..17 follow the 14-byte file header and hold the size of the info header that comes
  // next, little-endian.
  for (const Case c : {Case{CaptureFormat::Bmp, 40}, Case{CaptureFormat::Os2Bmp, 12}}) {
    const std::vector<std::uint8_t> bytes = EncodeCapture(Quarters(), c.format, StillImageOptions{});
    ASSERT_GT(bytes.size(), 18u);
    // The top byte is widened before the 24-bit shift so it cannot reach the sign bit of an int.
    // For example, bytes 0x28 00 00 00 give 40.
    const std::uint32_t size = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | static_cast<std::uint32_t>(bytes[17]) << 24;
    EXPECT_EQ(size, c.headerSize);
  }
}

TEST(CaptureWriter, FormatFollowsTheExtensionAndTheChosenEntry) {
  const int tif = static_cast<int>(kDefaultCaptureFilter);
  const int os2 = IndexOf("OS/2 Bitmap (BMP)");
  const int pxm = IndexOf("Portable PixMap (PXM)");
  struct Case {
    const char* path;
    int chosen;
    std::optional<CaptureFormat> format;
  };
  // The extension wins over the chosen entry, in any letter case: .JPG with the TIFF entry gives
  // Jpeg. The entry only picks between formats sharing an extension: .bmp gives Os2Bmp only with
  // that entry chosen, otherwise Bmp, also for index -1. Unknown extensions, none at all, a dot
  // only in a folder name, and a name made only of a suffix all give no format.
  const Case cases[] = {
      {"/a/b.JPG", tif, CaptureFormat::Jpeg},  {"/a/b.bmp", tif, CaptureFormat::Bmp},
      {"/a/b.bmp", os2, CaptureFormat::Os2Bmp}, {"/a/b.BMP", -1, CaptureFormat::Bmp},
      {"/a/b.pxm", tif, CaptureFormat::Pxm},   {"/a/b.tif", pxm, CaptureFormat::Tif},
      {"/a/b.xyz", tif, std::nullopt},         {"/a/b", tif, std::nullopt},
      {"/a.d/b", tif, std::nullopt},           {"/a/.j2k", tif, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptureFormatFor(c.path, c.chosen), c.format) << c.path;
  EXPECT_EQ(std::string(kCaptureFilters[kDefaultCaptureFilter].Name), "TIFF Bitmap (TIF)");
}

TEST(CaptureWriter, DefaultSuffixFollowsTheChosenEntry) {
  struct Case {
    const char* path;
    const char* entry;
    const char* result;
  };
  // A suffix from the chosen entry is added only to paths that have none. An existing .jpg stays
  // even when PNG is chosen, and a dot in a folder name does not count as a suffix.
  const Case cases[] = {
      {"/a/shot", "Portable Network Graphics (PNG)", "/a/shot.png"},
      {"/a/shot", "JPEG2000 Code Stream (J2K)", "/a/shot.j2k"},
      {"/a/shot.jpg", "Portable Network Graphics (PNG)", "/a/shot.jpg"},
      {"/a.b/shot", "Multipage PCX (DCX)", "/a.b/shot.dcx"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithCaptureExtension(c.path, IndexOf(c.entry)), c.result);
}

TEST(CaptureWriter, AFailedWriteThrowsAndLeavesTheOldFile) {
  const std::string dir = testsupport::MakeTempDir("capture_fail");
  // The parent folder "missing" is never created, so the write must throw.
  EXPECT_THROW(WriteCapture(Quarters(), dir + "/missing/shot.png", CaptureFormat::Png, {}), std::runtime_error);
  // A default-constructed Picture is expected to be refused already at encoding.
  EXPECT_THROW(EncodeCapture(platform::Picture(), CaptureFormat::Ppm, {}), std::runtime_error);
  const std::string kept = dir + "/kept.ppm";
  { std::ofstream(kept) << "old"; }
  // The folder loses write permission while kept.ppm itself stays writable. The test still expects
  // the write to throw and the old text to survive, so the writer is required not to simply
  // overwrite the file in place.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool root = ::geteuid() == 0;  // root writes into a read-only folder anyway
  if (!root) {
    EXPECT_THROW(WriteCapture(Quarters(), kept, CaptureFormat::Ppm, {}), std::runtime_error);
  }
  // Write permission is restored before reading back; EXPECT_THROW records a failure without
  // leaving the test, so this line is always reached.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  const auto bytes = testsupport::ReadFileBytes(kept);
  // Under root the write may go through, so the old contents are only checked for other users.
  if (!root) {
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  }
}

}  // namespace
}  // namespace output
