// The GIF document model: frames, logical screen, colour maps, extensions and ownership.
#include "gif/gif_image.h"

#include <gtest/gtest.h>

#include <set>

#include "palette/color_reduction.h"

namespace {

using platform::Picture;
using platform::Rgb;

// Red rises across x and green down y, from 0 to 255, and blue is fixed at 90. max(..., 1) keeps a
// 1-pixel side from dividing by zero. For example, width 4 at x = 3 gives 3 * 255 / 3 = 255.
Picture Gradient(int width, int height) {
  Picture p(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.setPixel(x, y, {static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)),
                        static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)), 90});
  return p;
}

// The gradient as the indexed picture a frame is made from.
Picture IndexedGradient(int width, int height,
                        palette::ReductionMode mode = palette::ReductionMode::ReduceWebSafe216) {
  // No dithering, so the same size and mode always give the same indices. The default mode is
  // web-safe 216.
  return palette::ReducePicture(Gradient(width, height), mode, palette::DitherKind::DitherNone);
}

// Collects warning texts in order. The handler captures this, so the log must live as long as any
// image that holds the handler.
struct WarningLog {
  std::vector<std::string> messages;
  gif::WarningHandler Handler() {
    return [this](const void*, const std::string& m) { messages.push_back(m); };
  }
};

TEST(BitsForColors, Table) {
  const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {2, 1},   {3, 2},   {4, 2},   {5, 3},   {8, 3},
                                       {9, 4},   {16, 4},  {17, 5},  {32, 5},  {33, 6},  {64, 6},  {65, 7},
                                       {128, 7}, {129, 8}, {216, 8}, {256, 8}};
  // Each count maps to the fewest bits whose power of two holds it, with at least 1 bit for any
  // colour: 3 gives 2, 17 gives 5, 216 gives 8, and 0 gives 0.
  for (const auto& [count, bits] : cases) EXPECT_EQ(gif::BitsForColors(count), bits) << count;
}

TEST(ColorMap, CapacityStepsOverflowAndSortedFlag) {
  gif::TGIFImage image;
  gif::TGIFColorMap& map = image.GlobalColorMap();
  // An empty map reserves nothing. The checks below show capacity stepping to 16, 32, 64 and 256
  // as the count passes 0, 16, 32 and 64.
  EXPECT_EQ(map.Capacity(), 0);
  map.Add(gif::MakeGIFColor(1, 2, 3));
  EXPECT_EQ(map.Capacity(), 16);
  // Colors packs red into the low byte: (1, 2, 3) becomes 0x030201.
  EXPECT_EQ(map.Colors(0), 0x030201u);
  EXPECT_EQ(map.Entry(0), (Rgb{1, 2, 3}));
  for (int i = 1; i < 17; ++i) map.Add(Rgb{static_cast<std::uint8_t>(i), 0, 0});
  EXPECT_EQ(map.Capacity(), 32);
  while (map.Count() < 33) map.Add(Rgb{});
  EXPECT_EQ(map.Capacity(), 64);
  while (map.Count() < 256) map.Add(Rgb{});
  EXPECT_EQ(map.Capacity(), 256);
  map.SetSortedFlag(true);
  try {
    // The 257th Add must throw "Color table overflow" and leave the count at 256.
    map.Add(Rgb{});
    FAIL() << "added a 257th colour";
  } catch (const gif::GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_EQ(map.Count(), 256);
  map.Truncate(10);
  map.SetSortedFlag(true);
  // The flag was set right before this Add, so the check after it shows that any Add clears it.
  map.Add(Rgb{});
  EXPECT_FALSE(map.SortedFlag()) << "adding clears the sorted flag";
}

TEST(TGIFImage, DefaultsAndClear) {
  gif::TGIFImage image;
  // A new document uses LZW compression by default.
  EXPECT_EQ(image.Compressor(), gif::TGIFCompressor::LZW);
  image.AppendFrame(IndexedGradient(4, 3));
  image.GlobalColorMap().Add(Rgb{});
  // Clear drops the frames, empties the global map and sets the logical screen back to 0 x 0.
  image.Clear();
  EXPECT_EQ(image.FrameCount(), 0);
  EXPECT_TRUE(image.GlobalColorMap().Empty());
  EXPECT_EQ(image.Header().ScreenWidth(), 0);
  EXPECT_EQ(image.Header().ScreenHeight(), 0);
}

TEST(TGIFImage, EmptyPictureAppendsAnEmptyFrame) {
  gif::TGIFImage image;
  // A picture with no area still yields a frame and its index, but the frame is empty and the
  // screen does not grow.
  EXPECT_EQ(image.AppendFrame(Picture(0, 0, 24)), 0);
  EXPECT_EQ(image.AppendFrame(Picture(5, 0, 24)), 1);
  EXPECT_TRUE(image.Frame(0).Empty());
  EXPECT_TRUE(image.Frame(1).Empty());
  EXPECT_EQ(image.Header().ScreenWidth(), 0);
  EXPECT_EQ(image.Header().ScreenHeight(), 0);
}

TEST(TGIFImage, ScreenGrowsToTheLargestFrameWithWarnings) {
  gif::TGIFImage image;
  WarningLog log;
  image.SetWarningHandler(log.Handler());
  image.AppendFrame(IndexedGradient(10, 4));
  EXPECT_TRUE(log.messages.empty()) << "a 0 x 0 screen grows silently";
  // Width 6 fits the 10-wide screen but height 9 exceeds 4, so only the height warning comes,
  // followed by the general one.
  image.AppendFrame(IndexedGradient(6, 9));
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Image height too small for contained frames",
                                                    "Image exceeds Logical Screen size"}));
  log.messages.clear();
  // 12 x 12 exceeds both sides: the width warning, then height, then the general one, in that
  // order.
  image.AppendFrame(IndexedGradient(12, 12));
  EXPECT_EQ(log.messages,
            (std::vector<std::string>{"Image width too small for contained frames",
                                      "Image height too small for contained frames", "Image exceeds Logical Screen size"}));
  EXPECT_EQ(image.Header().ScreenWidth(), 12);
  EXPECT_EQ(image.Header().ScreenHeight(), 12);
  for (int i = 0; i < 3; ++i) {
    // Appended frames are always placed at the screen origin.
    EXPECT_EQ(image.Frame(i).Left(), 0);
    EXPECT_EQ(image.Frame(i).Top(), 0);
  }
  // Without a handler, warnings are dropped silently.
  gif::TGIFImage quiet;
  quiet.AppendFrame(IndexedGradient(2, 2));
  EXPECT_NO_THROW(quiet.AppendFrame(IndexedGradient(3, 3)));
}

TEST(TGIFImage, BlackWhiteFrameHasExactlyBlackAndWhite) {
  gif::TGIFImage image;
  image.AppendFrame(palette::ReduceToBlackWhite(Gradient(16, 8), false));
  const gif::TGIFSubImage& frame = image.Frame(0);
  EXPECT_EQ(frame.ColorMap().Entries(), (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
  std::set<int> used(frame.Pixels().begin(), frame.Pixels().end());
  // The gradient spans dark and light, so both indices of the black-and-white table are used.
  EXPECT_EQ(used, (std::set<int>{0, 1}));
}

TEST(TGIFImage, EightBitPictureIsTakenAsItIs) {
  Picture picture(3, 2, 8);
  // An 8-bit picture brings its own five-entry table; AppendFrame keeps the table and the indices
  // unchanged.
  picture.colorTable() = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
  const std::uint8_t indices[2][3] = {{4, 0, 1}, {2, 3, 4}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.row(y)[x] = indices[y][x];
  gif::TGIFImage image;
  image.AppendFrame(picture);
  EXPECT_EQ(image.Frame(0).ColorMap().Entries(), picture.colorTable());
  EXPECT_EQ(image.Frame(0).Pixels(), (std::vector<std::uint8_t>{4, 0, 1, 2, 3, 4}));
}

TEST(TGIFImage, ConvertingSendsProgressNotices) {
  gif::TGIFImage image;
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  // For 70 rows, the expected middle notices fall at rows 32 and 64: 32 * 100 / 70 = 45 and 64 *
  // 100 / 70 = 91 percent, in integer division.
  image.AppendFrame(IndexedGradient(4, 70));
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].stage, gif::ProgressStage::Starting);
  EXPECT_EQ(notices[1].percent, 32 * 100 / 70);
  EXPECT_EQ(notices[2].percent, 64 * 100 / 70);
  EXPECT_EQ(notices[3].stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices[3].percent, 100);
  for (const auto& n : notices) EXPECT_EQ(n.message, "Converting...");
}

TEST(TGIFImage, AssignAndCopyToPicture) {
  gif::TGIFImage image;
  image.AppendFrame(IndexedGradient(3, 3));
  const Picture source = palette::ReduceToBlackWhite(Gradient(20, 10), false);
  // AssignPicture replaces the earlier 3 x 3 frame: one frame remains and the screen takes the new
  // 20-pixel width.
  image.AssignPicture(source);
  EXPECT_EQ(image.FrameCount(), 1);
  EXPECT_EQ(image.Header().ScreenWidth(), 20);
  Picture out;
  ASSERT_TRUE(image.CopyToPicture(out));
  EXPECT_EQ(out, source);
  EXPECT_EQ(out.colorTable(), (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
  // After the pixels change the cached picture is gone; the copy follows the pixels.
  gif::TGIFSubImage& frame = image.Frame(0);
  std::vector<std::uint8_t> pixels(200, 1);
  // 200 ones are 20 * 10 pixels, covering the whole frame.
  frame.SetPixels(0, 0, 20, 10, pixels);
  ASSERT_TRUE(image.CopyToPicture(out));
  // Index 1 of the black-and-white table is white.
  EXPECT_EQ(out.pixel(5, 5), (Rgb{255, 255, 255}));
  // A first frame that does not cover the screen is not copied.
  frame.SetPosition(1, 0);
  Picture untouched;
  EXPECT_FALSE(image.CopyToPicture(untouched));
  EXPECT_TRUE(untouched.empty());
}

TEST(TGIFImage, FailedAppendLeavesTheListUnchanged) {
  gif::TGIFImage image;
  image.AppendFrame(IndexedGradient(2, 2));
  // A picture too wide for a GIF frame cannot be made into one.
  Picture tooWide(70000, 1, 8);
  tooWide.colorTable() = {{0, 0, 0}};
  EXPECT_THROW(image.AppendFrame(tooWide), gif::GIFException);
  // The throwing append must not leave a partial frame behind.
  EXPECT_EQ(image.FrameCount(), 1);
}

TEST(TGIFImage, FailedConversionSendsTheEndingNoticeAndDropsTheFrame) {
  gif::TGIFImage image;
  image.AppendFrame(IndexedGradient(2, 2));
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  // A true-colour picture is not reduced by the document: it is refused.
  try {
    // The picture is 24-bit, so AppendFrame throws kErrPictureNotIndexed after its Starting notice
    // and ends with an Ending notice at 0 percent.
    image.AppendFrame(Gradient(5, 7));
    ADD_FAILURE() << "a 24-bit picture was taken as a frame";
  } catch (const gif::GIFException& e) {
    EXPECT_STREQ(e.what(), gif::kErrPictureNotIndexed);
  }
  EXPECT_EQ(image.FrameCount(), 1);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].stage, gif::ProgressStage::Starting);
  EXPECT_EQ(notices[1].stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices[1].percent, 0);
  // The screen had already grown to the picture, as documented.
  EXPECT_EQ(image.Header().ScreenWidth(), 5);
}

TEST(GraphicControl, CreationAndDestructionKeepTheFrameConsistent) {
  gif::TGIFImage image;
  image.AppendFrame(IndexedGradient(4, 4));
  gif::TGIFSubImage& frame = image.Frame(0);
  // Add takes ownership and returns the raw pointer. Constructing the extension with its frame
  // already registers it as the frame's graphic control, as the loose case below shows.
  auto* first = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  EXPECT_EQ(frame.GraphicControlExtension(), first);
  EXPECT_EQ(first->Delay(), 0);
  EXPECT_EQ(first->Disposal(), 0);
  EXPECT_FALSE(first->Transparent());
  auto* second = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  EXPECT_EQ(frame.GraphicControlExtension(), first) << "a second one does not replace the first";
  first->SetTransparent(true);
  // The frame's transparency comes from its registered graphic control.
  EXPECT_TRUE(frame.Transparent());
  // Destroying the first: out of the list, transparency cleared, reference cleared.
  frame.Extensions().Delete(first);
  EXPECT_EQ(frame.Extensions().Count(), 1);
  EXPECT_FALSE(frame.Transparent());
  EXPECT_EQ(frame.GraphicControlExtension(), nullptr);
  // A raw delete of a listed extension removes it from the list too.
  delete second;
  EXPECT_EQ(frame.Extensions().Count(), 0);
  // One created but never appended is written nowhere and cleans up after itself.
  {
    // A stack extension is registered on the frame while it lives and unregisters when its scope
    // ends.
    gif::TGIFGraphicControlExtension loose(&frame);
    EXPECT_EQ(frame.GraphicControlExtension(), &loose);
    EXPECT_EQ(frame.Extensions().Count(), 0);
  }
  EXPECT_EQ(frame.GraphicControlExtension(), nullptr);
}

TEST(GraphicControl, TransparentIndexIsCheckedAgainstTheActiveMap) {
  gif::TGIFImage image;
  WarningLog log;
  image.SetWarningHandler(log.Handler());
  image.AppendFrame(IndexedGradient(4, 4, palette::ReductionMode::ReduceGray4));
  gif::TGIFSubImage& frame = image.Frame(0);
  auto* gce = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  // The Gray4 map has 4 entries, so 3 is accepted. 4 is out of range: the index becomes 0 and
  // "Invalid color index" is warned.
  gce->SetTransparentColorIndex(3);
  EXPECT_EQ(gce->TransparentColorIndex(), 3);
  EXPECT_TRUE(log.messages.empty());
  gce->SetTransparentColorIndex(4);
  EXPECT_EQ(gce->TransparentColorIndex(), 0);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"Invalid color index"}));
}

TEST(Ownership, DestroyingAFrameRemovesItFromTheDocument) {
  gif::TGIFImage image;
  image.AppendFrame(IndexedGradient(2, 2));
  image.AppendFrame(IndexedGradient(2, 2));
  gif::TGIFSubImage* first = &image.Frame(0);
  first->Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(first));
  first->Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(first));
  first->Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(first, "x"));
  // Deleting the frame directly removes it from the image's list; its three extensions go with it.
  delete first;
  EXPECT_EQ(image.FrameCount(), 1);
  image.Images().Delete(0);
  EXPECT_EQ(image.FrameCount(), 0);
  // Detaching hands ownership to the caller.
  image.AppendFrame(IndexedGradient(2, 2));
  // Remove hands the frame out as a unique_ptr, so the caller owns it after the list lets go.
  std::unique_ptr<gif::TGIFSubImage> taken = image.Images().Remove(0);
  EXPECT_EQ(image.FrameCount(), 0);
  EXPECT_EQ(taken->Width(), 2);
}

TEST(ColorMap, CompactSortsByUseAndDropsUnusedColours) {
  gif::TGIFImage image;
  auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  frame->ColorMap().Assign({{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
  // Index 2 is used 4 times, 1 twice, and 0 and 3 never. Compact orders by use, giving 30 then 20,
  // remaps 2 to 0 and keeps 1 as 1, drops both unused colours, and remaps the transparent index,
  // which stays 1.
  frame->SetPixels(0, 0, 6, 1, {2, 2, 2, 1, 2, 1});
  auto* gce = frame->Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(frame));
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  frame->ColorMap().Compact();
  EXPECT_TRUE(frame->ColorMap().SortedFlag());
  EXPECT_EQ(frame->ColorMap().Entries(), (std::vector<Rgb>{{30, 0, 0}, {20, 0, 0}}));
  EXPECT_EQ(frame->Pixels(), (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 1}));
  EXPECT_EQ(gce->TransparentColorIndex(), 1);
  // Already in use order: nothing changes, not even unused colours are dropped.
  auto* second = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  second->ColorMap().Assign({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  second->SetPixels(0, 0, 3, 1, {0, 0, 1});
  // The counts 2, 1, 0 are already in falling order, so Compact only sets the sorted flag, and the
  // unused third colour stays.
  second->ColorMap().Compact();
  EXPECT_TRUE(second->ColorMap().SortedFlag());
  EXPECT_EQ(second->ColorMap().Count(), 3);
  EXPECT_EQ(second->Pixels(), (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST(ColorMap, GlobalMapCountsAndRemapsOnlyFramesUsingIt) {
  gif::TGIFImage image;
  image.GlobalColorMap().Assign({{1, 1, 1}, {2, 2, 2}});
  auto* global = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  global->SetPixels(0, 0, 3, 1, {1, 1, 0});
  auto* local = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  local->ColorMap().Assign({{9, 9, 9}, {8, 8, 8}});
  local->SetPixels(0, 0, 3, 1, {0, 0, 0});
  EXPECT_TRUE(global->UsesGlobalColorMap());
  EXPECT_FALSE(local->UsesGlobalColorMap());
  std::array<std::uint32_t, 256> counts{};
  // Only frames without a local map count: the local frame's three zeros are skipped, leaving 1
  // for index 0 and 2 for index 1.
  image.GlobalColorMap().CountUsage(counts);
  EXPECT_EQ(counts[0], 1u);
  EXPECT_EQ(counts[1], 2u);
  // Index 1 is used more, so the two global entries swap; the global frame is remapped and the
  // local one is left alone.
  image.GlobalColorMap().Compact();
  EXPECT_EQ(global->Pixels(), (std::vector<std::uint8_t>{0, 0, 1}));
  EXPECT_EQ(local->Pixels(), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(image.GlobalColorMap().Entries(), (std::vector<Rgb>{{2, 2, 2}, {1, 1, 1}}));
}

}  // namespace
