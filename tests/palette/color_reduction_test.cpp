// Colour reduction: fixed palettes, the four lookups, the octree palette, and the
// dithering engines driving them.
#include "palette/color_reduction.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <set>

#include "palette/color_lookup.h"
#include "palette/color_quantizer.h"
#include "palette/dither.h"
#include "palette/fixed_palettes.h"
#include "pictures.h"

namespace {

using palette::DitherKind;
using palette::ReductionMode;
using platform::Picture;
using platform::Rgb;
using testsupport::FlatPicture;

std::uint8_t IndexAt(const Picture& p, int x, int y) { return p.row(y)[x]; }

TEST(FixedPalettes, SizesAndKnownEntries) {
  EXPECT_EQ(palette::System20Palette().size(), 20u);
  EXPECT_EQ(palette::System20Palette()[8], (Rgb{192, 220, 192}));
  EXPECT_EQ(palette::System20Palette()[10], (Rgb{255, 251, 240}));
  EXPECT_EQ(palette::System20Palette()[19], (Rgb{255, 255, 255}));
  const auto& halftone = palette::Halftone256Palette();
  ASSERT_EQ(halftone.size(), 256u);
  EXPECT_TRUE(std::equal(halftone.begin(), halftone.begin() + 10, palette::System20Palette().begin()));
  EXPECT_TRUE(std::equal(halftone.end() - 10, halftone.end(), palette::System20Palette().begin() + 10));
  // Between the static colours: the 8 x 8 x 4 cube of a true-colour screen's halftone
  // palette, red fastest, in steps of 32 (red, green) and 64 (blue).
  for (int i = 10; i < 246; ++i)
    ASSERT_EQ(halftone[i], (Rgb{static_cast<std::uint8_t>(32 * (i & 7)), static_cast<std::uint8_t>(32 * ((i >> 3) & 7)),
                                static_cast<std::uint8_t>(64 * (i >> 6))}))
        << "halftone entry " << i;
  EXPECT_EQ(halftone[10], (Rgb{64, 32, 0}));
  EXPECT_EQ(halftone[245], (Rgb{160, 192, 192}));
  EXPECT_EQ(halftone[164], (Rgb{128, 128, 128})) << "128 grey is in the cube as well";
  EXPECT_EQ(palette::WebSafe216Palette()[129], (Rgb{153, 153, 153}));
  EXPECT_EQ(palette::WebSafe216Palette()[36 * 5 + 6 * 2 + 1], (Rgb{255, 102, 51}));
  EXPECT_EQ(palette::Gray4Palette(), (std::vector<Rgb>{{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}));
}

TEST(Lookups, WebSafeLevelsChangeAt48And201) {
  struct Case {
    int value;
    int level;
  };
  for (const Case c : {Case{0, 0}, Case{47, 0}, Case{48, 1}, Case{98, 1}, Case{99, 2}, Case{149, 2}, Case{150, 3},
                       Case{200, 3}, Case{201, 4}, Case{251, 4}, Case{252, 5}, Case{255, 5}}) {
    Rgb colour;
    const int index = palette::TNetscapeColorLookup::Find(c.value, c.value, c.value, colour);
    EXPECT_EQ(index, 43 * c.level) << c.value;
    EXPECT_EQ(colour.r, 51 * c.level) << c.value;
  }
  // The worked cases through ReducePicture.
  Picture p(2, 1, 24);
  p.setPixel(0, 0, {200, 200, 200});
  p.setPixel(1, 0, {201, 201, 201});
  const Picture out = palette::ReducePicture(p, ReductionMode::ReduceWebSafe216, DitherKind::DitherNone);
  EXPECT_EQ(IndexAt(out, 0, 0), 129);
  EXPECT_EQ(IndexAt(out, 1, 0), 172);
  EXPECT_EQ(out.colorTable()[172], (Rgb{204, 204, 204}));
  EXPECT_EQ(out.colorTable().size(), 216u);
}

TEST(Lookups, MonochromeThresholdAndGrey) {
  Rgb colour;
  EXPECT_EQ(palette::TMonochromeLookup::Find(127, 127, 127, colour), 0);
  EXPECT_EQ(colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(palette::TMonochromeLookup::Find(128, 128, 128, colour), 1);
  EXPECT_EQ(colour, (Rgb{255, 255, 255}));
  // Pure red: 77 * 255 is far below the threshold; yellow is above it.
  EXPECT_EQ(palette::TMonochromeLookup::Find(255, 0, 0, colour), 0);
  EXPECT_EQ(palette::TMonochromeLookup::Find(255, 255, 0, colour), 1);
  EXPECT_EQ(palette::TGrayScaleLookup::Find(255, 255, 255, colour), 255);
  EXPECT_EQ(palette::TGrayScaleLookup::Find(100, 0, 0, colour), (77 * 100) >> 8);
  EXPECT_EQ(colour, (Rgb{30, 30, 30}));
}

// Brute force nearest entry by sum of absolute differences, lowest index on ties.
int Nearest(const std::vector<Rgb>& palette, int r, int g, int b) {
  int best = 1 << 30, bestIndex = -1;
  for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
    const int d = std::abs(r - palette[i].r) + std::abs(g - palette[i].g) + std::abs(b - palette[i].b);
    if (d < best) best = d, bestIndex = i;
  }
  return bestIndex;
}

int BucketKey(int r, int g, int b) { return (r >> 3) + 32 * (g >> 3) + 1024 * (b >> 3); }

TEST(FastColorLookup, MatchesBruteForceWhereTheCacheIsExact) {
  // Exact for the first colour looked up in a bucket that no palette entry owns: feed
  // each bucket once, with random colours, on several palettes.
  std::mt19937 rng(5);
  for (const auto* palette : {&palette::System20Palette(), &palette::Halftone256Palette(), &palette::Gray4Palette()}) {
    std::set<int> ownedByPalette;
    for (const Rgb c : *palette) ownedByPalette.insert(BucketKey(c.r, c.g, c.b));
    palette::TFastColorLookup lookup(*palette);
    std::set<int> seen;
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
      const int r = rng() & 255, g = rng() & 255, b = rng() & 255;
      const int key = BucketKey(r, g, b);
      if (ownedByPalette.count(key) || !seen.insert(key).second) continue;
      Rgb colour;
      const int index = lookup.Find(r, g, b, colour);
      ASSERT_EQ(index, Nearest(*palette, r, g, b)) << r << "," << g << "," << b;
      EXPECT_EQ(colour, (*palette)[index]);
      ++checked;
    }
    EXPECT_GT(checked, 5000);
    // Every palette colour maps to the lowest entry of its bucket, without search.
    for (int i = 0; i < static_cast<int>(palette->size()); ++i) {
      Rgb colour;
      const Rgb c = (*palette)[i];
      int owner = 0;
      while (BucketKey((*palette)[owner].r, (*palette)[owner].g, (*palette)[owner].b) != BucketKey(c.r, c.g, c.b)) ++owner;
      EXPECT_EQ(lookup.Find(c.r, c.g, c.b, colour), owner) << i;
    }
  }
}

TEST(FastColorLookup, CachedAnswerWinsOverACloserEntry) {
  // The documented inexactness: (0,0,0) and (7,7,7) share a bucket owned by black; a
  // palette entry of (8,8,8) would be closer to (7,7,7), yet the cache answers black.
  const std::vector<Rgb> palette = {{0, 0, 0}, {8, 8, 8}, {255, 255, 255}};
  palette::TFastColorLookup lookup(palette);
  Rgb colour;
  EXPECT_EQ(Nearest(palette, 7, 7, 7), 1);
  EXPECT_EQ(lookup.Find(7, 7, 7, colour), 0);
}

TEST(FastColorLookup, FirstSearchInABucketAnswersTheLaterColours) {
  // 97 and 103 share bucket 12, which no entry owns. The first search (97) finds 90;
  // 103 then gets 90 too although 110 is nearer.
  const std::vector<Rgb> palette = {{90, 90, 90}, {110, 110, 110}};
  palette::TFastColorLookup lookup(palette);
  Rgb colour;
  EXPECT_EQ(lookup.Find(97, 97, 97, colour), 0);
  EXPECT_EQ(lookup.Find(103, 103, 103, colour), 0);
  EXPECT_EQ(Nearest(palette, 103, 103, 103), 1);
  // The other order caches 110 for the bucket.
  palette::TFastColorLookup other(palette);
  EXPECT_EQ(other.Find(103, 103, 103, colour), 1);
  EXPECT_EQ(other.Find(97, 97, 97, colour), 1);
}

TEST(FastColorLookup, LowestIndexOwnsABucketAndWinsTies) {
  const std::vector<Rgb> palette = {{10, 0, 0}, {9, 0, 0}, {20, 0, 0}, {0, 0, 0}};
  palette::TFastColorLookup lookup(palette);
  Rgb colour;
  // (10,0,0) and (9,0,0) share bucket 1: the lower index owns it.
  EXPECT_EQ(lookup.Find(9, 0, 0, colour), 0);
  // (15,0,0) in an unowned bucket: distances 5 to index 0 and to index 2; index 0 wins.
  EXPECT_EQ(lookup.Find(15, 0, 0, colour), 0);
}

TEST(FastColorLookup, System20SameBucketSameIndex) {
  // Two colours of one bucket get the index of whichever was looked up first.
  for (const bool darkFirst : {true, false}) {
    Picture p(2, 1, 24);
    const Rgb dark{96, 96, 96}, light{103, 103, 103};
    p.setPixel(0, 0, darkFirst ? dark : light);
    p.setPixel(1, 0, darkFirst ? light : dark);
    const Picture out = palette::ReducePicture(p, ReductionMode::ReduceSystem20, DitherKind::DitherNone);
    EXPECT_EQ(IndexAt(out, 0, 0), IndexAt(out, 1, 0));
    const Rgb first = darkFirst ? dark : light;
    EXPECT_EQ(IndexAt(out, 0, 0), Nearest(palette::System20Palette(), first.r, first.g, first.b));
  }
}

TEST(Octree, OneColourGivesOneLeaf) {
  const Picture out = palette::ReducePicture(FlatPicture(9, 7, 24, {12, 34, 56}), ReductionMode::ReduceOptimized, DitherKind::DitherNone);
  ASSERT_EQ(out.colorTable().size(), 256u);
  EXPECT_EQ(out.colorTable()[0], (Rgb{12, 34, 56}));
  for (std::size_t i = 1; i < 256; ++i) EXPECT_EQ(out.colorTable()[i], (Rgb{0, 0, 0})) << i;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(IndexAt(out, x, y), 0);
}

TEST(Octree, LargeOneColourAreaKeepsItsColour) {
  // 17 million white pixels in one leaf: 255 x 17e6 overflows a 32-bit channel sum, which
  // would turn the palette entry into a wrong colour.
  palette::TColorQuantizer quantizer(256);
  for (int i = 0; i < 17'000'000; ++i) quantizer.AddColor(255, 255, 255);
  quantizer.AddColor(0, 0, 0);
  EXPECT_EQ(quantizer.Palette(), (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
}

TEST(Octree, PaletteBitsLimitTheTable) {
  const Picture out = palette::ReducePicture(FlatPicture(2, 2, 24, {1, 2, 3}), ReductionMode::ReduceOptimized, DitherKind::DitherNone, 4);
  EXPECT_EQ(out.colorTable().size(), 16u);
}

TEST(Octree, ThreeHundredColoursReduceMostRecentLevel7NodesFirst) {
  // Colours 0..255 are (k, 0, 0): 128 level-7 nodes of two leaves each fill the tree.
  // Colours 256..299 are (k - 256, 255, 0). Each even red of them opens a new level-7
  // node and leaf (257 leaves): the newest level-7 node (its own, one child) is merged
  // first, which frees nothing, then the next newest, the pair (254, 255), and so on down.
  // The odd reds then land in the merged green leaves.
  Picture source(300, 1, 24);
  for (int k = 0; k < 300; ++k)
    source.setPixel(k, 0, k < 256 ? Rgb{static_cast<std::uint8_t>(k), 0, 0}
                                  : Rgb{static_cast<std::uint8_t>(k - 256), 255, 0});
  palette::TColorQuantizer quantizer(256);
  for (int k = 0; k < 300; ++k) {
    const Rgb c = source.pixel(k, 0);
    quantizer.AddColor(c.r, c.g, c.b);
    ASSERT_LE(quantizer.LeafCount(), 256) << k;
  }
  std::vector<Rgb> expected;
  for (int r = 0; r < 128; ++r) expected.push_back({static_cast<std::uint8_t>(r), 0, 0});  // child 0: red < 128
  for (int m = 0; m < 22; ++m) expected.push_back({static_cast<std::uint8_t>(2 * m), 255, 0});  // child 2
  for (int r = 128; r < 212; ++r) expected.push_back({static_cast<std::uint8_t>(r), 0, 0});  // child 4, unmerged
  for (int j = 106; j < 128; ++j) expected.push_back({static_cast<std::uint8_t>(2 * j), 0, 0});  // merged pairs
  EXPECT_EQ(quantizer.Palette(), expected);
  const Picture out = palette::ReducePicture(source, ReductionMode::ReduceOptimized, DitherKind::DitherNone);
  EXPECT_EQ(out.colorTable(), expected);
}

TEST(Octree, ReductionMergesTheNewestDeepestNode) {
  // Three leaves allowed. Colours a, b share a level-7 node N1; c, d share N2 (created
  // after N1). Adding d makes 4 leaves: N2 (the newest level-7 node) is merged.
  palette::TColorQuantizer quantizer(3);
  quantizer.AddColor(0, 0, 10);   // a
  quantizer.AddColor(0, 0, 11);   // b
  quantizer.AddColor(0, 0, 100);  // c
  EXPECT_EQ(quantizer.LeafCount(), 3);
  quantizer.AddColor(0, 0, 101);  // d
  EXPECT_EQ(quantizer.LeafCount(), 3);
  EXPECT_EQ(quantizer.Palette(), (std::vector<Rgb>{{0, 0, 10}, {0, 0, 11}, {0, 0, 100}}));
  // A merged node keeps collecting: another 101 moves the average.
  quantizer.AddColor(0, 0, 101);
  quantizer.AddColor(0, 0, 101);
  EXPECT_EQ(quantizer.Palette()[2], (Rgb{0, 0, (100 + 3 * 101) / 4}));
}

// A plain octree written from the rules, with nodes in a vector and no shortcuts: the
// reference for the quantizer on pictures with many reductions and runs of one colour.
std::vector<Rgb> ReferenceOctree(const std::vector<Rgb>& pixels, int maxColours) {
  struct Node {
    bool leaf = false;
    std::uint64_t n = 0, r = 0, g = 0, b = 0;
    std::array<int, 8> child;
    Node() { child.fill(-1); }
  };
  std::vector<Node> nodes;
  std::array<std::vector<int>, 8> reducible;  // back = most recently created
  int leaves = 0;
  int root = -1;
  auto make = [&](int level) {
    nodes.emplace_back();
    const int id = static_cast<int>(nodes.size()) - 1;
    if (level == 8) {
      nodes[id].leaf = true;
      ++leaves;
    } else {
      reducible[level].push_back(id);
    }
    return id;
  };
  for (const Rgb c : pixels) {
    if (root < 0) root = make(0);
    int node = root;
    for (int level = 0;; ++level) {
      if (nodes[node].leaf) {
        nodes[node].n += 1, nodes[node].r += c.r, nodes[node].g += c.g, nodes[node].b += c.b;
        break;
      }
      const int s = 7 - level;
      const int k = ((c.r >> s) & 1) * 4 + ((c.g >> s) & 1) * 2 + ((c.b >> s) & 1);
      if (nodes[node].child[k] < 0) {
        const int id = make(level + 1);
        nodes[node].child[k] = id;
      }
      node = nodes[node].child[k];
    }
    while (leaves > maxColours) {
      int level = 7;
      while (level > 0 && reducible[level].empty()) --level;
      const int id = reducible[level].back();
      reducible[level].pop_back();
      int children = 0;
      for (int& ch : nodes[id].child) {
        if (ch < 0) continue;
        nodes[id].n += nodes[ch].n, nodes[id].r += nodes[ch].r, nodes[id].g += nodes[ch].g, nodes[id].b += nodes[ch].b;
        ch = -1;
        ++children;
      }
      nodes[id].leaf = true;
      leaves -= children - 1;
    }
  }
  std::vector<Rgb> palette;
  std::function<void(int)> visit = [&](int id) {
    if (id < 0) return;
    const Node& nd = nodes[id];
    if (nd.leaf) {
      palette.push_back(nd.n == 0 ? Rgb{} : Rgb{static_cast<std::uint8_t>(nd.r / nd.n), static_cast<std::uint8_t>(nd.g / nd.n),
                                                static_cast<std::uint8_t>(nd.b / nd.n)});
      return;
    }
    for (const int ch : nd.child) visit(ch);
  };
  visit(root);
  return palette;
}

TEST(Octree, MatchesAPlainReferenceOnRunsAndManyReductions) {
  std::mt19937 rng(21);
  for (const int maxColours : {2, 16, 256}) {
    std::vector<Rgb> pixels;
    while (pixels.size() < 20000) {
      const Rgb c{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng() & 0xF0), static_cast<std::uint8_t>(rng())};
      const int run = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < run; ++i) pixels.push_back(c);
    }
    palette::TColorQuantizer quantizer(maxColours);
    for (const Rgb c : pixels) quantizer.AddColor(c.r, c.g, c.b);
    EXPECT_EQ(quantizer.Palette(), ReferenceOctree(pixels, maxColours)) << maxColours;
  }
}

TEST(ReducePicture, EveryModeKeepsSizeAndPaletteAndIndicesInRange) {
  std::mt19937 rng(9);
  Picture source(37, 23, 32);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      source.setPixel(x, y, {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())});
  struct Case {
    ReductionMode mode;
    std::size_t entries;
  };
  for (const Case c : {Case{ReductionMode::ReduceSystem20, 20}, Case{ReductionMode::ReduceHalftone256, 256},
                       Case{ReductionMode::ReduceGray4, 4}, Case{ReductionMode::ReduceBlackWhite, 2},
                       Case{ReductionMode::ReduceGray256, 256}, Case{ReductionMode::ReduceWebSafe216, 216},
                       Case{ReductionMode::ReduceOptimized, 256}}) {
    for (const DitherKind dither : {DitherKind::DitherNone, DitherKind::DitherFloydSteinberg, DitherKind::DitherStucki}) {
      const Picture out = palette::ReducePicture(source, c.mode, dither);
      EXPECT_EQ(out.width(), 37);
      EXPECT_EQ(out.height(), 23);
      EXPECT_EQ(out.depth(), 8);
      ASSERT_EQ(out.colorTable().size(), c.entries) << int(c.mode);
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_LT(IndexAt(out, x, y), c.entries);
    }
  }
  EXPECT_THROW(palette::ReducePicture(source, ReductionMode::ReduceNone, DitherKind::DitherNone), palette::ReductionError);
}

TEST(ReducePicture, EightBitSourceIsReadThroughItsTable) {
  Picture source(2, 1, 8);
  source.colorTable() = {{0, 0, 0}, {255, 255, 255}};
  source.row(0)[0] = 1;
  const Picture out = palette::ReducePicture(source, ReductionMode::ReduceBlackWhite, DitherKind::DitherNone);
  EXPECT_EQ(IndexAt(out, 0, 0), 1);
  EXPECT_EQ(IndexAt(out, 1, 0), 0);
}

TEST(Dithering, ColoursInThePaletteDitherLikeNone) {
  // Zero error everywhere: every kind gives the indices of DitherNone.
  std::mt19937 rng(2);
  struct Case {
    ReductionMode mode;
    const std::vector<Rgb>* palette;
  };
  for (const Case c : {Case{ReductionMode::ReduceWebSafe216, &palette::WebSafe216Palette()},
                       Case{ReductionMode::ReduceHalftone256, &palette::Halftone256Palette()}}) {
    const ReductionMode mode = c.mode;
    Picture source(31, 17, 24);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 31; ++x) source.setPixel(x, y, (*c.palette)[rng() % c.palette->size()]);
    const Picture none = palette::ReducePicture(source, mode, DitherKind::DitherNone);
    EXPECT_EQ(palette::ReducePicture(source, mode, DitherKind::DitherFloydSteinberg), none);
    EXPECT_EQ(palette::ReducePicture(source, mode, DitherKind::DitherStucki), none);
  }
}

TEST(Dithering, FlatMidGreyBlackWhite) {
  const Picture grey = FlatPicture(8, 6, 24, {128, 128, 128});
  const Picture none = palette::ReducePicture(grey, ReductionMode::ReduceBlackWhite, DitherKind::DitherNone);
  const Picture fs = palette::ReducePicture(grey, ReductionMode::ReduceBlackWhite, DitherKind::DitherFloydSteinberg);
  const Picture stucki = palette::ReducePicture(grey, ReductionMode::ReduceBlackWhite, DitherKind::DitherStucki);
  std::set<int> stuckiIndices;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(IndexAt(none, x, y), 1);
      EXPECT_EQ(IndexAt(fs, x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
      stuckiIndices.insert(IndexAt(stucki, x, y));
    }
  EXPECT_EQ(stuckiIndices, (std::set<int>{0, 1}));
}

// A hand-written reference of the diffusion rules for one channel of a grey picture in
// black and white, written straight from the kernel tables: used to check the engines.
std::vector<int> ReferenceDither(const std::vector<int>& grey, int width, int height, bool stucki) {
  const int divisor = stucki ? 42 : 16;
  std::vector<long> acc(static_cast<std::size_t>(width) * height, 0);
  std::vector<int> out(acc.size());
  auto add = [&](int x, int y, long value) {
    if (x >= 0 && x < width && y < height) acc[static_cast<std::size_t>(y) * width + x] += value;
  };
  for (int y = 0; y < height; ++y) {
    const int d = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = d > 0 ? i : width - 1 - i;
      const long sum = acc[static_cast<std::size_t>(y) * width + x];
      const long step = (sum + divisor / 2) / divisor;
      const int corrected = static_cast<int>(std::clamp<long>(grey[y * width + x] + step, 0, 255));
      const int white = 256 * corrected > 32512 ? 1 : 0;
      out[y * width + x] = white;
      const int e = corrected - (white ? 255 : 0);
      if (!stucki) {
        add(x + d, y, 7 * e);
        add(x - d, y + 1, 3 * e);
        add(x, y + 1, 5 * e);
        add(x + d, y + 1, 1 * e);
      } else {
        add(x + d, y, 8 * e);
        add(x + 2 * d, y, 4 * e);
        const int below[5] = {2, 4, 8, 4, 2}, after[5] = {1, 2, 4, 2, 1};
        for (int o = -2; o <= 2; ++o) {
          add(x + o * d, y + 1, below[o + 2] * e);
          add(x + o * d, y + 2, after[o + 2] * e);
        }
      }
    }
  }
  return out;
}

TEST(Dithering, EnginesMatchTheReferenceIncludingEdgesAndOneColumn) {
  std::mt19937 rng(4);
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{1, 9}, Case{2, 5}, Case{3, 3}, Case{13, 11}, Case{1, 1}, Case{40, 2}}) {
    std::vector<int> grey(static_cast<std::size_t>(c.width) * c.height);
    Picture source(c.width, c.height, 24);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int v = static_cast<int>(rng() % 256);
        grey[y * c.width + x] = v;
        source.setPixel(x, y, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)});
      }
    for (const bool stucki : {false, true}) {
      const Picture out = palette::ReducePicture(source, ReductionMode::ReduceBlackWhite,
                                             stucki ? DitherKind::DitherStucki : DitherKind::DitherFloydSteinberg);
      const std::vector<int> expected = ReferenceDither(grey, c.width, c.height, stucki);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          ASSERT_EQ(IndexAt(out, x, y), expected[y * c.width + x])
              << (stucki ? "Stucki " : "FS ") << c.width << "x" << c.height << " at " << x << "," << y;
    }
  }
}

TEST(Dithering, OnePixelWidePassesOnlyVerticalError) {
  // Column of 100 grey: row 0 black (error 100); Floyd-Steinberg passes 5/16 down:
  // (500 + 8) / 16 = 31, so row 1 sees 131 and turns white.
  const Picture out = palette::ReducePicture(FlatPicture(1, 2, 24, {100, 100, 100}), ReductionMode::ReduceBlackWhite,
                                         DitherKind::DitherFloydSteinberg);
  EXPECT_EQ(IndexAt(out, 0, 0), 0);
  EXPECT_EQ(IndexAt(out, 0, 1), 1);
  // Stucki passes 8/42 to the next row: (800 + 21) / 42 = 19, 119 stays black, then row 2
  // gets 4/42 of 100 plus 8/42 of 119: (400 + 952 + 21) / 42 = 32, 132 is white.
  const Picture st = palette::ReducePicture(FlatPicture(1, 3, 24, {100, 100, 100}), ReductionMode::ReduceBlackWhite,
                                        DitherKind::DitherStucki);
  EXPECT_EQ(IndexAt(st, 0, 0), 0);
  EXPECT_EQ(IndexAt(st, 0, 1), 0);
  EXPECT_EQ(IndexAt(st, 0, 2), 1);
}

TEST(Dithering, ClampsBeforeLookupAndDiffusesFromTheClampedValue) {
  palette::TMonochromeLookup lookup;
  Rgb colour;
  // 200 -> white, error -55. Next: 10 + (7 * -55 + 8) / 16 = 10 - 23 clamps to 0, black,
  // and the error passed on is 0 - 0 = 0 (not -13 from the unclamped value), so 130 is
  // white. Had -13 been passed on, 130 + (-91 + 8) / 16 = 125 would be black.
  palette::TFloydSteinbergDitherer low(3, lookup);
  EXPECT_EQ(low.Dither(200, 200, 200, colour), 1);
  EXPECT_EQ(low.Dither(10, 10, 10, colour), 0);
  EXPECT_EQ(low.Dither(130, 130, 130, colour), 1);
  // 60 -> black, error +60. Next: 250 + (420 + 8) / 16 = 276 clamps to 255, white, error
  // 0; so 127 after it stays black (an error of +21 would have made it white).
  palette::TFloydSteinbergDitherer high(3, lookup);
  EXPECT_EQ(high.Dither(60, 60, 60, colour), 0);
  EXPECT_EQ(high.Dither(250, 250, 250, colour), 1);
  EXPECT_EQ(high.Dither(127, 127, 127, colour), 0);
}

TEST(Dithering, SerpentineOrderOfTheEngines) {
  palette::TMonochromeLookup lookup;
  palette::TDitherEngine engine(3, lookup);
  Rgb colour;
  EXPECT_EQ(engine.Column(), 0);
  EXPECT_EQ(engine.Direction(), 1);
  for (int i = 0; i < 3; ++i) engine.Dither(0, 0, 0, colour);
  EXPECT_EQ(engine.Column(), 3);
  engine.NextLine();
  EXPECT_EQ(engine.Column(), 2);
  EXPECT_EQ(engine.Direction(), -1);
  engine.NextLine();
  EXPECT_EQ(engine.Column(), 0);
}

}  // namespace
