/*
 * Tests drive Generate end to end against a FakeFrameSource that writes into a fresh temporary
 * folder, then read the output back with Magick++ or a GIF decoder to check names, pixels,
 * palettes, loop counts and delays. The fixture builds GenerationSettings from a ConversionPlan
 * for a 4 s, 16 x 12, 25 fps clip. It keeps one ScriptedEvents and one GenerationState that last
 * across every Run call in a test. Each test changes fields of settings_, scripts overwrite
 * replies or swaps in a source that fails or throws. It then checks the GenerationResult, the
 * folder contents and the messages the callbacks recorded.
 */
#include "output/generation.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include "clips.h"
#include "fake_frame_source.h"
#include "gif_reader.h"
#include "output/conversion_plan.h"
#include "output/picture_ops.h"
#include "output/strip_palette.h"
#include "palette/color_reduction.h"
#include "scripted_events.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::FakeFrameSource;
using output::testing::FrameColour;

// Expected text of the final question, compared character for character with what the callbacks
// recorded, including the carriage return.
const std::string kFinish = "Generation process finish!\rDo you want to open destination folder?";

using output::testing::ScriptedEvents;
using output::testing::Shown;
using Kind = Shown::Kind;
// Short names for the overwrite replies that tests queue in callbacks_.replies, consumed in order
// as questions are asked.
constexpr OverwriteAnswer kNo = OverwriteAnswer::No;
constexpr OverwriteAnswer kYesToAll = OverwriteAnswer::YesToAll;
constexpr OverwriteAnswer kCancel = OverwriteAnswer::Cancel;

// Builds count + excludedAtFront entries with only the leading excludedAtFront marked not
// included. Because the plan keeps every frame, Included(3, 2) gives five entries flagged 0, 0, 1,
// 1, 1, so the three pictures come from frames 2, 3 and 4.
FrameList Included(int count, int excludedAtFront = 0) {
  FrameList frames(static_cast<std::size_t>(count + excludedAtFront));
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].Included = static_cast<int>(i) >= excludedAtFront;
  return frames;
}

// Each test gets its own folder. The settings are a copy taken from the plan, and tests then
// assign fields on that copy directly.
class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::MakeTempDir("generation");
    // The windows just after loading a 4 s clip of 16 x 12 at 25 frames per second, written
    // beside the clip ("Original Image Folder").
    ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir_ + "/clip.mp4");
    ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);  // every frame kept: entry k is frame k
    ASSERT_EQ(plan.SetFilter(ResizeFilter::Sawtooth), PlanError::None);
    ASSERT_EQ(plan.SetFormat(OutputFormat::Png), PlanError::None);
    settings_ = plan.Generation();
  }

  // A new source on every call, at 25 fps with clipFrames frames of 16 x 12. callbacks_ and state_
  // are not reset between calls, so recorded messages, queued replies and flags such as
  // OverwriteAll carry over.
  GenerationResult Run(const FrameList& frames, int clipFrames = 100) {
    FakeFrameSource source(25, clipFrames, 16, 12);
    return Generate(source, frames, settings_, callbacks_, state_);
  }

  // Lists only the immediate entries of dir_, since directory_iterator does not recurse.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  // Writes the three bytes "old" so that Content can later tell whether Generate replaced the file
  // or left it.
  void Plant(const std::string& name) {
    std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
  }
  std::string Content(const std::string& name) const {
    const auto bytes = testsupport::ReadFileBytes(dir_ + "/" + name);
    return std::string(bytes.begin(), bytes.end());
  }

  // Folder made in SetUp. Every output and planted file lives here unless a test points
  // DestinationFolder elsewhere.
  std::string dir_;
  GenerationSettings settings_;
  ScriptedEvents callbacks_;
  GenerationState state_;
};

// Magick++ gives each channel as a fraction from 0 to 1. Scaling by 255 and adding 0.5 before
// truncation rounds to the nearest byte, so 0.5 becomes 128.
platform::Rgb PixelOf(const std::string& path, int x, int y) {
  Magick::Image image(path);
  const Magick::ColorRGB c = image.pixelColor(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
  return {static_cast<std::uint8_t>(c.red() * 255 + 0.5), static_cast<std::uint8_t>(c.green() * 255 + 0.5),
          static_cast<std::uint8_t>(c.blue() * 255 + 0.5)};
}

TEST_F(GenerationTest, NumberedPicturesArePaddedToTheTotal) {
  // Padding depends on the total. Nine pictures are clip0 to clip8, while twenty-five are clip00
  // to clip24. The folder is emptied between the two runs.
  for (int count : {9, 25}) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    settings_.Format = OutputFormat::Jpeg;
    const GenerationResult r = Run(Included(count));
    EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
    EXPECT_EQ(r.Written.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(r.Failed, 0);
    std::set<std::string> expected;
    // A zero is prepended only when the total reaches two digits and the index is a single digit.
    for (int i = 0; i < count; ++i) expected.insert("clip" + std::string(count > 9 && i < 10 ? "0" : "") + std::to_string(i) + ".jpg");
    EXPECT_EQ(Files(), expected);
  }
  // state_ outlives both runs, so LastOutputPath reflects the second run of 25 pictures.
  EXPECT_EQ(state_.LastOutputPath, dir_ + "/clip24.jpg");
  EXPECT_FALSE(state_.GenerationRunning);
}

TEST_F(GenerationTest, ExcludedEntriesAreSkippedAndKeptFramesMatchTheList) {
  // Entries 0 and 1 excluded: picture 0 is frame 2.
  const GenerationResult r = Run(Included(3, 2));
  ASSERT_EQ(r.Written.size(), 3u);
  // With two entries excluded, picture 0 carries frame 2's colour and picture 2 carries frame 4's.
  EXPECT_EQ(PixelOf(dir_ + "/clip0.png", 5, 5), FrameColour(2));
  EXPECT_EQ(PixelOf(dir_ + "/clip2.png", 5, 5), FrameColour(4));
  // The finish question comes last and OK opens the folder.
  ASSERT_FALSE(callbacks_.shown.empty());
  EXPECT_EQ(callbacks_.shown.back().kind, Kind::Finish);
  EXPECT_EQ(callbacks_.shown.back().code, NoticeCode::Finished);
  EXPECT_EQ(callbacks_.shown.back().text, kFinish);
  // The finish reply recorded by the callbacks led to exactly one folder being opened, the output
  // folder.
  EXPECT_EQ(callbacks_.opened, (std::vector<std::string>{dir_}));
}

TEST_F(GenerationTest, ResizesAndAppliesTheEffect) {
  settings_.PicWidth = 8;
  settings_.PicHeight = 6;
  settings_.SelectedEffect = "Invert";
  settings_.Format = OutputFormat::Bmp;
  // Three entries excluded, so the single picture is frame 3, scaled to 8 x 6. The centre pixel
  // (4, 3) must be that colour with each channel inverted.
  const GenerationResult r = Run(Included(1, 3));
  ASSERT_EQ(r.Written.size(), 1u);
  Magick::Image image(dir_ + "/clip0.bmp");
  EXPECT_EQ(image.columns(), 8u);
  EXPECT_EQ(image.rows(), 6u);
  const platform::Rgb c = FrameColour(3);
  EXPECT_EQ(PixelOf(dir_ + "/clip0.bmp", 4, 3), (platform::Rgb{static_cast<std::uint8_t>(255 - c.r),
                                                                static_cast<std::uint8_t>(255 - c.g),
                                                                static_cast<std::uint8_t>(255 - c.b)}));
}

// Number of included entries given to the wall, and how many of its six cells are expected to show
// a frame.
struct WallCase {
  int included;
  int filledCells;
};

class TvWallGenerationTest : public GenerationTest, public ::testing::WithParamInterface<WallCase> {};

// Width is 3 cells of 160 plus 4 gaps of 8, which is 512. Height is 2 cells of 120 plus 3 gaps of
// 8, which is 264. Cell c starts at x = 8 + (c % 3) * 168 and y = 8 + (c / 3) * 128.
TEST_P(TvWallGenerationTest, OneWhiteWallWithTheCellsFilledInOrder) {
  settings_.TvWall = true;
  settings_.Rows = 2;
  settings_.Columns = 3;
  settings_.Spacing = 8;
  settings_.PicWidth = 160;
  settings_.PicHeight = 120;
  settings_.Format = OutputFormat::Bmp;
  const GenerationResult r = Run(Included(GetParam().included));
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip.bmp"}));
  EXPECT_EQ(Files(), (std::set<std::string>{"clip.bmp"}));
  Magick::Image image(dir_ + "/clip.bmp");
  EXPECT_EQ(image.columns(), 512u);
  EXPECT_EQ(image.rows(), 264u);
  const platform::Rgb white{255, 255, 255};
  // (4, 4) lies in the outer margin, and (170, 60) falls in the gap of columns 168 to 175 between
  // the first two cells.
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 4, 4), white);
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 170, 60), white);  // spacing between cells
  const int xs[] = {8, 176, 344};
  const int ys[] = {8, 136};
  for (int cell = 0; cell < 6; ++cell) {
    const int x = xs[cell % 3];
    const int y = ys[cell / 3];
    // Cells past the frames supplied stay white, and frames beyond the sixth do not appear
    // anywhere in the single file.
    const platform::Rgb expected = cell < GetParam().filledCells ? FrameColour(cell) : white;
    EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", x, y), expected) << "cell " << cell << " corner";
    // The far corner is the cell's last pixel, 159 and 119 past its origin, which checks that the
    // cell was filled to its full size.
    EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", x + 159, y + 119), expected) << "cell " << cell << " far corner";
  }
}

// Cases cover an exact fill, one or three frames more than the cells, and a partial fill leaving
// two cells white.
INSTANTIATE_TEST_SUITE_P(Fill, TvWallGenerationTest,
                         ::testing::Values(WallCase{6, 6}, WallCase{7, 6}, WallCase{9, 6}, WallCase{4, 4}));

TEST_F(GenerationTest, AnimatedGifFramesDecodeToWhatWasMeant) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::Netscape216;
  settings_.DitherColor = false;
  settings_.PicWidth = 8;
  settings_.PicHeight = 6;
  // One entry excluded, so the GIF holds frames 1 to 5 at 8 x 6.
  const GenerationResult r = Run(Included(5, 1));
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip.gif"}));
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  // Frame optimisation drops a frame that shows nothing new, so the oracle merges
  // consecutive equal pictures on both sides.
  std::vector<platform::Picture> meant;
  for (int k = 0; k < 5; ++k) {
    platform::Picture frame(8, 6, 24);
    FillPicture(frame, FrameColour(k + 1));
    // The oracle reduces each flat frame to the web-safe 216 palette without dithering and widens
    // it back to 24 bits, matching the quality and dither settings above.
    platform::Picture reduced =
        ToDepth24(palette::ReducePicture(frame, palette::ReductionMode::ReduceWebSafe216, palette::DitherKind::DitherNone));
    if (meant.empty() || !(meant.back() == reduced)) meant.push_back(std::move(reduced));
  }
  // Requiring at least three distinct pictures keeps the comparison from passing on a GIF that
  // shows a single colour.
  ASSERT_GE(meant.size(), 3u);
  std::vector<platform::Picture> shown;
  for (platform::Picture& p : testsupport::CompositeFrames(gif))
    if (shown.empty() || !(shown.back() == p)) shown.push_back(std::move(p));
  EXPECT_EQ(shown, meant);
}

TEST_F(GenerationTest, BestQualityGifSharesOnePaletteAndKeepsExactColours) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::BestQuality;
  settings_.PicWidth = 8;
  settings_.PicHeight = 6;
  // Four flat frames at 8 x 6. With one shared palette, each composite must equal its source frame
  // exactly, with no merging.
  const GenerationResult r = Run(Included(4));
  ASSERT_EQ(r.Written.size(), 1u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  const std::vector<platform::Picture> shown = testsupport::CompositeFrames(gif);
  ASSERT_EQ(shown.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    platform::Picture frame(8, 6, 24);
    FillPicture(frame, FrameColour(k));
    EXPECT_EQ(shown[static_cast<std::size_t>(k)], frame) << "frame " << k;
  }
  // One palette chosen over all frames: every frame's table is the same.
  for (const auto& f : gif.frames)
    if (!f.localColorMap.empty()) {
      // Every frame that carries its own table must carry the same table as the first frame.
      EXPECT_EQ(f.localColorMap, gif.frames[0].localColorMap);
    }
}

TEST_F(GenerationTest, BestQualityGifOfAVideoThatEndsEarlyHoldsTheFramesReached) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::BestQuality;
  // The clip has only three frames, but eight entries are included. No size is set here, so the
  // frames are compared at the clip's 16 x 12.
  const GenerationResult r = Run(Included(8), 3);
  ASSERT_EQ(r.Written.size(), 1u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  const std::vector<platform::Picture> shown = testsupport::CompositeFrames(gif);
  ASSERT_EQ(shown.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    platform::Picture frame(16, 12, 24);
    FillPicture(frame, FrameColour(k));
    EXPECT_EQ(shown[static_cast<std::size_t>(k)], frame) << "frame " << k;
  }
}

// Both runs share state_. After the black-and-white dithered BMP, the best-quality GIF must still
// have a 256-entry colour table.
TEST_F(GenerationTest, ABlackWhiteBmpLeavesLaterBestQualityGifsTheirFullPalette) {
  settings_.Format = OutputFormat::Bmp;
  settings_.Still.Bmp = BmpColors::BlackWhiteDithering;
  ASSERT_EQ(Run(Included(1)).Written.size(), 1u);
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::BestQuality;
  ASSERT_EQ(Run(Included(2)).Written.size(), 1u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  // Uses the first frame's local table when it has one, and otherwise the global table.
  const auto& map = gif.frames[0].localColorMap.empty() ? gif.globalColorMap : gif.frames[0].localColorMap;
  EXPECT_EQ(map.size(), 256u);
}

struct LoopCase {
  CycleItem cycle;
  // The expected loop field is one less than the number of plays, 0 for endless, and absent for a
  // single play.
  int loopCount;  // -1: no loop extension
};

class GifLoopTest : public GenerationTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(GifLoopTest, LoopExtensionFollowsTheCycleItem) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::Windows256;
  settings_.Cycle = GetParam().cycle;
  // The test sets both Cycle and the matching LoopCount by hand, as the plan would.
  settings_.LoopCount = LoopCountForCycle(GetParam().cycle);
  ASSERT_EQ(Run(Included(3)).Written.size(), 1u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.loopCount, GetParam().loopCount);
}

INSTANTIATE_TEST_SUITE_P(Cycles, GifLoopTest,
                         ::testing::Values(LoopCase{CycleItem::AlwaysCycling, 0}, LoopCase{CycleItem::FiveTimes, 4},
                                           LoopCase{CycleItem::TwoTimes, 1}, LoopCase{CycleItem::OneTime, -1}));

// Text typed into the delay box, the delay in hundredths expected on every frame, and the text the
// result reports back.
struct DelayCase {
  const char* text;
  int hundredths;
  const char* rewritten;
};

class GifDelayTest : public GenerationTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(GifDelayTest, DelayFromTheDelayText) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::GrayScale;
  settings_.DelayText = GetParam().text;
  const GenerationResult r = Run(Included(3));
  // Unreadable or empty text is reported back as "0.1", while readable text comes back unchanged.
  EXPECT_EQ(r.DelayText, GetParam().rewritten);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_FALSE(gif.frames.empty());
  for (const auto& f : gif.frames) {
    // A zero delay needs no graphic control extension; optimisation may drop it.
    if (GetParam().hundredths != 0) {
      EXPECT_TRUE(f.hasGraphicControl);
    }
    // Every frame, including ones without a control extension, must decode with the expected
    // delay.
    EXPECT_EQ(f.delay, GetParam().hundredths);
  }
}

// "1.2.3" and "" fall back to 10 hundredths, and "0.125" truncates 12.5 to 12. "700" is 70000
// hundredths, which wraps in the GIF's 16-bit delay field to 70000 - 65536 = 4464. "0.00001"
// rounds down to 0.
INSTANTIATE_TEST_SUITE_P(Texts, GifDelayTest,
                         ::testing::Values(DelayCase{"0.25", 25, "0.25"}, DelayCase{"1.2.3", 10, "0.1"},
                                           DelayCase{"", 10, "0.1"}, DelayCase{"0", 0, "0"},
                                           DelayCase{"0.125", 12, "0.125"}, DelayCase{"2", 200, "2"},
                                           DelayCase{"700", 70000 - 65536, "700"},
                                           DelayCase{"0.00001", 0, "0.00001"}));

// A delay far past any integer range must still produce one GIF that decodes.
TEST_F(GenerationTest, AnAbsurdDelayDoesNotOverflow) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::Windows20;
  settings_.DelayText = "99999999999999999999999999";
  const GenerationResult r = Run(Included(2));
  ASSERT_EQ(r.Written.size(), 1u);
  EXPECT_TRUE(testsupport::DecodeGifFile(r.Written[0]).ok);
}

TEST_F(GenerationTest, NoOnANumberedPictureSkipsItAndGoesOn) {
  // Only clip1.png exists, so the single question is about it. "No" leaves it untouched while
  // clip0 and clip2 are written, and since not everything was declined, the finish question still
  // comes last.
  Plant("clip1.png");
  callbacks_.replies = {kNo};
  const GenerationResult r = Run(Included(3));
  EXPECT_EQ(Content("clip1.png"), "old");
  EXPECT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip0.png", dir_ + "/clip2.png"}));
  EXPECT_EQ(r.Declined, 1);
  ASSERT_GE(callbacks_.shown.size(), 2u);
  EXPECT_EQ(callbacks_.shown[0].kind, Kind::Question);
  EXPECT_EQ(callbacks_.shown[0].path, dir_ + "/clip1.png");
  EXPECT_EQ(callbacks_.Count(Kind::Question), 1);
  EXPECT_EQ(callbacks_.shown.back().text, kFinish);
}

// For a format that writes one file, "No" ends the run. Only the question is shown, and the folder
// still holds just the planted file.
TEST_F(GenerationTest, NoOnASingleFileEndsTheRunWithoutWriting) {
  settings_.Format = OutputFormat::AnimatedGif;
  Plant("clip.gif");
  callbacks_.replies = {kNo};
  const GenerationResult r = Run(Included(3));
  EXPECT_EQ(Content("clip.gif"), "old");
  EXPECT_TRUE(r.Written.empty());
  EXPECT_EQ(r.Declined, 1);
  EXPECT_EQ(callbacks_.shown.size(), 1u);  // no finish question
  EXPECT_EQ(Files(), (std::set<std::string>{"clip.gif"}));
}

// No reply is queued, so the callbacks' default answer is used. This test expects that answer to
// replace the file after one question.
TEST_F(GenerationTest, OkOnASingleFileAsksOnlyOnceAndReplacesIt) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::Windows20;
  Plant("clip.gif");
  const GenerationResult r = Run(Included(3));
  EXPECT_EQ(callbacks_.Count(Kind::Question), 1);
  EXPECT_EQ(r.Written.size(), 1u);
  EXPECT_TRUE(testsupport::DecodeGifFile(dir_ + "/clip.gif").ok);
}

TEST_F(GenerationTest, TvWallFileAnsweredNoEndsAtOnce) {
  settings_.TvWall = true;
  settings_.Rows = 2;
  settings_.Columns = 2;
  Plant("clip.png");
  callbacks_.replies = {kNo};
  // Four frames make one wall file, so Processed counts 1 and the refusal ends the run with no
  // further message.
  const GenerationResult r = Run(Included(4));
  EXPECT_EQ(Content("clip.png"), "old");
  EXPECT_EQ(r.Processed, 1);
  EXPECT_EQ(callbacks_.shown.size(), 1u);
}

TEST_F(GenerationTest, CancelInTheQuestionEndsTheRun) {
  Plant("clip0.png");
  callbacks_.replies = {kCancel};
  // Cancel on the first question stops before anything is written, and the later pictures are
  // never attempted.
  const GenerationResult r = Run(Included(3));
  EXPECT_TRUE(r.Written.empty());
  EXPECT_EQ(Content("clip0.png"), "old");
  EXPECT_EQ(callbacks_.shown.size(), 1u);  // declined equals processed: no finish question
  EXPECT_EQ(Files(), (std::set<std::string>{"clip0.png"}));
}

TEST_F(GenerationTest, YesToAllOverwritesEveryFileWithoutAskingAgain) {
  Plant("clip0.png");
  Plant("clip1.png");
  // One "Yes to all" on clip0 lets clip1 be replaced without a second question. The choice stays
  // in state_ after the run.
  callbacks_.replies = {kYesToAll};
  const GenerationResult r = Run(Included(2));
  EXPECT_EQ(callbacks_.Count(Kind::Question), 1);
  EXPECT_EQ(r.Written.size(), 2u);
  EXPECT_NE(Content("clip1.png"), "old");
  EXPECT_TRUE(state_.OverwriteAll);
}

// The question names the whole file; how a long name is cut for the message box is the
// window's (WindowEventsTest.TheOverwriteQuestionCutsALongNameAndHintsTheWholePath).
TEST_F(GenerationTest, OverwriteQuestionNamesTheWholeFile) {
  // Output names come from the video's stem plus the index, so this 45-character stem yields a
  // 46-character picture name.
  settings_.VideoPath = dir_ + "/" + std::string(45, 'v') + ".mp4";
  Plant(std::string(45, 'v') + "0.png");
  Run(Included(1));
  ASSERT_FALSE(callbacks_.shown.empty());
  EXPECT_EQ(callbacks_.shown[0].kind, Kind::Question);
  EXPECT_EQ(callbacks_.shown[0].path, dir_ + "/" + std::string(45, 'v') + "0.png");
}

TEST_F(GenerationTest, AllFilesDeclinedGivesNoFinishQuestion) {
  Plant("clip0.png");
  Plant("clip1.png");
  // Both existing files are declined, so Declined equals the number processed and no finish
  // question appears.
  callbacks_.replies = {kNo, kNo};
  const GenerationResult r = Run(Included(2));
  EXPECT_EQ(r.Declined, 2);
  EXPECT_EQ(callbacks_.Count(Kind::Finish), 0);
}

TEST_F(GenerationTest, CancelDuringAnAnimatedGifWritesNothing) {
  settings_.Format = OutputFormat::AnimatedGif;
  // The callback gets a running count of events. Raising GenerationCancel at the sixth stops the
  // GIF before it is written, leaves no partial file and shows no message.
  callbacks_.onEvent = [&](int events) {
    if (events == 6) state_.GenerationCancel = true;
  };
  const GenerationResult r = Run(Included(10));
  EXPECT_EQ(r.Outcome, GenerationOutcome::Cancelled);
  EXPECT_TRUE(r.Written.empty());
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(callbacks_.shown.empty());
  EXPECT_FALSE(state_.GenerationRunning);
}

// A stop requested while the animated GIF is being finished (Ctrl-C on the command line, Stop,
// the close box or Esc in the window) writes no file and shows no message. The stop either is
// seen at once or, pressed while the frames are mapped or optimised, only reaches the engine
// when it next lets events run; both must be heard before the file is written.
TEST_F(GenerationTest, StopDuringTheAnimatedGifFinishWritesNothing) {
  // StageStarted treats the first stage other than Decoding as the start of the finish. It then
  // either sets the stop flag at once or leaves it pending until the next LetEventsRun.
  struct FinishWatcher : ScriptedEvents {
    GenerationState* state = nullptr;
    bool deliveredWithEvents = false;
    bool pending = false;
    bool finishing = false;
    // The first stage after the frames were decoded begins the finish.
    void StageStarted(Stage stage, std::int64_t total) override {
      // Calls the base so that the recording done by ScriptedEvents is kept.
      ScriptedEvents::StageStarted(stage, total);
      if (stage == Stage::Decoding || finishing) return;
      finishing = true;
      if (deliveredWithEvents) {
        pending = true;
      } else {
        state->GenerationCancel = true;
      }
    }
    void LetEventsRun() override {
      if (pending) state->GenerationCancel = true;
    }
  };
  // Six runs, one per delivery mode and quality, each with a fresh watcher and source. The folder
  // must stay empty across all of them.
  for (const bool deliveredWithEvents : {false, true}) {
    for (GifQuality quality : {GifQuality::BestQuality, GifQuality::Windows256, GifQuality::Netscape216}) {
      SCOPED_TRACE(std::string(deliveredWithEvents ? "pending stop, quality " : "stop at once, quality ") +
                   std::to_string(static_cast<int>(quality)));
      settings_.Format = OutputFormat::AnimatedGif;
      settings_.Quality = quality;
      FinishWatcher watcher;
      watcher.state = &state_;
      watcher.deliveredWithEvents = deliveredWithEvents;
      FakeFrameSource source(25, 100, 16, 12);
      const GenerationResult r = Generate(source, Included(4), settings_, watcher, state_);
      EXPECT_EQ(r.Outcome, GenerationOutcome::Cancelled);
      EXPECT_TRUE(r.Written.empty());
      EXPECT_TRUE(Files().empty());
      EXPECT_TRUE(watcher.finishing);
      EXPECT_TRUE(watcher.shown.empty());
      EXPECT_FALSE(state_.GenerationRunning);
    }
  }
}

TEST_F(GenerationTest, DestinationFolderChecks) {
  settings_.ToFolder = true;
  settings_.DestinationFolder = "";
  // The source is shared by the three steps. seeks staying 0 shows the empty folder was caught
  // before the video was touched.
  FakeFrameSource source(25, 10);
  GenerationResult r = Generate(source, Included(2), settings_, callbacks_, state_);
  EXPECT_EQ(r.Outcome, GenerationOutcome::NoFolder);
  ASSERT_EQ(callbacks_.shown.size(), 1u);
  EXPECT_EQ(callbacks_.shown[0].kind, Kind::Notice);
  EXPECT_EQ(callbacks_.shown[0].code, NoticeCode::NoFolder);
  EXPECT_EQ(callbacks_.shown[0].text, "Please select output folder!");
  EXPECT_EQ(source.seeks, 0);

  settings_.DestinationFolder = dir_ + "/missing/deeper";  // two levels: only one is created
  r = Generate(source, Included(2), settings_, callbacks_, state_);
  EXPECT_EQ(r.Outcome, GenerationOutcome::FolderUnusable);
  EXPECT_EQ(callbacks_.shown.back().code, NoticeCode::FolderUnusable);
  EXPECT_EQ(callbacks_.shown.back().text, "Error! current path is disabled!");
  // The failed attempt must not leave the first missing level behind.
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));

  // A single missing level is created, and the pictures are written inside it.
  settings_.DestinationFolder = dir_ + "/made";
  r = Generate(source, Included(2), settings_, callbacks_, state_);
  EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
  EXPECT_EQ(r.Written, (std::vector<std::string>{dir_ + "/made/clip0.png", dir_ + "/made/clip1.png"}));
}

TEST_F(GenerationTest, PicturesTooLargeAreRefusedBeforeAnythingIsDecoded) {
  // Each case must be refused before any frame is decoded, with exactly one TooLarge notice whose
  // text is the result's message.
  struct Case {
    OutputFormat format;
    GifQuality quality;
    bool wall;
    double width, height;
    int frames;
  };
  const Case cases[] = {
      {OutputFormat::AnimatedGif, GifQuality::Windows256, false, 70000, 10, 2},  // past a GIF side
      {OutputFormat::StillGif, GifQuality::Windows256, false, 10, 66000, 2},
      {OutputFormat::AnimatedGif, GifQuality::Windows256, true, 30000, 10, 2},  // the wall past a GIF side
      {OutputFormat::Png, GifQuality::Windows256, true, 10000, 10000, 2},       // the wall past the memory budget
      // the best-quality frames past their budget (half the machine's memory): -1 frames
      // stands for one frame more than it holds
      {OutputFormat::AnimatedGif, GifQuality::BestQuality, false, 8192, 8192, -1},
      {OutputFormat::Png, GifQuality::Windows256, false, 40000, 40000, 1},
      {OutputFormat::Png, GifQuality::Windows256, false, std::nan(""), 10, 1},
      {OutputFormat::Png, GifQuality::Windows256, true, 1e300, 10, 1},
      {OutputFormat::Png, GifQuality::Windows256, false, -5, 10, 1},
  };
  for (const Case& c : cases) {
    settings_.Format = c.format;
    settings_.Quality = c.quality;
    settings_.TvWall = c.wall;
    // Wall cases use a 5 x 5 grid. For example, 30000-wide cells make a wall far past a GIF side,
    // and 10000 x 10000 cells make one of 50000 x 50000.
    settings_.Rows = 5;
    settings_.Columns = 5;
    settings_.PicWidth = c.width;
    settings_.PicHeight = c.height;
    // Cleared for every case so the single-notice check only counts this case's messages.
    callbacks_.shown.clear();
    FakeFrameSource source(25, 10);
    const int frames =
        c.frames >= 0 ? c.frames
                      : static_cast<int>(FreeSpaceBytes(settings_.DestinationFolder) / (8192LL * 8192 * 2)) + 1;
    const GenerationResult r = Generate(source, Included(frames), settings_, callbacks_, state_);
    EXPECT_EQ(r.Outcome, GenerationOutcome::Refused) << c.width << " x " << c.height;
    EXPECT_FALSE(r.Message.empty());
    EXPECT_EQ(source.decodes, 0);
    ASSERT_EQ(callbacks_.shown.size(), 1u);
    EXPECT_EQ(callbacks_.shown[0].kind, Kind::Notice);
    EXPECT_EQ(callbacks_.shown[0].code, NoticeCode::TooLarge);
    EXPECT_EQ(callbacks_.shown[0].text, r.Message);
  }
  EXPECT_TRUE(Files().empty());
}

// A source whose picture copy fails for one frame.
class OneBadFrame : public FakeFrameSource {
 public:
  OneBadFrame(int bad) : FakeFrameSource(25, 100, 16, 12), bad_(bad) {}
  bool CopyFrameTo(platform::Picture& picture) override {
    return ++copied_ == bad_ + 1 ? false : FakeFrameSource::CopyFrameTo(picture);
  }

 private:
  int bad_;
  int copied_ = 0;
};

TEST_F(GenerationTest, APictureThatFailsIsSkippedCountedAndReported) {
  OneBadFrame source(1);
  const GenerationResult r = Generate(source, Included(3), settings_, callbacks_, state_);
  EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
  // The failed picture leaves a gap in the numbering rather than shifting later pictures down, and
  // the run still ends as Finished.
  EXPECT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip0.png", dir_ + "/clip2.png"}));
  EXPECT_EQ(r.Failed, 1);
  ASSERT_EQ(r.Failures.size(), 1u);
  EXPECT_NE(r.Failures[0].find("clip1.png"), std::string::npos) << r.Failures[0];
  EXPECT_EQ(Files(), (std::set<std::string>{"clip0.png", "clip2.png"}));
}

// A source whose decoder throws from the given decode on, as a broken stream might.
class ThrowingDecoder : public FakeFrameSource {
 public:
  explicit ThrowingDecoder(int from) : FakeFrameSource(25, 100, 16, 12), from_(from) {}
  bool DecodeNextFrame() override {
    if (++decoded_ > from_) throw std::runtime_error("broken stream");
    return FakeFrameSource::DecodeNextFrame();
  }

 private:
  int from_;
  int decoded_ = 0;
};

TEST_F(GenerationTest, ADecoderThatThrowsEndsTheLoopAndFinishesWhatWasMade) {
  ThrowingDecoder source(2);
  // The exception stops the loop after two pictures. The result counts one failure carrying the
  // exception's text and still reports Finished.
  const GenerationResult r = Generate(source, Included(5), settings_, callbacks_, state_);
  EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
  EXPECT_EQ(r.Written.size(), 2u);
  EXPECT_EQ(r.Failed, 1);
  ASSERT_EQ(r.Failures.size(), 1u);
  EXPECT_EQ(r.Failures[0], "broken stream");
}

// Spacing 0 and the clip's 16 x 12 cells place the four cells at (0, 0), (16, 0), (0, 12) and (16,
// 12). OneBadFrame(3) fails the fourth copy, leaving that cell white.
TEST_F(GenerationTest, ATvWallWhoseLastFrameFailsKeepsTheFramesBeforeIt) {
  settings_.TvWall = true;
  settings_.Rows = 2;
  settings_.Columns = 2;
  settings_.Spacing = 0;
  settings_.Format = OutputFormat::Bmp;
  OneBadFrame source(3);
  const GenerationResult r = Generate(source, Included(4), settings_, callbacks_, state_);
  EXPECT_EQ(r.Failed, 1);
  ASSERT_EQ(r.Written, (std::vector<std::string>{dir_ + "/clip.bmp"}));
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 2, 2), FrameColour(0));
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 18, 2), FrameColour(1));
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 2, 14), FrameColour(2));
  EXPECT_EQ(PixelOf(dir_ + "/clip.bmp", 20, 16), (platform::Rgb{255, 255, 255}));  // the failed fourth cell
}

TEST_F(GenerationTest, AZeroOutputSizeFailsEveryPictureWithoutCrashing) {
  // For both single pictures and the wall, a 0 x 0 size counts each of the three pictures as
  // failed and writes no file.
  for (bool wall : {false, true}) {
    settings_.TvWall = wall;
    settings_.PicWidth = 0;
    settings_.PicHeight = 0;
    const GenerationResult r = Run(Included(3));
    EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
    EXPECT_EQ(r.Failed, 3) << wall;
    EXPECT_TRUE(Files().empty());
  }
}

// The stages a gauge follows: the pictures of the frame loop, then for a best-quality GIF the
// frames of the palette pass (counted from 0), the optimisation, then the percent of the file
// written. (How the window's gauge shows them: WindowEventsTest.TheGaugeFollowsTheStages.)
TEST_F(GenerationTest, TheProgressFollowsTheStages) {
  // Records each stage with its total and the progress values reported under it. Every Progress
  // call must name the stage and total most recently started.
  struct Stages : ScriptedEvents {
    std::vector<std::pair<Stage, std::int64_t>> started;
    std::vector<std::vector<std::int64_t>> done;  // per stage
    void StageStarted(Stage stage, std::int64_t total) override {
      started.emplace_back(stage, total);
      done.emplace_back();
    }
    void Progress(Stage stage, std::int64_t value, std::int64_t total) override {
      ASSERT_FALSE(started.empty());
      EXPECT_EQ(stage, started.back().first);
      EXPECT_EQ(total, started.back().second);
      done.back().push_back(value);
    }
  };
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::BestQuality;
  Stages stages;
  FakeFrameSource source(25, 100, 16, 12);
  // Two entries excluded and four kept. Decoding reports 1 to 4 and the palette pass 0 to 3,
  // optimising has a total of 0 and no steps, and writing climbs in order to 100.
  const GenerationResult r = Generate(source, Included(4, 2), settings_, stages, state_);
  ASSERT_EQ(r.Written.size(), 1u);
  ASSERT_EQ(stages.started, (std::vector<std::pair<Stage, std::int64_t>>{
                                {Stage::Decoding, 4}, {Stage::Palette, 4}, {Stage::Optimising, 0}, {Stage::Writing, 100}}));
  EXPECT_EQ(stages.done[0], (std::vector<std::int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(stages.done[1], (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_TRUE(stages.done[2].empty());
  ASSERT_FALSE(stages.done[3].empty());
  EXPECT_EQ(stages.done[3].back(), 100);
  EXPECT_TRUE(std::is_sorted(stages.done[3].begin(), stages.done[3].end()));
}

TEST_F(GenerationTest, EndOfVideoFinishesWhatWasProduced) {
  settings_.Format = OutputFormat::AnimatedGif;
  settings_.Quality = GifQuality::Windows256;
  // The clip ends after four frames although ten are included. Processed stops at 4, and the
  // single GIF holds exactly those four frames.
  const GenerationResult r = Run(Included(10), 4);
  EXPECT_EQ(r.Processed, 4);
  ASSERT_EQ(r.Written.size(), 1u);
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir_ + "/clip.gif");
  ASSERT_TRUE(gif.ok);
  EXPECT_EQ(testsupport::CompositeFrames(gif).size(), 4u);
}

}  // namespace
}  // namespace output
