// The global colour table: merging equal colours across maps, the 255/256 limit, the
// nearest-by-channel-sum fallback, the transparent entry and the translated pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/global_color_table.h"
#include "gif/optimize.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colours = std::vector<platform::Rgb>;

constexpr platform::Rgb kBlack{0, 0, 0};
constexpr platform::Rgb kWhite{255, 255, 255};
constexpr platform::Rgb kRed{255, 0, 0};
constexpr platform::Rgb kGreen{0, 255, 0};
constexpr platform::Rgb kBlue{0, 0, 255};

// A frame from explicit indices and colours; an empty colour list leaves it on the global map.
gif::TGIFSubImage& AddFrame(gif::TGIFImage& image, int width, int height, const Bytes& pixels, const Colours& colours) {
  auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  if (!colours.empty()) frame->ColorMap().Assign(colours);
  frame->SetPixels(0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), pixels);
  image.Header().SetScreenWidth(std::max<std::uint16_t>(image.Header().ScreenWidth(), width));
  image.Header().SetScreenHeight(std::max<std::uint16_t>(image.Header().ScreenHeight(), height));
  return *frame;
}

void MakeTransparent(gif::TGIFSubImage& frame, int index) {
  auto* gce = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(index);
}

// The colour every pixel of a frame shows through its active map (-1 marks transparent).
std::vector<int> ShownColours(const gif::TGIFSubImage& frame) {
  std::vector<int> shown;
  for (std::uint8_t p : frame.Pixels()) {
    if (p == frame.TransparentIndex()) {
      shown.push_back(-1);
    } else {
      const platform::Rgb& c = frame.ActiveColorMap().Entry(p);
      shown.push_back(c.r | (c.g << 8) | (c.b << 16));
    }
  }
  return shown;
}

platform::Rgb Grey(int level) {
  return {static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level)};
}

TEST(BuildGlobalColorTable, MergesEqualColoursAndSortsByCombinedUse) {
  gif::TGIFImage image;
  // Green 3, red 1 in frame 0; red 5, blue 2 in frame 1: red 6 in all.
  AddFrame(image, 4, 1, {1, 0, 1, 1}, {kRed, kGreen, kWhite});
  AddFrame(image, 7, 1, {1, 1, 0, 1, 1, 0, 1}, {kBlue, kRed});
  std::vector<std::vector<int>> before;
  for (const gif::TGIFSubImage* f : image.Images()) before.push_back(ShownColours(*f));

  gif::BuildGlobalColorTable(image);

  EXPECT_EQ(image.GlobalColorMap().Entries(), (Colours{kRed, kGreen, kBlue})) << "unused white is gone";
  EXPECT_TRUE(image.GlobalColorMap().SortedFlag());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(image.Frame(i).ColorMap().Empty());
    EXPECT_EQ(ShownColours(image.Frame(i)), before[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(image.Frame(0).Pixels(), (Bytes{1, 0, 1, 1}));
  EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{0, 0, 2, 0, 0, 2, 0}));
}

TEST(BuildGlobalColorTable, WebSafeFramesWithTransparencyGiveAtMost217Entries) {
  // Every web-safe colour once in an 18 x 12 picture; the second frame changes two pixels
  // apart, so it keeps transparent pixels between them after cropping.
  platform::Picture all(18, 12, 24);
  for (int i = 0; i < 216; ++i)
    all.setPixel(i % 18, i / 18,
                 {static_cast<std::uint8_t>(51 * (i / 36)), static_cast<std::uint8_t>(51 * (i / 6 % 6)),
                  static_cast<std::uint8_t>(51 * (i % 6))});
  platform::Picture changed = all;
  changed.setPixel(2, 2, kWhite);
  changed.setPixel(6, 5, kWhite);
  gif::TGIFImage image;
  const auto webSafe = [](const platform::Picture& picture) {
    return palette::ReducePicture(picture, palette::ReductionMode::ReduceWebSafe216, palette::DitherKind::DitherNone);
  };
  image.AppendFrame(webSafe(all));
  image.AppendFrame(webSafe(changed));
  image.AppendFrame(webSafe(all));
  const std::vector<platform::Picture> before = testsupport::CompositeFrames([&] {
    gif::MemorySink sink;
    image.SaveToStream(sink);
    return testsupport::DecodeGifBytes(sink.Bytes());
  }());

  gif::OptimizeFrames(image, gif::kOptimizeAll);
  ASSERT_EQ(image.FrameCount(), 3);
  ASSERT_TRUE(image.Frame(1).Transparent());
  gif::BuildGlobalColorTable(image);

  const gif::TGIFColorMap& global = image.GlobalColorMap();
  EXPECT_EQ(global.Count(), 217);
  EXPECT_EQ(global.Entry(216), kBlack) << "the transparent entry comes last";
  EXPECT_EQ(std::set<int>({image.Frame(1).TransparentIndex(), image.Frame(2).TransparentIndex()}), std::set<int>{216});
  std::set<std::uint32_t> distinct;
  for (int i = 0; i < 216; ++i) distinct.insert(global.Colors(i));
  EXPECT_EQ(distinct.size(), 216u) << "genuine black is kept apart from the transparent black";

  gif::MemorySink sink;
  image.SaveToStream(sink);
  const testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(sink.Bytes());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.globalColorMap.size(), 256u);
  EXPECT_EQ(sink.Bytes()[10], 0xFF) << "global, 8-bit resolution, sorted, 256-entry table";
  for (const testsupport::DecodedFrame& f : decoded.frames) EXPECT_TRUE(f.localColorMap.empty());
  EXPECT_EQ(testsupport::CompositeFrames(decoded), before);
}

// 300 grey levels do not fit: the most used ones are kept, the rest are sent to the kept
// grey nearest by channel sum.
TEST(BuildGlobalColorTable, KeepsTheMostUsedColoursUpToTheLimit) {
  for (const bool transparent : {false, true}) {
    gif::TGIFImage image;
    // Frame 0: greys 0..149 twice each; frame 1: greys 150..255 and 44 reds once each.
    Colours firstColours, secondColours;
    Bytes firstPixels, secondPixels;
    for (int g = 0; g < 150; ++g) {
      firstColours.push_back(Grey(g));
      firstPixels.insert(firstPixels.end(), {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g)});
    }
    for (int g = 150; g < 256; ++g) {
      secondColours.push_back(Grey(g));
      secondPixels.push_back(static_cast<std::uint8_t>(g - 150));
    }
    for (int r = 0; r < 44; ++r) {
      secondColours.push_back({static_cast<std::uint8_t>(200 + r), 0, 0});
      secondPixels.push_back(static_cast<std::uint8_t>(106 + r));
    }
    if (transparent) {
      secondColours.push_back(kBlack);
      secondPixels.push_back(150);
    }
    AddFrame(image, static_cast<int>(firstPixels.size()), 1, firstPixels, firstColours);
    gif::TGIFSubImage& second = AddFrame(image, static_cast<int>(secondPixels.size()), 1, secondPixels, secondColours);
    if (transparent) MakeTransparent(second, 150);
    const std::vector<int> secondBefore = ShownColours(second);

    gif::BuildGlobalColorTable(image);

    const gif::TGIFColorMap& global = image.GlobalColorMap();
    const int limit = transparent ? 255 : 256;
    ASSERT_EQ(global.Count(), 256);
    for (int g = 0; g < 150; ++g) EXPECT_EQ(global.Entry(g), Grey(g)) << "greys used twice lead, in index order";
    if (transparent) {
      EXPECT_EQ(global.Entry(255), kBlack);
      EXPECT_EQ(image.Frame(1).TransparentIndex(), 255);
    }
    // The colours that did not fit: the trailing ones of frame 1 in its order.
    const Colours kept(global.Entries().begin(), global.Entries().begin() + limit);
    const std::vector<int> secondAfter = ShownColours(image.Frame(1));
    int replaced = 0;
    for (std::size_t p = 0; p < secondPixels.size(); ++p) {
      if (secondBefore[p] == -1) {
        EXPECT_EQ(secondAfter[p], -1);
        continue;
      }
      const platform::Rgb original = secondColours[secondPixels[p]];
      const bool fits = std::find(kept.begin(), kept.end(), original) != kept.end();
      const platform::Rgb expected = fits ? original : kept[static_cast<std::size_t>(gif::NearestByChannelSum(kept, original))];
      replaced += fits ? 0 : 1;
      EXPECT_EQ(secondAfter[p], expected.r | (expected.g << 8) | (expected.b << 16)) << "pixel " << p;
    }
    EXPECT_EQ(replaced, 300 - limit) << (transparent ? "with" : "without") << " transparency";
  }
}

TEST(NearestByChannelSum, SummedDifferencesLowestIndexOnTies) {
  struct Case {
    Colours kept;
    platform::Rgb colour;
    int expected;
  };
  const Case cases[] = {
      // (200,0,0) is 200 from black and |(-100) + 100 + 100| = 100 from grey 100, although
      // by absolute differences black would be nearer.
      {{kBlack, Grey(100)}, {200, 0, 0}, 1},
      // Red and green have the same channel sum: the lower index wins.
      {{kRed, kGreen}, {0, 0, 255}, 0},
      {{kGreen, kRed}, {0, 0, 255}, 0},
      {{kBlack, kWhite, Grey(128)}, {120, 130, 140}, 2},
      // The largest possible distance still gives a valid index.
      {{kBlack}, kWhite, 0},
      {{}, kWhite, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(gif::NearestByChannelSum(c.kept, c.colour), c.expected);
}

TEST(BuildGlobalColorTable, FramesOnTheGlobalMapShareOneHistogram) {
  gif::TGIFImage image;
  image.GlobalColorMap().Assign({kRed, kGreen, kBlue, kWhite});
  AddFrame(image, 3, 1, {2, 2, 0}, {});
  gif::TGIFSubImage& transparent = AddFrame(image, 3, 1, {3, 2, 3}, {});
  MakeTransparent(transparent, 3);  // white is the transparent index here, not a colour
  AddFrame(image, 2, 1, {0, 1}, {kWhite, kBlue});
  image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));  // an empty frame

  gif::BuildGlobalColorTable(image);

  // Blue 3 + 1, red 1, white 1 (frame 2), green 0: green dropped.
  EXPECT_EQ(image.GlobalColorMap().Entries(), (Colours{kBlue, kRed, kWhite, kBlack}));
  EXPECT_EQ(image.Frame(0).Pixels(), (Bytes{0, 0, 1}));
  EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{3, 0, 3}));
  EXPECT_EQ(image.Frame(1).TransparentIndex(), 3);
  EXPECT_EQ(image.Frame(2).Pixels(), (Bytes{2, 0}));
  EXPECT_FALSE(image.Frame(2).Transparent());
}

TEST(BuildGlobalColorTable, TransparencyNoPixelUsesIsDropped) {
  gif::TGIFImage image;
  gif::TGIFSubImage& frame = AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen, kBlue});
  MakeTransparent(frame, 2);
  gif::BuildGlobalColorTable(image);
  EXPECT_FALSE(frame.Transparent());
  EXPECT_FALSE(frame.GraphicControlExtension()->Transparent());
  EXPECT_EQ(frame.GraphicControlExtension()->TransparentColorIndex(), 0);
  EXPECT_EQ(image.GlobalColorMap().Entries(), (Colours{kRed, kGreen})) << "no transparent entry is added";
}

TEST(BuildGlobalColorTable, PixelsPastTheMapBecomeIndexZeroWithAWarning) {
  gif::TGIFImage image;
  std::vector<std::string> warnings;
  image.SetWarningHandler([&](const void*, const std::string& message) { warnings.push_back(message); });
  AddFrame(image, 4, 1, {1, 7, 1, 9}, {kRed, kGreen});
  gif::BuildGlobalColorTable(image);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Color not in color table", "Color not in color table"}));
  // Red counted twice (two damaged pixels), green twice: red, the lower index, first.
  EXPECT_EQ(image.GlobalColorMap().Entries(), (Colours{kRed, kGreen}));
  EXPECT_EQ(image.Frame(0).Pixels(), (Bytes{1, 0, 1, 0}));
}

}  // namespace
