// The GIF stream writer: exact bytes of small documents, the version rule, packed fields,
// progress notices, giflib reading back what was written, and files replaced only whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "clips.h"
#include "gif/gif_image.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame from explicit indices and colours.
gif::TGIFSubImage& AddFrame(gif::TGIFImage& image, int width, int height, const Bytes& pixels,
                            const std::vector<platform::Rgb>& colours) {
  // The frame is placed at the origin with its own colour list; an empty list leaves it on the
  // global map. The screen grows to hold it.
  auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  frame->ColorMap().Assign(colours);
  frame->SetPixels(0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels);
  image.Header().SetScreenWidth(std::max<std::uint16_t>(image.Header().ScreenWidth(), width));
  image.Header().SetScreenHeight(std::max<std::uint16_t>(image.Header().ScreenHeight(), height));
  return *frame;
}

// Serialises the whole document to a memory sink and returns its bytes.
Bytes Save(const gif::TGIFImage& image) {
  gif::MemorySink sink;
  image.SaveToStream(sink);
  return sink.TakeBytes();
}

// Entry i is the grey (i, i, i).
std::vector<platform::Rgb> Greys(int count) {
  std::vector<platform::Rgb> colours;
  for (int i = 0; i < count; ++i) colours.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
  return colours;
}

TEST(GIFWriter, TwoColourFrameIsA87aFileByteForByte) {
  gif::TGIFImage image;
  AddFrame(image, 1, 1, {0}, {{0, 0, 0}, {255, 255, 255}});
  // With no extension and no sorted flag the file stays 87a. Two colours need 1 bit, so the
  // descriptor has the local-table bit 0x80 with size field 0, which is 2 entries. The data starts
  // with minimum code size 2, the least GIF allows.
  const Bytes expected = {
      'G', 'I', 'F', '8', '7', 'a',                    // header
      0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,        // screen 1 x 1, packed 0, background 0, aspect 0
      0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x80,  // descriptor: local table, 1 bit
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,              // local table, 2 entries
      0x02, 0x02, 0x44, 0x01, 0x00,                    // image data
      0x3B};
  EXPECT_EQ(Save(image), expected);
}

TEST(GIFWriter, GraphicControlMakes89aAndItsBytes) {
  gif::TGIFImage image;
  gif::TGIFSubImage& frame = AddFrame(image, 1, 1, {0}, {{0, 0, 0}, {255, 255, 255}});
  auto* gce = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  gce->SetDelay(70000);  // 700 seconds does not fit 16 bits: the low 16 bits are kept
  // 70000 - 65536 = 4464.
  EXPECT_EQ(gce->Delay(), 70000 - 65536);
  gce->SetDisposal(2);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  const Bytes bytes = Save(image);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // The block starts at byte 13, after the 6-byte signature and the 7-byte screen descriptor,
  // since there is no global table.
  const Bytes gceBytes(bytes.begin() + 13, bytes.begin() + 21);
  // 0x09 is disposal 2 shifted to 0x08 plus the transparency bit 0x01. 0x70 0x11 is 4464 (0x1170)
  // low byte first, then index 1 and the block terminator.
  EXPECT_EQ(gceBytes, (Bytes{0x21, 0xF9, 0x04, 0x09, 0x70, 0x11, 0x01, 0x00}));
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.frames[0].delay, 4464);
  EXPECT_EQ(decoded.frames[0].disposal, 2);
  EXPECT_EQ(decoded.frames[0].transparentIndex, 1);
}

TEST(GIFWriter, LoopingExtensionBytesAndOrder) {
  gif::TGIFImage image;
  gif::TGIFSubImage& frame = AddFrame(image, 2, 1, {0, 1}, {{0, 0, 0}, {255, 255, 255}});
  auto* loop = frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame));
  // 0x0203 is written low byte first, as 0x03 0x02 in the expected bytes.
  loop->SetLoopCount(0x0203);
  frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame))->SetDelay(10);
  const Bytes bytes = Save(image);
  // The 19 loop bytes fill bytes 13 to 31, so the graphic control at 32 shows that the loop block
  // is written before it.
  const Bytes loopBytes(bytes.begin() + 13, bytes.begin() + 32);
  const Bytes expected = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                          0x03, 0x01, 0x03, 0x02, 0x00};
  EXPECT_EQ(loopBytes, expected);
  EXPECT_EQ(bytes[32], 0x21);
  EXPECT_EQ(bytes[33], 0xF9);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.loopCount, 0x0203);
  EXPECT_EQ(decoded.frames[0].delay, 10);
}

// GIF87a reserves the sorted-table bits and knows no extension blocks: the file says 89a as
// soon as any of them is written, and 87a only when none is.
TEST(GIFWriter, VersionIs89aWheneverAFlagOrBlockNeedsIt) {
  struct Case {
    const char* what;
    bool sortedGlobal, unsortedGlobal, sortedLocal, graphicControl, loop, comment;
    const char* version;
  };
  const Case cases[] = {
      {"nothing of 89a", false, false, false, false, false, false, "GIF87a"},
      {"unsorted global table", false, true, false, false, false, false, "GIF87a"},
      {"sorted global table", true, false, false, false, false, false, "GIF89a"},
      {"sorted local table", false, false, true, false, false, false, "GIF89a"},
      {"graphic control", false, false, false, true, false, false, "GIF89a"},
      {"looping extension", false, false, false, false, true, false, "GIF89a"},
      {"comment", false, false, false, false, false, true, "GIF89a"},
  };
  for (const Case& c : cases) {
    // Running with one and two frames, and putting the blocks on the last frame, shows that a
    // block on any frame raises the version.
    for (int frames : {1, 2}) {
      gif::TGIFImage image;
      const bool global = c.sortedGlobal || c.unsortedGlobal;
      if (global) {
        image.GlobalColorMap().Assign(Greys(4));
        image.GlobalColorMap().SetSortedFlag(c.sortedGlobal);
      }
      for (int i = 0; i < frames; ++i) {
        // An empty colour list keeps each frame on the global table.
        gif::TGIFSubImage& frame = AddFrame(image, 2, 1, {0, 1}, global ? std::vector<platform::Rgb>{} : Greys(2));
        if (c.sortedLocal) frame.ColorMap().SetSortedFlag(true);
        // The blocks go on the last frame: every frame counts, not only the first.
        if (i != frames - 1) continue;
        if (c.loop) frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame));
        if (c.graphicControl) frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
        if (c.comment) frame.Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(&frame, "note"));
      }
      const Bytes bytes = Save(image);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), c.version) << c.what << ", " << frames << " frame(s)";
      // The screen descriptor's sorted bit is written as the map says.
      EXPECT_EQ((bytes[10] & 0x08) != 0, c.sortedGlobal) << c.what;
      const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
      ASSERT_TRUE(decoded.ok) << c.what << ": " << decoded.error;
      EXPECT_EQ(decoded.frames.size(), static_cast<std::size_t>(frames)) << c.what;
    }
  }
}

TEST(GIFWriter, TwentyColoursArePaddedToThirtyTwo) {
  gif::TGIFImage image;
  // Indices 0 to 19 use every one of the 20 colours; 20 needs 5 bits, so the table is padded to 32
  // entries.
  Bytes pixels(20);
  for (int i = 0; i < 20; ++i) pixels[i] = static_cast<std::uint8_t>(i);
  std::vector<platform::Rgb> colours = Greys(20);
  // Red is i + 10, so real entries differ from the zero padding after them.
  for (auto& c : colours) c = {static_cast<std::uint8_t>(c.r + 10), 1, 2};
  AddFrame(image, 5, 4, pixels, colours);
  const Bytes bytes = Save(image);
  EXPECT_EQ(bytes[10], 0x44);  // no global table; resolution 5 - 1; size field 5 - 1
  // 0x84 is the local-table bit 0x80 plus size field 4, which is 2^5 = 32 entries.
  EXPECT_EQ(bytes[13 + 9], 0x84);
  const std::size_t table = 13 + 10;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(bytes[table + 3 * i], i + 10);
  // Entries 20 to 31 are padding: bytes 60 to 95 of the table.
  for (std::size_t i = table + 60; i < table + 96; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The code size follows the 32 * 3 = 96 table bytes.
  EXPECT_EQ(bytes[table + 96], 5);  // minimum code size
}

TEST(GIFWriter, SortedGlobalTableOf217Colours) {
  gif::TGIFImage image;
  // 217 colours need 8 bits, so the global table is written as 256 entries with 217 to 255 zero.
  image.GlobalColorMap().Assign(Greys(217));
  image.GlobalColorMap().SetSortedFlag(true);
  AddFrame(image, 3, 1, {0, 100, 216}, {});
  const Bytes bytes = Save(image);
  // The sorted flag of the screen descriptor is a GIF89a bit, even without any extension.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // 0xFF sets the global-table bit, colour resolution 7, the sort bit and size field 7.
  EXPECT_EQ(bytes[10], 0xFF);
  // The frame descriptor follows the 13 header bytes and the 256 * 3 global table bytes.
  const std::size_t descriptor = 13 + 256 * 3;
  EXPECT_EQ(bytes[descriptor], 0x2C);
  // 0x00 means the frame has no local table and uses the global one.
  EXPECT_EQ(bytes[descriptor + 9], 0x00);
  EXPECT_EQ(bytes[descriptor + 10], 8);  // minimum code size from the document's bits
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.globalColorMap.size(), 256u);
  EXPECT_EQ(decoded.globalColorMap[216], (platform::Rgb{216, 216, 216}));
  EXPECT_EQ(decoded.globalColorMap[217], (platform::Rgb{0, 0, 0}));
  EXPECT_TRUE(decoded.frames[0].localColorMap.empty());
  EXPECT_EQ(decoded.frames[0].indices, (Bytes{0, 100, 216}));
}

TEST(GIFWriter, SortedLocalTableNeeds89a) {
  gif::TGIFImage image;
  gif::TGIFSubImage& frame = AddFrame(image, 2, 1, {0, 1}, Greys(2));
  frame.ColorMap().SetSortedFlag(true);
  const Bytes bytes = Save(image);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  // 0xA0 is the local-table bit 0x80 plus the sorted bit 0x20, with size field 0 for 2 entries.
  EXPECT_EQ(bytes[13 + 9], 0xA0);
}

TEST(GIFWriter, EmptyFrameWritesOnlyItsExtensions) {
  gif::TGIFImage image;
  AddFrame(image, 1, 1, {1}, Greys(2));
  auto* empty = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  empty->Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(empty, "hi"));
  const Bytes bytes = Save(image);
  // The empty frame adds no descriptor or image data: only its comment block, then the trailer
  // 0x3B.
  const Bytes tail(bytes.end() - 7, bytes.end());
  EXPECT_EQ(tail, (Bytes{0x21, 0xFE, 0x02, 'h', 'i', 0x00, 0x3B}));
}

TEST(GIFWriter, DocumentWithoutFramesFailsBeforeAnyByte) {
  gif::TGIFImage image;
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  gif::MemorySink sink;
  try {
    // A document with no frames fails the version check with "Unsupported GIF version" before
    // anything is written; the checks after it show an empty sink and an Ending notice at 0
    // percent.
    image.SaveToStream(sink);
    FAIL() << "saved a document without frames";
  } catch (const gif::GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  EXPECT_TRUE(sink.Bytes().empty());
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices[1].percent, 0);
}

TEST(GIFWriter, ProgressNoticesWhileSaving) {
  gif::TGIFImage image;
  for (int i = 0; i < 3; ++i) AddFrame(image, 1, 1, {0}, Greys(2));
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  Save(image);
  // One Starting notice, one per frame and one Ending, so three frames give 5.
  ASSERT_EQ(notices.size(), 5u);
  EXPECT_EQ(notices[0].stage, gif::ProgressStage::Starting);
  EXPECT_EQ(notices[0].sender, &image);
  // The frame percents are rounded: 1/3 gives 33 and 2/3 gives 67.
  const int percents[] = {33, 67, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(notices[1 + i].stage, gif::ProgressStage::Running);
    EXPECT_EQ(notices[1 + i].percent, percents[i]);
    // Per-frame notices come from the frame list; the Starting and Ending ones come from the
    // image.
    EXPECT_EQ(notices[1 + i].sender, &image.Images());
  }
  EXPECT_EQ(notices[4].stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices[4].percent, 100);
  for (const auto& n : notices) EXPECT_EQ(n.message, "Saving...");
}

TEST(GIFWriter, BadIndexAbortsTheWriteWithEndingNotice) {
  gif::TGIFImage image;
  // Index 2 lies outside the 2-entry table.
  AddFrame(image, 2, 1, {0, 2}, Greys(2));
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  gif::MemorySink sink;
  EXPECT_THROW(image.SaveToStream(sink), gif::GIFException);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices.back().percent, 0);
}

TEST(GIFWriter, ScreenPackedFieldsWithoutGlobalTable) {
  // Resolution and size field both come from the largest local table.
  gif::TGIFImage image;
  AddFrame(image, 1, 1, {0}, Greys(2));
  AddFrame(image, 1, 1, {0}, Greys(100));
  AddFrame(image, 1, 1, {0}, Greys(5));
  // The largest local table has 100 colours, which need 7 bits. Size field 6 and resolution 6 give
  // (6 << 4) | 6 = 0x66, with no global-table bit.
  EXPECT_EQ(image.Header().PackedFields(), 0x66);
}

TEST(GIFWriter, AnimatedDocumentsOfEveryModeDecodeInGiflib) {
  // Frames of odd sizes in every mode go through the whole document path and are read
  // back by giflib with the indices and tables we meant to write.
  using palette::ReductionMode;
  for (const ReductionMode mode :
       {ReductionMode::ReduceSystem20, ReductionMode::ReduceHalftone256, ReductionMode::ReduceGray4,
        ReductionMode::ReduceBlackWhite, ReductionMode::ReduceGray256, ReductionMode::ReduceWebSafe216,
        ReductionMode::ReduceOptimized}) {
    gif::TGIFImage image;
    // The largest width is 64 and the largest height 40, which the decoded screen must match.
    const int sizes[][2] = {{1, 1}, {2, 3}, {17, 5}, {33, 31}, {64, 1}, {1, 40}};
    for (const auto& s : sizes) {
      platform::Picture picture(s[0], s[1], 24);
      for (int y = 0; y < s[1]; ++y)
        for (int x = 0; x < s[0]; ++x)
          picture.setPixel(x, y, {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 9),
                                  static_cast<std::uint8_t>((x + y) * 3)});
      const int index = image.AppendFrame(palette::ReducePicture(picture, mode, palette::DitherKind::DitherFloydSteinberg));
      image.Frame(index).Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&image.Frame(index)))->SetDelay(4);
    }
    const Bytes bytes = Save(image);
    const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error << " mode " << int(mode);
    ASSERT_EQ(decoded.frames.size(), std::size(sizes));
    EXPECT_EQ(decoded.screenWidth, 64);
    EXPECT_EQ(decoded.screenHeight, 40);
    for (int i = 0; i < image.FrameCount(); ++i) {
      const gif::TGIFSubImage& frame = image.Frame(i);
      EXPECT_EQ(decoded.frames[i].width, frame.Width());
      EXPECT_EQ(decoded.frames[i].indices, frame.Pixels()) << "mode " << int(mode) << " frame " << i;
      const auto& written = frame.ColorMap().Entries();
      // The written table is padded to a power of two, so only the prefix of the decoded table is
      // compared.
      ASSERT_GE(decoded.frames[i].localColorMap.size(), written.size());
      EXPECT_TRUE(std::equal(written.begin(), written.end(), decoded.frames[i].localColorMap.begin()));
    }
  }
}

// Each test gets its own temporary folder. FilesInDir counts its entries to catch temporary files
// left behind.
class WriteToFileTest : public ::testing::Test {
 protected:
  std::string dir_ = testsupport::MakeTempDir("gif-write");
  std::string path_ = dir_ + "/out.gif";

  int FilesInDir() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
};

TEST_F(WriteToFileTest, WritesTheSameBytesAsTheStream) {
  gif::TGIFImage image;
  AddFrame(image, 2, 2, {0, 1, 1, 0}, Greys(2));
  image.WriteToFile(path_);
  EXPECT_EQ(testsupport::ReadFileBytes(path_), Save(image));
  // Only out.gif may remain after the write.
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(WriteToFileTest, FailedWriteLeavesTheExistingFileUntouched) {
  // A frame with an index outside its table aborts the write half-way.
  {
    std::ofstream old(path_, std::ios::binary);
    old << "previous good file";
  }
  gif::TGIFImage image;
  AddFrame(image, 2, 2, {0, 1, 1, 0}, Greys(2));
  // Index 7 is not in the 2-entry table, so the write fails while the second frame is written,
  // after the first.
  AddFrame(image, 2, 1, {0, 7}, Greys(2));
  try {
    image.WriteToFile(path_);
    FAIL() << "write of a bad frame succeeded";
  } catch (const gif::GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
  const Bytes kept = testsupport::ReadFileBytes(path_);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous good file");
  EXPECT_EQ(FilesInDir(), 1) << "a temporary file was left behind";
}

TEST_F(WriteToFileTest, UnwritableFolderIsReported) {
  gif::TGIFImage image;
  AddFrame(image, 1, 1, {0}, Greys(2));
  // The parent folder does not exist, so the write must throw and not create it.
  EXPECT_THROW(image.WriteToFile(dir_ + "/missing-folder/out.gif"), gif::GIFException);
}

TEST(FileSinkTest, ShortWriteThrows) {
  // Every write to /dev/full fails for lack of space.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
  // Unbuffered, so the failure shows up inside Write rather than later, at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  gif::FileSink sink(full, "/dev/full");
  const Bytes data(100, 1);
  EXPECT_THROW(sink.Write(data.data(), data.size()), gif::GIFException);
  std::fclose(full);
}

}  // namespace
