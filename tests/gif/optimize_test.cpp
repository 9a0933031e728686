// Frame optimisation: the worked cases (identical frames, delay cascades, full colour maps,
// a moving square, delay 0), the single steps, and above all that a standard decoder
// composites exactly the same pictures from the optimised file as from the unoptimised one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "gif/gif_image.h"
#include "gif/global_color_table.h"
#include "gif/optimize.h"
#include "gif_reader.h"
#include "palette/color_reduction.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colours = std::vector<platform::Rgb>;
using palette::DitherKind;
using palette::ReductionMode;

// Appends the picture reduced in the mode (without dithering unless asked); returns its index.
int AppendReduced(gif::TGIFImage& image, const platform::Picture& picture, ReductionMode mode,
                  DitherKind dither = DitherKind::DitherNone) {
  return image.AppendFrame(palette::ReducePicture(picture, mode, dither));
}

constexpr platform::Rgb kBlack{0, 0, 0};
constexpr platform::Rgb kWhite{255, 255, 255};
constexpr platform::Rgb kRed{255, 0, 0};
constexpr platform::Rgb kGreen{0, 255, 0};
constexpr platform::Rgb kBlue{0, 0, 255};

// A frame from explicit indices and colours at (left, top); grows the screen to hold it.
// An empty colour list leaves the frame on the global map.
gif::TGIFSubImage& AddFrame(gif::TGIFImage& image, int width, int height, const Bytes& pixels, const Colours& colours,
                            int left = 0, int top = 0) {
  auto* frame = image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  if (!colours.empty()) frame->ColorMap().Assign(colours);
  frame->SetPixels(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(width),
                   static_cast<std::uint16_t>(height), pixels);
  image.Header().SetScreenWidth(std::max<std::uint16_t>(image.Header().ScreenWidth(), left + width));
  image.Header().SetScreenHeight(std::max<std::uint16_t>(image.Header().ScreenHeight(), top + height));
  return *frame;
}

// Decorates a frame the way the output generation does: a graphic control with the delay.
gif::TGIFGraphicControlExtension& AddDelay(gif::TGIFSubImage& frame, int delay) {
  auto* gce = frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame));
  gce->SetDelay(static_cast<std::uint32_t>(delay));
  return *gce;
}

void AddLoop(gif::TGIFSubImage& frame, std::uint16_t loops = 0) {
  frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame))->SetLoopCount(loops);
}

void MakeTransparent(gif::TGIFSubImage& frame, int index, int delay = 0) {
  gif::TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (gce == nullptr) gce = &AddDelay(frame, delay);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(index);
}

// A 24-bit picture of one colour with an optional filled rectangle.
platform::Picture Scene(int width, int height, platform::Rgb background, int boxLeft = 0, int boxTop = 0,
                        int boxSize = 0, platform::Rgb box = {}) {
  platform::Picture picture(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inBox = x >= boxLeft && x < boxLeft + boxSize && y >= boxTop && y < boxTop + boxSize;
      picture.setPixel(x, y, inBox ? box : background);
    }
  return picture;
}

Bytes Save(const gif::TGIFImage& image) {
  gif::MemorySink sink;
  image.SaveToStream(sink);
  return sink.TakeBytes();
}

testsupport::DecodedGif Decode(const gif::TGIFImage& image) {
  testsupport::DecodedGif decoded = testsupport::DecodeGifBytes(Save(image));
  EXPECT_TRUE(decoded.ok) << decoded.error;
  return decoded;
}

int DelaySum(const testsupport::DecodedGif& decoded) {
  int sum = 0;
  for (const testsupport::DecodedFrame& frame : decoded.frames) sum += frame.delay;
  return sum;
}

int CountExtensions(const gif::TGIFSubImage& frame, std::uint8_t label) {
  int count = 0;
  for (const gif::TGIFExtension* e : frame.Extensions()) count += e->ExtensionLabel() == label ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------------------------------
// "Must not change the picture": the optimised file composites to the same pictures.

// The pictures a standard decoder shows for the document as it stands.
std::vector<platform::Picture> Shown(const gif::TGIFImage& image) {
  const testsupport::DecodedGif decoded = Decode(image);
  return testsupport::CompositeFrames(decoded);
}

struct Optimised {
  std::vector<platform::Picture> before;  // composited from the unoptimised document
  std::vector<platform::Picture> after;   // composited from the optimised document
  std::vector<int> keptFrom;              // per optimised frame, its index before
};

// Optimises the document (plus a global table when asked) and returns what a decoder shows
// before and after, with which frames were kept.
Optimised OptimiseAndCompare(gif::TGIFImage& image, gif::OptimizeOptions options, bool globalTable) {
  Optimised result;
  result.before = Shown(image);
  std::map<const gif::TGIFSubImage*, int> original;
  for (int i = 0; i < image.FrameCount(); ++i) original[&image.Frame(i)] = i;
  gif::OptimizeFrames(image, options);
  if (globalTable) gif::BuildGlobalColorTable(image);
  for (const gif::TGIFSubImage* frame : image.Images()) result.keptFrom.push_back(original.at(frame));
  result.after = Shown(image);
  const gif::TGIFColorMap& global = image.GlobalColorMap();
  if (globalTable && global.Count() == gif::TGIFColorMap::kMaxColors) {
    // A full global table may stand for more colours than fit: each colour that did not fit
    // is replaced by the kept colour nearest by channel sum, the same way in every frame, so
    // what each frame showed before is compared after the same replacement. (Only where no
    // empty canvas shows: its black is no colour of any frame.)
    Colours kept = global.Entries();
    bool anyTransparent = false;
    for (const gif::TGIFSubImage* frame : image.Images()) anyTransparent = anyTransparent || frame->Transparent();
    if (anyTransparent && !kept.empty()) kept.pop_back();  // the transparent entry is no colour
    for (platform::Picture& picture : result.before)
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const platform::Rgb c = picture.pixel(x, y);
          if (std::find(kept.begin(), kept.end(), c) == kept.end())
            picture.setPixel(x, y, kept[static_cast<std::size_t>(gif::NearestByChannelSum(kept, c))]);
        }
  }
  return result;
}

// Kept frames show what they showed before; a dropped frame showed nothing new, so the
// picture before it is the picture of the last frame kept before it.
void ExpectSamePictures(const Optimised& r, const std::string& what) {
  ASSERT_EQ(r.after.size(), r.keptFrom.size()) << what;
  for (std::size_t k = 0; k < r.keptFrom.size(); ++k)
    EXPECT_TRUE(r.after[k] == r.before[static_cast<std::size_t>(r.keptFrom[k])])
        << what << ": optimised frame " << k << " (was " << r.keptFrom[k] << ") shows other colours";
  const std::set<int> kept(r.keptFrom.begin(), r.keptFrom.end());
  int lastKept = -1;
  for (int i = 0; i < static_cast<int>(r.before.size()); ++i) {
    if (kept.count(i) != 0) {
      lastKept = i;
    } else if (lastKept >= 0) {
      EXPECT_TRUE(r.before[static_cast<std::size_t>(i)] == r.before[static_cast<std::size_t>(lastKept)])
          << what << ": frame " << i << " was dropped although it changed the picture";
    }
  }
}

// A random small animation: a colour pool shared by all frames (so equal colours appear
// under different indices and maps), frames that change a random share of the previous
// frame's pixels, some smaller or moved frames, duplicated colours, full 256-entry maps,
// frames on the global map, frames that arrive transparent, zero and non-zero delays.
//
// With manyColours the pool holds hundreds of colours of the full range, so together the
// frames use more colours than a global table holds; frame 0 then stays opaque, so the
// black of the empty canvas never shows.
struct RandomAnimation {
  RandomAnimation(unsigned seed, bool manyColours) : rng(seed), manyColours(manyColours) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }

  // A palette holding every colour of `used` (by index into pool), duplicates, extra colours
  // and, sometimes, exactly 256 entries; shuffled.
  Colours MakePalette(const std::set<int>& used, const Colours& pool) {
    Colours palette;
    for (int c : used) palette.push_back(pool[static_cast<std::size_t>(c)]);
    const int extra = Uniform(0, 6);
    for (int e = 0; e < extra && palette.size() < 256; ++e)
      palette.push_back(pool[static_cast<std::size_t>(Uniform(0, static_cast<int>(pool.size()) - 1))]);
    if (Chance(0.2)) {
      while (palette.size() < 256) palette.push_back(pool[static_cast<std::size_t>(Uniform(0, static_cast<int>(pool.size()) - 1))]);
    }
    std::shuffle(palette.begin(), palette.end(), rng);
    return palette;
  }

  // Some index of colour in palette (a random one when it appears more than once).
  std::uint8_t IndexOf(const Colours& palette, const platform::Rgb& colour) {
    std::vector<int> matches;
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i] == colour) matches.push_back(static_cast<int>(i));
    return static_cast<std::uint8_t>(matches[static_cast<std::size_t>(Uniform(0, static_cast<int>(matches.size()) - 1))]);
  }

  void Build(gif::TGIFImage& image) {
    // At most 256 pixels, so no frame needs more than 256 colours.
    const int screenWidth = manyColours ? 16 : Uniform(1, 12);
    const int screenHeight = manyColours ? 16 : Uniform(1, 10);
    const int frameCount = Uniform(2, 7);
    Colours pool;
    const int poolSize = manyColours ? Uniform(300, 600) : Uniform(2, 40);
    const int step = manyColours ? 1 : 85;
    const int levels = 255 / step;
    for (int c = 0; c < poolSize; ++c)
      pool.push_back({static_cast<std::uint8_t>(Uniform(0, levels) * step), static_cast<std::uint8_t>(Uniform(0, levels) * step),
                      static_cast<std::uint8_t>(Uniform(0, levels) * step)});
    // Frames on the global map share this palette.
    const bool withGlobal = !manyColours && Chance(0.3);
    Colours globalPalette;
    if (withGlobal) {
      std::set<int> all;
      for (int c = 0; c < poolSize; ++c) all.insert(c);
      globalPalette = MakePalette(all, pool);
      image.GlobalColorMap().Assign(globalPalette);
    }

    // The screen as pool indices; each frame repaints a rectangle of it.
    std::vector<int> screen(static_cast<std::size_t>(screenWidth) * screenHeight);
    for (int& c : screen) c = Uniform(0, poolSize - 1);
    const double changeShares[] = {0.0, 0.05, 0.3, 1.0};
    for (int f = 0; f < frameCount; ++f) {
      int left = 0, top = 0, width = screenWidth, height = screenHeight;
      if (f > 0 && Chance(0.3)) {
        width = Uniform(1, screenWidth);
        height = Uniform(1, screenHeight);
        left = Uniform(0, screenWidth - width);
        top = Uniform(0, screenHeight - height);
      }
      const double share = changeShares[Uniform(0, 3)];
      std::set<int> used;
      for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
          int& c = screen[static_cast<std::size_t>(y) * screenWidth + x];
          if (Chance(share)) c = Uniform(0, poolSize - 1);
          used.insert(c);
        }
      const bool onGlobal = withGlobal && Chance(0.7);
      const Colours palette = onGlobal ? globalPalette : MakePalette(used, pool);
      Bytes pixels;
      for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
          pixels.push_back(IndexOf(palette, pool[static_cast<std::size_t>(screen[static_cast<std::size_t>(y) * screenWidth + x])]));
      gif::TGIFSubImage& frame = AddFrame(image, width, height, pixels, onGlobal ? Colours{} : palette, left, top);
      if (f == 0) AddLoop(frame);
      AddDelay(frame, Chance(0.3) ? 0 : Uniform(1, 50));
      // Now and then a frame arrives with transparency of its own (never so in the
      // program, but the rules must hold for it too); the decoder is the reference.
      if ((f > 0 || !manyColours) && Chance(0.15)) MakeTransparent(frame, pixels[static_cast<std::size_t>(Uniform(0, static_cast<int>(pixels.size()) - 1))]);
    }
  }

  std::mt19937 rng;
  bool manyColours;
};

struct PropertyCase {
  gif::OptimizeOptions options;
  bool globalTable;
  bool manyColours = false;
};

class OptimizeKeepsPictures : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(OptimizeKeepsPictures, OnRandomAnimations) {
  const PropertyCase c = GetParam();
  int framesDropped = 0, framesCropped = 0, framesMasked = 0, tablesFull = 0;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    gif::TGIFImage image;
    RandomAnimation(seed, c.manyColours).Build(image);
    std::map<const gif::TGIFSubImage*, std::pair<std::size_t, bool>> before;  // pixel count, transparent
    for (const gif::TGIFSubImage* frame : image.Images()) before[frame] = {frame->Pixels().size(), frame->Transparent()};
    const bool firstOpaque = !image.Frame(0).Transparent();
    const int delaysBefore = DelaySum(Decode(image));
    const Optimised r = OptimiseAndCompare(image, c.options, c.globalTable);
    ExpectSamePictures(r, "seed " + std::to_string(seed));
    // The animation plays as long as before: every dropped frame's time goes to the frame
    // shown in its place. (Only a first frame that is dropped has no frame before it.)
    if (firstOpaque) {
      EXPECT_EQ(DelaySum(Decode(image)), delaysBefore) << "seed " << seed;
    }
    if (HasFailure()) return;
    framesDropped += static_cast<int>(before.size()) - image.FrameCount();
    tablesFull += c.globalTable && image.GlobalColorMap().Count() == 256 ? 1 : 0;
    for (const gif::TGIFSubImage* frame : image.Images()) {
      framesCropped += frame->Pixels().size() < before.at(frame).first ? 1 : 0;
      framesMasked += frame->Transparent() && !before.at(frame).second ? 1 : 0;
    }
  }
  // The animations are meant to exercise the steps, not to pass through untouched.
  if (c.options & gif::MaskUnchanged) {
    EXPECT_GT(framesMasked, 50);
  }
  if (c.manyColours && c.globalTable) {
    EXPECT_GT(tablesFull, 50) << "more colours than a global table holds";
  }
  if (c.options & gif::MaskUnchanged && c.options & gif::TrimBorders) {
    EXPECT_GT(framesDropped, 20);
    EXPECT_GT(framesCropped, 20);
  }
}

INSTANTIATE_TEST_SUITE_P(OptionSets, OptimizeKeepsPictures,
                         ::testing::Values(PropertyCase{gif::MaskUnchanged, false},
                                           PropertyCase{gif::MaskUnchanged | gif::TrimBorders, false},
                                           PropertyCase{gif::MaskUnchanged | gif::CleanUp, false},
                                           PropertyCase{gif::CompactColorMaps, false},
                                           PropertyCase{gif::CompactColorMaps | gif::MaskUnchanged, false},
                                           PropertyCase{gif::kOptimizeBestQuality, false},
                                           PropertyCase{gif::kOptimizeAll, false},
                                           PropertyCase{gif::kOptimizeAll, true}, PropertyCase{0, true},
                                           PropertyCase{gif::kOptimizeAll, false, true},
                                           PropertyCase{gif::kOptimizeAll, true, true}, PropertyCase{0, true, true}),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) {
                           return "Options" + std::to_string(info.param.options) +
                                  (info.param.globalTable ? "WithGlobalTable" : "") +
                                  (info.param.manyColours ? "ManyColours" : "");
                         });

// Frames of a real clip: a static colour-bar background with a moving square, and a busy
// test pattern, reduced as the output generation reduces them.
std::vector<platform::Picture> ClipFrames(const std::string& name, const std::string& source, int width, int height,
                                          int count) {
  const std::string path = testsupport::MakeClip(
      name, {"-f", "lavfi", "-i", source, "-frames:v", std::to_string(count), "-f", "rawvideo", "-pix_fmt", "bgr24"});
  const std::vector<unsigned char> raw = testsupport::ReadFileBytes(path);
  const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
  EXPECT_EQ(raw.size(), frameBytes * static_cast<std::size_t>(count));
  std::vector<platform::Picture> frames;
  for (std::size_t offset = 0; offset + frameBytes <= raw.size(); offset += frameBytes) {
    platform::Picture picture(width, height, 24);
    for (int y = 0; y < height; ++y)
      std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(y) * width * 3), width * 3,
                  picture.row(y));
    frames.push_back(std::move(picture));
  }
  return frames;
}

struct ClipCase {
  const char* name;
  ReductionMode mode;
  DitherKind dither;
  gif::OptimizeOptions options;
  bool globalTable;
};

TEST(OptimizeKeepsPicturesOnClips, AsTheOutputGenerationRunsIt) {
  const std::vector<platform::Picture> bars = ClipFrames(
      "optimize_bars_square_96x64.bgr",
      "smptebars=size=96x64:rate=10[bg];color=c=0xE04020:size=12x12:rate=10[sq];[bg][sq]overlay=x='5+t*40':y='20+10*sin(t*5)'",
      96, 64, 12);
  const std::vector<platform::Picture> pattern =
      ClipFrames("optimize_testsrc2_80x60.bgr", "testsrc2=size=80x60:rate=10", 80, 60, 10);
  ASSERT_EQ(bars.size(), 12u);
  ASSERT_EQ(pattern.size(), 10u);

  const ClipCase cases[] = {
      {"web-safe, all options, global table", ReductionMode::ReduceWebSafe216, DitherKind::DitherNone, gif::kOptimizeAll, true},
      {"20 colours dithered, all options, global table", ReductionMode::ReduceSystem20, DitherKind::DitherFloydSteinberg,
       gif::kOptimizeAll, true},
      {"halftone, all options", ReductionMode::ReduceHalftone256, DitherKind::DitherNone, gif::kOptimizeAll, false},
      {"halftone, all options, global table", ReductionMode::ReduceHalftone256, DitherKind::DitherNone, gif::kOptimizeAll,
       true},
      {"grey, all options, global table", ReductionMode::ReduceGray256, DitherKind::DitherNone, gif::kOptimizeAll, true},
      {"octree, best quality", ReductionMode::ReduceOptimized, DitherKind::DitherNone, gif::kOptimizeBestQuality, false},
  };
  for (const ClipCase& c : cases) {
    for (const auto* clip : {&bars, &pattern}) {
      gif::TGIFImage image;
      for (const platform::Picture& picture : *clip) {
        const int index = AppendReduced(image, picture, c.mode, c.dither);
        if (index == 0) AddLoop(image.Frame(0));
        AddDelay(image.Frame(index), 10);
      }
      const Optimised r = OptimiseAndCompare(image, c.options, c.globalTable);
      const std::string what = std::string(c.name) + (clip == &bars ? " (bars)" : " (pattern)");
      ExpectSamePictures(r, what);
      // Behind the moving square the bars stand still: later frames shrink to the square's
      // path, unless full octree maps leave no room for a transparent colour or dithering
      // carries the square's error on over the rest of the frame.
      if (clip == &bars && c.mode != ReductionMode::ReduceOptimized && c.dither == DitherKind::DitherNone) {
        for (int i = 1; i < image.FrameCount(); ++i)
          EXPECT_LT(image.Frame(i).Width() * image.Frame(i).Height(), 96 * 64 / 4) << what << ", frame " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Worked cases.

TEST(OptimizeFrames, TwoIdenticalFramesBecomeOneFrameKeepingLoopAndBothDelays) {
  gif::TGIFImage image;
  const platform::Picture picture = Scene(16, 12, {128, 0, 0}, 3, 3, 5, {0, 0, 255});
  for (int i = 0; i < 2; ++i) {
    AppendReduced(image, picture, ReductionMode::ReduceSystem20);
    if (i == 0) AddLoop(image.Frame(0), 4);
    AddDelay(image.Frame(i), 25);
  }
  ASSERT_EQ(image.Frame(0).ColorMap().Count(), 20);

  gif::OptimizeFrames(image, gif::kOptimizeAll);

  ASSERT_EQ(image.FrameCount(), 1);
  EXPECT_LE(image.Frame(0).ColorMap().Count(), 2) << "unused colours of the 20 are dropped";
  const testsupport::DecodedGif decoded = Decode(image);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.loopCount, 4) << "the repeat count chosen stays";
  EXPECT_TRUE(decoded.frames[0].hasGraphicControl);
  EXPECT_EQ(decoded.frames[0].delay, 50) << "the dropped frame's time goes to the one shown in its place";
  EXPECT_EQ(decoded.version, "89a");
  EXPECT_TRUE(testsupport::CompositeFrames(decoded)[0] == Scene(16, 12, {128, 0, 0}, 3, 3, 5, {0, 0, 255}))
      << "the 20-colour palette holds both colours exactly";
}

// Four frames with room for a transparent colour; frames 2 and 3 repeat frame 1.
void BuildCascade(gif::TGIFImage& image, bool frameOneSharesAPixel, const int delays[4]) {
  const Bytes frame0 = {0, 0, 0, 0};
  const Bytes frame1 = frameOneSharesAPixel ? Bytes{1, 1, 1, 0} : Bytes{1, 1, 1, 1};
  const Colours colours = {kBlack, kWhite};
  for (int i = 0; i < 4; ++i) {
    gif::TGIFSubImage& frame = AddFrame(image, 2, 2, i == 0 ? frame0 : frame1, colours);
    if (i == 0) AddLoop(frame);
    AddDelay(frame, delays[i]);
  }
}

TEST(OptimizeFrames, DelaysOfDroppedFramesCascadeToTheFrameBefore) {
  struct Case {
    const char* what;
    bool sharesPixel;
    int delays[4];
    int expectedDelay1;
  };
  const Case cases[] = {
      {"three delays summed", true, {10, 20, 30, 40}, 20 + 30 + 40},
      {"frame 1 stays opaque and still takes the delays", false, {10, 20, 30, 40}, 20 + 30 + 40},
      {"the 16-bit sum stops at its largest value instead of wrapping", true, {10, 40000, 30000, 20000}, 65535},
  };
  for (const Case& c : cases) {
    gif::TGIFImage image;
    BuildCascade(image, c.sharesPixel, c.delays);
    gif::OptimizeFrames(image, gif::kOptimizeAll);
    ASSERT_EQ(image.FrameCount(), 2) << c.what;
    EXPECT_EQ(image.Frame(1).Transparent(), c.sharesPixel) << c.what;
    ASSERT_NE(image.Frame(1).GraphicControlExtension(), nullptr) << c.what;
    EXPECT_EQ(image.Frame(1).GraphicControlExtension()->Delay(), c.expectedDelay1) << c.what;
    EXPECT_EQ(image.Frame(0).GraphicControlExtension()->Delay(), c.delays[0]) << c.what;
    const testsupport::DecodedGif decoded = Decode(image);
    ASSERT_EQ(decoded.frames.size(), 2u) << c.what;
    EXPECT_EQ(decoded.frames[1].delay, c.expectedDelay1) << c.what;
    EXPECT_EQ(decoded.loopCount, 0) << c.what << ": the loop stays on frame 0 of an animation";
  }
}

// A frame before a dropped one that has no graphic control of its own gets one for the delay.
TEST(OptimizeFrames, DroppedDelayGoesToAFrameWithoutGraphicControl) {
  gif::TGIFImage image;
  AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen});  // no graphic control at all
  gif::TGIFSubImage& blank = AddFrame(image, 2, 1, {1, 1}, {kRed, kGreen});
  MakeTransparent(blank, 1, 30);  // shows nothing: cropped away

  gif::OptimizeFrames(image, gif::TrimBorders | gif::CleanUp);

  ASSERT_EQ(image.FrameCount(), 1);
  ASSERT_NE(image.Frame(0).GraphicControlExtension(), nullptr);
  EXPECT_EQ(image.Frame(0).GraphicControlExtension()->Delay(), 30);
  EXPECT_FALSE(image.Frame(0).Transparent());
  const testsupport::DecodedGif decoded = Decode(image);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames[0].delay, 30);
}

// Pictures appended the way the output generation appends them: the written file lasts
// pictures x delay whatever was dropped, and the loop extension stays exactly when one was
// asked for ("1 Times" asks for none).
TEST(OptimizeFrames, OptimisedAnimationLastsPicturesTimesDelay) {
  const platform::Rgb background{0, 102, 153};
  const platform::Rgb square{255, 255, 0};
  // Picture i of each scene as a function of i.
  struct Scenario {
    const char* what;
    int pictures;
    platform::Picture (*picture)(int i, platform::Rgb background, platform::Rgb square);
  };
  const Scenario scenarios[] = {
      {"still opening, then motion", 11,
       [](int i, platform::Rgb bg, platform::Rgb sq) { return Scene(24, 16, bg, i < 6 ? 2 : 2 + (i - 5) * 2, 4, 4, sq); }},
      {"fully still stretch", 9, [](int, platform::Rgb bg, platform::Rgb sq) { return Scene(24, 16, bg, 5, 5, 4, sq); }},
      {"one picture", 1, [](int, platform::Rgb bg, platform::Rgb sq) { return Scene(24, 16, bg, 5, 5, 4, sq); }},
      {"motion with pauses", 10,
       [](int i, platform::Rgb bg, platform::Rgb sq) { return Scene(24, 16, bg, 2 + (i / 3) * 5, 4, 4, sq); }},
  };
  struct Quality {
    const char* what;
    ReductionMode mode;
    gif::OptimizeOptions options;
    bool globalTable;
  };
  const Quality qualities[] = {
      {"web-safe, all options, global table", ReductionMode::ReduceWebSafe216, gif::kOptimizeAll, true},
      {"20 colours, all options, global table", ReductionMode::ReduceSystem20, gif::kOptimizeAll, true},
      {"octree, best quality", ReductionMode::ReduceOptimized, gif::kOptimizeBestQuality, false},
  };
  // "Always cycling" (0), "5 Times" (4), "2 Times" (1), "1 Times" (no extension).
  const int loopChoices[] = {0, 4, 1, -1};
  for (const Scenario& scenario : scenarios)
    for (const Quality& quality : qualities)
      for (int loop : loopChoices)
        for (int delay : {20, 7}) {
          const std::string what = std::string(scenario.what) + ", " + quality.what + ", loop " + std::to_string(loop) +
                                   ", delay " + std::to_string(delay);
          gif::TGIFImage image;
          for (int i = 0; i < scenario.pictures; ++i) {
            const int index = AppendReduced(image, scenario.picture(i, background, square), quality.mode);
            if (index == 0 && loop >= 0) AddLoop(image.Frame(0), static_cast<std::uint16_t>(loop));
            AddDelay(image.Frame(index), delay);
          }
          gif::OptimizeFrames(image, quality.options);
          if (quality.globalTable) gif::BuildGlobalColorTable(image);
          const testsupport::DecodedGif decoded = Decode(image);
          EXPECT_EQ(DelaySum(decoded), scenario.pictures * delay) << what;
          EXPECT_EQ(decoded.loopCount, loop) << what;
          EXPECT_EQ(decoded.version, "89a") << what;
          if (std::string(scenario.what) == "fully still stretch" && quality.options == gif::kOptimizeAll) {
            EXPECT_EQ(decoded.frames.size(), 1u) << what << ": the repeats are dropped";
          }
        }
}

// A one-frame GIF that keeps no extension still carries the sorted global table the
// optimisation made, and says GIF89a for it.
TEST(OptimizeFrames, OneFrameWithSortedGlobalTableIsWrittenAs89a) {
  gif::TGIFImage image;
  AppendReduced(image, Scene(12, 8, {0, 51, 102}, 2, 2, 3, kWhite), ReductionMode::ReduceWebSafe216);
  AddDelay(image.Frame(0), 0);  // a delay of 0 and "1 Times": nothing to keep
  gif::OptimizeFrames(image, gif::kOptimizeAll);
  gif::BuildGlobalColorTable(image);
  ASSERT_EQ(image.Frame(0).Extensions().Count(), 0);
  ASSERT_TRUE(image.GlobalColorMap().SortedFlag());
  const Bytes bytes = Save(image);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  EXPECT_EQ(bytes[10] & 0x08, 0x08) << "the sorted bit is written";
}

TEST(OptimizeFrames, FullOctreeMapsLeaveNoRoomForTransparency) {
  gif::TGIFImage image;
  const platform::Picture picture = Scene(20, 10, {10, 200, 30}, 2, 2, 4, {250, 250, 0});
  for (int i = 0; i < 3; ++i) AddDelay(image.Frame(AppendReduced(image, picture, ReductionMode::ReduceOptimized)), 10);
  ASSERT_EQ(image.Frame(1).ColorMap().Count(), 256);
  std::vector<Bytes> pixelsBefore;
  for (const gif::TGIFSubImage* frame : image.Images()) pixelsBefore.push_back(frame->Pixels());

  gif::OptimizeFrames(image, gif::kOptimizeBestQuality);

  ASSERT_EQ(image.FrameCount(), 3) << "identical frames stay: nothing could be masked, so nothing is cropped";
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(image.Frame(i).Transparent());
    EXPECT_EQ(image.Frame(i).Pixels(), pixelsBefore[static_cast<std::size_t>(i)]);
    EXPECT_EQ(image.Frame(i).Width(), 20);
    EXPECT_EQ(image.Frame(i).ColorMap().Count(), 256);
  }
}

TEST(OptimizeFrames, SmallMovingSquareIsCroppedToTheChangedArea) {
  gif::TGIFImage image;
  const platform::Rgb background{0, 102, 153};
  const platform::Rgb square{255, 255, 0};
  // The square moves from (10, 6) to (13, 8): the change covers x 10..17, y 6..12.
  AppendReduced(image, Scene(40, 30, background, 10, 6, 5, square), ReductionMode::ReduceWebSafe216);
  AppendReduced(image, Scene(40, 30, background, 13, 8, 5, square), ReductionMode::ReduceWebSafe216);
  for (int i = 0; i < 2; ++i) AddDelay(image.Frame(i), 10);

  const Optimised r = OptimiseAndCompare(image, gif::kOptimizeAll, true);
  ExpectSamePictures(r, "moving square");

  const testsupport::DecodedGif decoded = Decode(image);
  ASSERT_EQ(decoded.frames.size(), 2u);
  EXPECT_EQ(decoded.frames[0].width, 40);
  const testsupport::DecodedFrame& moved = decoded.frames[1];
  EXPECT_EQ(moved.left, 10);
  EXPECT_EQ(moved.top, 6);
  EXPECT_EQ(moved.width, 8);
  EXPECT_EQ(moved.height, 7);
  EXPECT_GE(moved.transparentIndex, 0);
}

TEST(OptimizeFrames, DelayZeroFramesLoseTheirGraphicControlUnlessTransparent) {
  gif::TGIFImage image;
  const Colours colours = {kRed, kGreen, kBlue};
  AddLoop(AddFrame(image, 3, 1, {0, 1, 2}, colours));
  AddDelay(image.Frame(0), 0);
  AddDelay(AddFrame(image, 3, 1, {0, 2, 2}, colours), 0);  // shares pixels: becomes transparent
  AddDelay(AddFrame(image, 3, 1, {1, 0, 1}, colours), 0);  // shares nothing: stays opaque
  AddDelay(AddFrame(image, 3, 1, {2, 2, 2}, colours), 7);  // opaque, but its delay matters

  gif::OptimizeFrames(image, gif::kOptimizeAll);

  ASSERT_EQ(image.FrameCount(), 4);
  EXPECT_EQ(image.Frame(0).GraphicControlExtension(), nullptr);
  EXPECT_EQ(CountExtensions(image.Frame(0), 0xFF), 1) << "the loop stays on frame 0";
  ASSERT_NE(image.Frame(1).GraphicControlExtension(), nullptr);
  EXPECT_TRUE(image.Frame(1).GraphicControlExtension()->Transparent());
  EXPECT_EQ(image.Frame(2).GraphicControlExtension(), nullptr);
  EXPECT_EQ(image.Frame(2).Extensions().Count(), 0);
  ASSERT_NE(image.Frame(3).GraphicControlExtension(), nullptr);
  EXPECT_EQ(image.Frame(3).GraphicControlExtension()->Delay(), 7);
}

// ---------------------------------------------------------------------------------------
// The single steps.

TEST(OptimizeFrames, CleanUpRemovesExtensionsThatServeNothing) {
  gif::TGIFImage image;
  gif::TGIFSubImage& first = AddFrame(image, 1, 1, {0}, {kRed, kGreen});
  first.Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(&first, "made by hand"));
  AddLoop(first, 3);
  first.Extensions().Add(std::make_unique<gif::TGIFUnknownAppExtension>(&first, "XMP Data", "XMP"));
  AddDelay(first, 5);
  gif::TGIFSubImage& second = AddFrame(image, 1, 1, {1}, {kRed, kGreen});
  AddLoop(second);  // a loop anywhere but on frame 0 means nothing
  second.Extensions().Add(std::make_unique<gif::TGIFTextExtension>(&second, "hello"));
  AddDelay(second, 5);
  // An empty frame that holds only a comment: once the comment goes, so does the frame.
  gif::TGIFSubImage& third = *image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  third.Extensions().Add(std::make_unique<gif::TGIFCommentExtension>(&third, "nothing"));
  // An empty frame with a graphic control that waits for the user stays.
  gif::TGIFSubImage& fourth = *image.Images().Add(std::make_unique<gif::TGIFSubImage>(&image));
  AddDelay(fourth, 0).SetUserInput(true);

  gif::OptimizeFrames(image, gif::CleanUp);

  ASSERT_EQ(image.FrameCount(), 3);
  ASSERT_EQ(image.Frame(0).Extensions().Count(), 2);
  EXPECT_NE(dynamic_cast<gif::TGIFAppExtNSLoop*>(image.Frame(0).Extensions()[0]), nullptr);
  EXPECT_EQ(image.Frame(0).Extensions()[1], image.Frame(0).GraphicControlExtension());
  ASSERT_EQ(image.Frame(1).Extensions().Count(), 1);
  EXPECT_EQ(image.Frame(1).Extensions()[0], image.Frame(1).GraphicControlExtension());
  EXPECT_TRUE(image.Frame(2).Empty());
  EXPECT_EQ(image.Frame(2).Extensions().Count(), 1);
}

TEST(OptimizeFrames, FirstCleanUpPassDropsTransparencyNoPixelUses) {
  gif::TGIFImage image;
  gif::TGIFSubImage& unused = AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen, kBlue});
  MakeTransparent(unused, 2, 10);
  gif::TGIFSubImage& used = AddFrame(image, 2, 1, {2, 1}, {kRed, kGreen, kBlue});
  MakeTransparent(used, 2, 10);

  gif::OptimizeFrames(image, gif::CleanUp);

  EXPECT_FALSE(image.Frame(0).Transparent());
  EXPECT_FALSE(image.Frame(0).GraphicControlExtension()->Transparent());
  EXPECT_TRUE(image.Frame(1).Transparent());
  EXPECT_TRUE(image.Frame(1).GraphicControlExtension()->Transparent());
}

TEST(OptimizeFrames, CompactSortsMapsByUseAndDropsUnusedColours) {
  gif::TGIFImage image;
  // Blue used 3 times, red twice, green once, white never.
  AddFrame(image, 6, 1, {0, 2, 2, 1, 2, 0}, {kRed, kGreen, kBlue, kWhite});
  // Already in use order: left exactly as it is, unused black included.
  AddFrame(image, 3, 1, {0, 0, 1}, {kRed, kGreen, kBlack});

  gif::OptimizeFrames(image, gif::CompactColorMaps);

  EXPECT_EQ(image.Frame(0).ColorMap().Entries(), (Colours{kBlue, kRed, kGreen}));
  EXPECT_EQ(image.Frame(0).Pixels(), (Bytes{1, 0, 0, 2, 0, 1}));
  EXPECT_TRUE(image.Frame(0).ColorMap().SortedFlag());
  EXPECT_EQ(image.Frame(1).ColorMap().Entries(), (Colours{kRed, kGreen, kBlack}));
  EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{0, 0, 1}));
}

TEST(MaskUnchangedPixels, ComparesColoursAcrossMapsAndIndices) {
  gif::TGIFImage image;
  AddFrame(image, 4, 1, {0, 1, 2, 3}, {kRed, kGreen, kBlue, kWhite});
  // Same colours under other indices, except the last pixel (black instead of white).
  AddFrame(image, 4, 1, {3, 2, 1, 0}, {kBlack, kBlue, kGreen, kRed});

  EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 3);

  const gif::TGIFSubImage& frame = image.Frame(1);
  ASSERT_TRUE(frame.Transparent());
  EXPECT_EQ(frame.ColorMap().Count(), 5);
  EXPECT_EQ(frame.ColorMap().Entry(4), kBlack) << "the transparent colour is appended as black";
  EXPECT_EQ(frame.TransparentIndex(), 4);
  EXPECT_EQ(frame.Pixels(), (Bytes{4, 4, 4, 0}));
  EXPECT_EQ(CountExtensions(frame, 0xF9), 1);
}

TEST(MaskUnchangedPixels, SkipsWhatIsAlreadyTransparentOrDoesNotOverlap) {
  {
    // The previous frame's transparent pixel shows something older: never equal.
    gif::TGIFImage image;
    gif::TGIFSubImage& previous = AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen});
    MakeTransparent(previous, 0);
    AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen});
    EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 1);
    EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{0, 2}));
  }
  {
    // A frame that is transparent already keeps its own transparent index and map.
    gif::TGIFImage image;
    AddFrame(image, 3, 1, {0, 1, 0}, {kRed, kGreen, kBlue});
    gif::TGIFSubImage& frame = AddFrame(image, 3, 1, {2, 1, 0}, {kRed, kGreen, kBlue});
    MakeTransparent(frame, 2);
    EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 2);
    EXPECT_EQ(frame.Pixels(), (Bytes{2, 2, 2}));
    EXPECT_EQ(frame.ColorMap().Count(), 3);
  }
  {
    // Frames side by side do not overlap.
    gif::TGIFImage image;
    AddFrame(image, 2, 2, {0, 0, 0, 0}, {kRed, kGreen});
    AddFrame(image, 2, 2, {0, 0, 0, 0}, {kRed, kGreen}, 2, 0);
    EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 0);
    EXPECT_FALSE(image.Frame(1).Transparent());
  }
  {
    // Only the overlap is compared.
    gif::TGIFImage image;
    AddFrame(image, 2, 2, {1, 1, 1, 1}, {kRed, kGreen});
    AddFrame(image, 2, 2, {1, 1, 1, 1}, {kRed, kGreen}, 1, 1);
    EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 1);
    EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{2, 1, 1, 1}));
  }
}

TEST(MaskUnchangedPixels, FramesOnTheGlobalMapShareOneTransparentColour) {
  gif::TGIFImage image;
  image.GlobalColorMap().Assign({kRed, kGreen, kBlue});
  AddFrame(image, 3, 1, {0, 1, 2}, {});
  AddFrame(image, 3, 1, {0, 1, 1}, {});
  AddFrame(image, 3, 1, {0, 0, 1}, {});

  EXPECT_EQ(gif::MaskUnchangedPixels(image, 2), 2);
  EXPECT_EQ(gif::MaskUnchangedPixels(image, 1), 2);

  EXPECT_EQ(image.GlobalColorMap().Count(), 4) << "one black entry added for both frames";
  EXPECT_EQ(image.GlobalColorMap().Entry(3), kBlack);
  EXPECT_EQ(image.Frame(2).TransparentIndex(), 3);
  EXPECT_EQ(image.Frame(1).TransparentIndex(), 3);
  EXPECT_EQ(image.Frame(2).Pixels(), (Bytes{3, 0, 3}));
  EXPECT_EQ(image.Frame(1).Pixels(), (Bytes{3, 3, 1}));
}

// A frame arriving with a transparent index that is one of the global colours must not lend
// that index to a frame that shows the colour: those pixels would turn transparent.
TEST(MaskUnchangedPixels, RegressionBorrowedTransparentIndexHidingRealColour) {
  gif::TGIFImage image;
  image.GlobalColorMap().Assign({kRed, kGreen, kBlue});
  gif::TGIFSubImage& first = AddFrame(image, 3, 1, {0, 1, 2}, {});
  MakeTransparent(first, 2);  // frame 0's blue pixel is transparent (black on screen)
  AddFrame(image, 3, 1, {0, 1, 2}, {});
  AddFrame(image, 3, 1, {1, 1, 2}, {});  // blue is a real colour here

  const Optimised r = OptimiseAndCompare(image, gif::MaskUnchanged | gif::TrimBorders, false);
  ExpectSamePictures(r, "borrowed index");
  EXPECT_NE(image.Frame(image.FrameCount() - 1).TransparentIndex(), 2);
}

TEST(CropTransparentFrame, CutsToVisiblePixelsOrClearsTheFrame) {
  gif::TGIFImage image;
  // 4 x 3 with visible pixels only at (1, 1) and (2, 2).
  gif::TGIFSubImage& frame = AddFrame(image, 4, 3, {3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 1, 3}, {kRed, kGreen, kBlue, kBlack}, 5, 7);
  MakeTransparent(frame, 3);
  gif::CropTransparentFrame(frame);
  EXPECT_EQ(frame.Left(), 6);
  EXPECT_EQ(frame.Top(), 8);
  EXPECT_EQ(frame.Width(), 2);
  EXPECT_EQ(frame.Height(), 2);
  EXPECT_EQ(frame.Pixels(), (Bytes{0, 3, 3, 1}));

  gif::TGIFSubImage& blank = AddFrame(image, 2, 1, {1, 1}, {kRed, kGreen});
  MakeTransparent(blank, 1, 30);
  gif::CropTransparentFrame(blank);
  EXPECT_TRUE(blank.Empty());
  EXPECT_EQ(blank.Extensions().Count(), 0);
  EXPECT_EQ(blank.GraphicControlExtension(), nullptr);
  EXPECT_TRUE(blank.ColorMap().Empty());

  gif::TGIFSubImage& opaque = AddFrame(image, 2, 1, {1, 1}, {kRed, kGreen});
  gif::CropTransparentFrame(opaque);
  EXPECT_EQ(opaque.Width(), 2) << "an opaque frame is never cropped";
}

TEST(OptimizeFrames, ProgressNoticesAndEmptyDocument) {
  std::vector<gif::ProgressNotice> notices;
  gif::TGIFImage empty;
  empty.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  gif::OptimizeFrames(empty, gif::kOptimizeAll);
  EXPECT_TRUE(notices.empty()) << "a document without frames is left alone";

  gif::TGIFImage image;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) { notices.push_back(n); });
  for (int i = 0; i < 5; ++i) AddDelay(AddFrame(image, 2, 2, {0, 1, 1, static_cast<std::uint8_t>(i % 2)}, {kRed, kGreen}), 10);
  gif::OptimizeFrames(image, gif::kOptimizeAll);

  ASSERT_GE(notices.size(), 3u);
  EXPECT_EQ(notices.front().stage, gif::ProgressStage::Starting);
  EXPECT_EQ(notices.front().percent, 0);
  EXPECT_EQ(notices.back().stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices.back().percent, 100);
  int last = 0;
  for (const gif::ProgressNotice& n : notices) {
    EXPECT_EQ(n.message, "Optimizing...");
    if (n.stage != gif::ProgressStage::Running) continue;
    EXPECT_GE(n.percent, last);
    EXPECT_LE(n.percent, 100);
    last = n.percent;
  }
}

TEST(OptimizeFrames, EndingNoticeFollowsAFailure) {
  gif::TGIFImage image;
  for (int i = 0; i < 3; ++i) AddDelay(AddFrame(image, 2, 1, {0, 1}, {kRed, kGreen}), 10);
  std::vector<gif::ProgressNotice> notices;
  image.SetProgressHandler([&](const gif::ProgressNotice& n) {
    notices.push_back(n);
    if (n.stage == gif::ProgressStage::Running && notices.size() == 3) throw std::runtime_error("stopped");
  });
  EXPECT_THROW(gif::OptimizeFrames(image, gif::kOptimizeAll),
               std::runtime_error);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices.back().stage, gif::ProgressStage::Ending);
  EXPECT_EQ(notices.back().percent, 0);
  EXPECT_EQ(notices.back().message, "Optimizing...");
}

TEST(OptimizeFrames, RequantizeAloneChangesNothing) {
  gif::TGIFImage image;
  for (int i = 0; i < 3; ++i)
    AddDelay(image.Frame(AppendReduced(image, Scene(8, 8, {0, 51, 102}, i, i, 3, kWhite), ReductionMode::ReduceWebSafe216)), 0);
  const Bytes before = Save(image);
  gif::OptimizeFrames(image, gif::Requantize);
  EXPECT_EQ(Save(image), before);
}

}  // namespace
