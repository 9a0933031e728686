/*
 * Checks ConversionPlan, which is built from a clip's facts and a video path and hands the chosen
 * settings out as GenerationSettings and ExtractionSettings. Most tests start from a 10 s, 640 x
 * 360 clip at 30 fps and then drive the Set... methods. Each of these returns a PlanError and must
 * leave the plan as it was when it refuses. Besides defaults and range checks, the tests cover
 * proportional sizes that would drop to zero or pass the 10000 limit, output names too long for
 * their folder, the starting size of oversized clips, values reaching both settings views, and how
 * delay text is read into hundredths.
 */
#include "output/conversion_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "output/choices.h"

namespace output {
namespace {

// Plan times are in microseconds, so ranges below are written as multiples of this.
constexpr platform::Microseconds kSecond = 1'000'000;

// A 640 x 360 clip of 10 s at 30 frames per second.
ClipFacts Facts() { return *DeriveClipFacts(10 * kSecond, 640, 360, 30, 1); }

TEST(ConversionPlan, StartsFromTheWindowDefaults) {
  const ConversionPlan plan(Facts(), "/videos/clip.mp4");
  const GenerationSettings& g = plan.Generation();
  EXPECT_EQ(g.VideoPath, "/videos/clip.mp4");
  EXPECT_EQ(g.RangeStart, 0);
  EXPECT_EQ(g.RangeEnd, 10 * kSecond);
  EXPECT_EQ(g.PicWidth, 640);
  EXPECT_EQ(g.PicHeight, 360);
  EXPECT_EQ(g.ClipWidth, 640);
  EXPECT_EQ(g.ClipHeight, 360);
  EXPECT_EQ(g.ClipFrameRate, 30);
  // The starting rate is one image per second.
  EXPECT_EQ(g.IPS, 1);
  EXPECT_EQ(g.Filter, ResizeFilter::Sharpen);
  EXPECT_EQ(g.SelectedEffect, "None");
  EXPECT_FALSE(g.TvWall);
  EXPECT_EQ(g.Rows, 5);
  EXPECT_EQ(g.Columns, 5);
  EXPECT_EQ(g.Spacing, 8);
  EXPECT_EQ(g.Format, OutputFormat::AnimatedGif);
  EXPECT_EQ(g.Quality, GifQuality::BestQuality);
  EXPECT_TRUE(g.DitherColor);
  EXPECT_EQ(g.Cycle, CycleItem::AlwaysCycling);
  // With AlwaysCycling the loop count is 0.
  EXPECT_EQ(plan.LoopCount(), 0);
  EXPECT_EQ(plan.DelayText(), "0.1");
  // The starting delay text "0.1" is 10 hundredths of a second.
  EXPECT_EQ(plan.DelayHundredths(), 10u);
  EXPECT_FALSE(g.ToFolder);

  // The argument becomes MakeThumbnails, as the later call with false shows.
  const ExtractionSettings x = plan.Extraction(true);
  EXPECT_EQ(x.RangeStart, 0);
  EXPECT_EQ(x.RangeEnd, 10 * kSecond);
  EXPECT_EQ(x.ClipFrameRate, 30);
  EXPECT_TRUE(x.MakeThumbnails);
  EXPECT_TRUE(x.KeepFrames);
  // Keeping frames starts on with the default budget; a zero budget turns it off, as tested
  // further down.
  EXPECT_EQ(x.KeepBudgetBytes, kDefaultKeepBudgetBytes);
  EXPECT_EQ(x.Look, (FrameLook{640, 360, ResizeFilter::Sharpen, "None"}));
}

TEST(ConversionPlan, ARelativeVideoPathIsMadeAbsolute) {
  const ConversionPlan plan(Facts(), "clip.mp4");
  EXPECT_EQ(plan.Generation().VideoPath.front(), '/');
  // Only the leading slash and the kept file name are checked; 9 is the length of "/clip.mp4".
  EXPECT_EQ(plan.Generation().VideoPath.substr(plan.Generation().VideoPath.size() - 9), "/clip.mp4");
}

// Every setter refuses what its field cannot hold, with its own error, and a refused value
// leaves the plan as it was.
TEST(ConversionPlan, ValuesAreCheckedWhereTheyAreSet) {
  // NaN fails every ordered comparison, so a range check must still refuse it; the rate and delay
  // cases below expect that.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One setter call per case, with the error it must return. A fresh plan is made for each case,
  // so the cases cannot affect each other.
  struct Case {
    const char* name;
    std::function<PlanError(ConversionPlan&)> set;
    PlanError expected;
  } cases[] = {
      {"stretch inside", [](ConversionPlan& p) { return p.SetRange(2 * kSecond, 4 * kSecond); }, PlanError::None},
      {"stretch to the very end", [](ConversionPlan& p) { return p.SetRange(0, 10 * kSecond); }, PlanError::None},
      {"start at the end", [](ConversionPlan& p) { return p.SetRange(10 * kSecond, 10 * kSecond); }, PlanError::StartNotInClip},
      {"negative start", [](ConversionPlan& p) { return p.SetRange(-1, 4 * kSecond); }, PlanError::StartNotInClip},
      {"end past the clip", [](ConversionPlan& p) { return p.SetRange(0, 10 * kSecond + 1); }, PlanError::EndPastClip},
      {"empty stretch", [](ConversionPlan& p) { return p.SetRange(3 * kSecond, 3 * kSecond); }, PlanError::StartNotBeforeEnd},
      {"reversed stretch", [](ConversionPlan& p) { return p.SetRange(4 * kSecond, 3 * kSecond); }, PlanError::StartNotBeforeEnd},
      {"lowest rate", [](ConversionPlan& p) { return p.SetImagesPerSecond(0.1); }, PlanError::None},
      {"highest rate", [](ConversionPlan& p) { return p.SetImagesPerSecond(10000); }, PlanError::None},
      {"rate 0", [](ConversionPlan& p) { return p.SetImagesPerSecond(0); }, PlanError::RateOutOfRange},
      {"rate past the field", [](ConversionPlan& p) { return p.SetImagesPerSecond(10000.5); }, PlanError::RateOutOfRange},
      {"rate not a number", [nan](ConversionPlan& p) { return p.SetImagesPerSecond(nan); }, PlanError::RateOutOfRange},
      {"width alone", [](ConversionPlan& p) { return p.SetSize(320, std::nullopt); }, PlanError::None},
      {"both sides", [](ConversionPlan& p) { return p.SetSize(10000, 1); }, PlanError::None},
      {"width 0", [](ConversionPlan& p) { return p.SetSize(0, std::nullopt); }, PlanError::SizeOutOfRange},
      {"height past the field", [](ConversionPlan& p) { return p.SetSize(std::nullopt, 10001); }, PlanError::SizeOutOfRange},
      {"filter", [](ConversionPlan& p) { return p.SetFilter(ResizeFilter::Sawtooth); }, PlanError::None},
      {"filter past the list", [](ConversionPlan& p) { return p.SetFilter(static_cast<ResizeFilter>(3)); }, PlanError::ChoiceOutOfRange},
      {"effect", [](ConversionPlan& p) { return p.SetEffect("Black/White"); }, PlanError::None},
      {"effect spelled otherwise", [](ConversionPlan& p) { return p.SetEffect("black/white"); }, PlanError::UnknownEffect},
      {"wall", [](ConversionPlan& p) { return p.SetTvWall(2, 3, 0); }, PlanError::None},
      {"wall of no rows", [](ConversionPlan& p) { return p.SetTvWall(0, 3, 8); }, PlanError::GridOutOfRange},
      {"wall past the field", [](ConversionPlan& p) { return p.SetTvWall(2, 10001, 8); }, PlanError::GridOutOfRange},
      {"wall with negative spacing", [](ConversionPlan& p) { return p.SetTvWall(2, 3, -1); }, PlanError::GridOutOfRange},
      {"format", [](ConversionPlan& p) { return p.SetFormat(OutputFormat::Ico); }, PlanError::None},
      {"format past the list", [](ConversionPlan& p) { return p.SetFormat(static_cast<OutputFormat>(std::size(kFormatChoices))); }, PlanError::ChoiceOutOfRange},
      {"quality", [](ConversionPlan& p) { return p.SetGifQuality(GifQuality::Monochrome, false); }, PlanError::None},
      {"quality past the list", [](ConversionPlan& p) { return p.SetGifQuality(static_cast<GifQuality>(std::size(kGifQualityChoices)), false); }, PlanError::ChoiceOutOfRange},
      {"delay 0", [](ConversionPlan& p) { return p.SetDelaySeconds(0); }, PlanError::None},
      {"longest delay", [](ConversionPlan& p) { return p.SetDelaySeconds(655.35); }, PlanError::None},
      {"delay past 16 bits", [](ConversionPlan& p) { return p.SetDelaySeconds(655.36); }, PlanError::DelayOutOfRange},
      {"negative delay", [](ConversionPlan& p) { return p.SetDelaySeconds(-0.01); }, PlanError::DelayOutOfRange},
      {"delay not a number", [nan](ConversionPlan& p) { return p.SetDelaySeconds(nan); }, PlanError::DelayOutOfRange},
      {"cycle", [](ConversionPlan& p) { return p.SetCycle(CycleItem::OneTime); }, PlanError::None},
      {"cycle past the list", [](ConversionPlan& p) { return p.SetCycle(static_cast<CycleItem>(4)); }, PlanError::CycleOutOfRange},
      {"still options", [](ConversionPlan& p) {
         StillImageOptions o;
         // 100 is the top JPEG quality, and 64 is one of the listed icon sizes.
         o.JpegQuality = 100;
         o.IcoSize = 64;
         return p.SetStillOptions(o);
       }, PlanError::None},
      {"jpeg quality 0", [](ConversionPlan& p) {
         StillImageOptions o;
         // JPEG quality 0 is refused; "start at the end" above shows, in the same way, that a
         // start equal to the clip length fails as StartNotInClip before the empty-stretch check.
         o.JpegQuality = 0;
         return p.SetStillOptions(o);
       }, PlanError::ChoiceOutOfRange},
      {"icon of 48", [](ConversionPlan& p) {
         StillImageOptions o;
         // 48 is refused here too, through the still options rather than a table lookup.
         o.IcoSize = 48;
         return p.SetStillOptions(o);
       }, PlanError::ChoiceOutOfRange},
      {"animated options at their ends", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         // Every animation option is set at an end of its range, and all of them must be accepted
         // together.
         o.WebPQuality = 100;
         o.WebPSpeed = kMaxWebPSpeed;
         o.AvifQuality = 0;
         o.AvifSpeed = kMaxAvifSpeed;
         o.Apng = ApngColors::Monochrome;
         return p.SetAnimatedOptions(o);
       }, PlanError::None},
      {"webp quality past 100", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         o.WebPQuality = 101;
         return p.SetAnimatedOptions(o);
       }, PlanError::AnimationOptionOutOfRange},
      {"webp speed past its fastest", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         // One past the fastest WebP speed gets the animation options' own error, not
         // ChoiceOutOfRange.
         o.WebPSpeed = kMaxWebPSpeed + 1;
         return p.SetAnimatedOptions(o);
       }, PlanError::AnimationOptionOutOfRange},
      {"negative avif quality", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         o.AvifQuality = -1;
         return p.SetAnimatedOptions(o);
       }, PlanError::AnimationOptionOutOfRange},
      {"avif speed past its fastest", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         o.AvifSpeed = kMaxAvifSpeed + 1;
         return p.SetAnimatedOptions(o);
       }, PlanError::AnimationOptionOutOfRange},
      {"apng colours past the list", [](ConversionPlan& p) {
         AnimatedImageOptions o;
         // One past the last APNG colour entry is refused.
         o.Apng = static_cast<ApngColors>(std::size(kApngColorChoices));
         return p.SetAnimatedOptions(o);
       }, PlanError::AnimationOptionOutOfRange},
      {"bmp colours past the list", [](ConversionPlan& p) {
         StillImageOptions o;
         // Index 5 lies outside the BMP colour choices and is refused as a still option.
         o.Bmp = static_cast<BmpColors>(5);
         return p.SetStillOptions(o);
       }, PlanError::ChoiceOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionPlan plan(Facts(), "/videos/clip.mp4");
    // The copy is taken before the call, so the fields compared below can show that a refused
    // value changed nothing.
    const ConversionPlan before = plan;
    EXPECT_EQ(c.set(plan), c.expected);
    // Accepted values are meant to change the plan, so only refusals are compared field by field.
    if (c.expected == PlanError::None) continue;
    const GenerationSettings& a = plan.Generation();
    const GenerationSettings& b = before.Generation();
    EXPECT_EQ(a.RangeStart, b.RangeStart);
    EXPECT_EQ(a.RangeEnd, b.RangeEnd);
    EXPECT_EQ(a.IPS, b.IPS);
    EXPECT_EQ(a.PicWidth, b.PicWidth);
    EXPECT_EQ(a.PicHeight, b.PicHeight);
    EXPECT_EQ(a.Filter, b.Filter);
    EXPECT_EQ(a.SelectedEffect, b.SelectedEffect);
    EXPECT_EQ(a.TvWall, b.TvWall);
    EXPECT_EQ(a.Format, b.Format);
    EXPECT_EQ(a.Quality, b.Quality);
    EXPECT_EQ(a.DelayText, b.DelayText);
    EXPECT_EQ(a.Cycle, b.Cycle);
    EXPECT_EQ(a.Still.JpegQuality, b.Still.JpegQuality);
    EXPECT_EQ(a.Still.IcoSize, b.Still.IcoSize);
  }
}

TEST(ConversionPlan, ASideThatKeepsTheProportionAtZeroIsRefused) {
  // 4000 x 100: a width of 10 keeps a height of 0.25, which rounds to 0.
  ConversionPlan plan(*DeriveClipFacts(10 * kSecond, 4000, 100, 25, 1), "/videos/strip.mp4");
  // The refusal leaves the clip's own 4000 x 100 in place.
  EXPECT_EQ(plan.SetSize(10, std::nullopt), PlanError::SizeCollapses);
  EXPECT_EQ(plan.Generation().PicWidth, 4000);
  EXPECT_EQ(plan.Generation().PicHeight, 100);
  // 80 / 40 = 2 exactly. Any width from 21 up keeps a height of at least 1, since 21 / 40 = 0.525
  // rounds to 1.
  EXPECT_EQ(plan.SetSize(80, std::nullopt), PlanError::None);
  EXPECT_EQ(plan.Generation().PicHeight, 2);

  // 100 x 1000: a width of 2000 would need a height of 20000, past the fields' 10000.
  ConversionPlan tall(*DeriveClipFacts(10 * kSecond, 100, 1000, 25, 1), "/videos/tall.mp4");
  // 2000 x 10 would be a height of 20000.
  EXPECT_EQ(tall.SetSize(2000, std::nullopt), PlanError::SizePastLimit);
  EXPECT_EQ(tall.Generation().PicWidth, 100);
  EXPECT_EQ(tall.Generation().PicHeight, 1000);
  // 1000 x 10 = 10000, so a side landing exactly on the limit is accepted.
  EXPECT_EQ(tall.SetSize(1000, std::nullopt), PlanError::None);
  EXPECT_EQ(tall.Generation().PicHeight, 10000);
}

// Names the folder cannot take are known from the plan, before anything is decoded: the
// numbered pictures of a 251-byte video name need their digits and ".png".
TEST(ConversionPlan, NamesTooLongAreKnownFromThePlan) {
  const std::string folder = ::testing::TempDir();
  // The video name is 251 bytes before ".mp4"; output names are built from those 251 bytes.
  ConversionPlan plan(*DeriveClipFacts(4 * kSecond, 160, 120, 25, 1), folder + "/" + std::string(251, 'v') + ".mp4");
  ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);  // 100 pictures: "000" to "099"
  EXPECT_EQ(plan.OutputNameProblem(), "");                   // one animated GIF: 255 bytes
  ASSERT_EQ(plan.SetFormat(OutputFormat::Png), PlanError::None);
  // PNG pictures are numbered: 251 + 3 digits + ".png" = 258 bytes.
  EXPECT_NE(plan.OutputNameProblem().find(": File name too long (258 bytes"), std::string::npos)
      << plan.OutputNameProblem();
  ASSERT_EQ(plan.SetImagesPerSecond(2), PlanError::None);  // 8 pictures: one digit
  // 4 s at 2 per second is 8 pictures, one digit each: 251 + 1 + 4 = 256 bytes.
  EXPECT_NE(plan.OutputNameProblem().find("(256 bytes"), std::string::npos) << plan.OutputNameProblem();
  ASSERT_EQ(plan.SetTvWall(2, 2, 4), PlanError::None);  // one picture, no number
  // Without a number the name is back to 251 + 4 = 255 bytes, which the folder accepts.
  EXPECT_EQ(plan.OutputNameProblem(), "");
}

// A clip larger than the fields allow starts at the largest size that keeps its proportion.
TEST(ConversionPlan, AHugeClipStartsWithinTheLimitInProportion) {
  // The larger side becomes 10000 and the other 16000 x 10000 / 16384 = 9765.6, rounded to 9766.
  ConversionPlan plan(*DeriveClipFacts(10 * kSecond, 16384, 16000, 25, 1), "/videos/huge.y4m");
  EXPECT_EQ(plan.Generation().PicWidth, 10000);
  EXPECT_EQ(plan.Generation().PicHeight, 9766);
}

TEST(ConversionPlan, TakenValuesReachExtractionAndGeneration) {
  ConversionPlan plan(Facts(), "/videos/clip.mp4");
  ASSERT_EQ(plan.SetRange(2 * kSecond, 4'500'000), PlanError::None);
  ASSERT_EQ(plan.SetImagesPerSecond(7.5), PlanError::None);
  // Height 90 with the clip's 640 / 360 gives a width of 90 x 16 / 9 = 160.
  ASSERT_EQ(plan.SetSize(std::nullopt, 90), PlanError::None);  // the clip's 16:9
  ASSERT_EQ(plan.SetFilter(ResizeFilter::Smooth), PlanError::None);
  ASSERT_EQ(plan.SetEffect("Emboss"), PlanError::None);
  ASSERT_EQ(plan.SetCycle(CycleItem::FiveTimes), PlanError::None);
  ASSERT_EQ(plan.SetDelaySeconds(0.25), PlanError::None);
  plan.SetDestination(true, "/out");
  plan.SetKeepBudget(1000);

  const GenerationSettings& g = plan.Generation();
  EXPECT_EQ(g.PicWidth, 160);
  EXPECT_EQ(g.PicHeight, 90);
  // The loop count is one below the cycle's number of plays: FiveTimes gives 4.
  EXPECT_EQ(g.LoopCount, 4);
  EXPECT_EQ(plan.DelayHundredths(), 25u);
  EXPECT_EQ(plan.DelayText(), "0.25");
  EXPECT_TRUE(g.ToFolder);
  EXPECT_EQ(g.DestinationFolder, "/out");

  const ExtractionSettings x = plan.Extraction(false);
  EXPECT_EQ(x.RangeStart, 2 * kSecond);
  EXPECT_EQ(x.RangeEnd, 4'500'000);
  // 7.5 reaches extraction unchanged; the rate is not rounded to whole images.
  EXPECT_EQ(x.IPS, 7.5);
  EXPECT_FALSE(x.MakeThumbnails);
  EXPECT_EQ(x.KeepBudgetBytes, 1000);
  EXPECT_EQ(x.Look, (FrameLook{160, 90, ResizeFilter::Smooth, "Emboss"}));

  // A zero budget switches keeping frames off rather than keeping the flag on with no room.
  plan.SetKeepBudget(0);
  EXPECT_FALSE(plan.Extraction(false).KeepFrames);
}

// The delay field's text round trip: read as generation reads it, written back in its normal form.
TEST(ConversionPlan, DelayTextIsReadAsTheFieldIsRead) {
  struct Case {
    const char* text;
    std::uint32_t hundredths;
    const char* rewritten;
  } cases[] = {{"0.25", 25, "0.25"}, {"1.2.3", 10, "0.1"}, {"", 10, "0.1"}, {".5", 50, "0.5"},
               {"0.125", 12, "0.125"}, {"700", 70000, "700"}, {"0.00001", 0, "0.00001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConversionPlan plan(Facts(), "/videos/clip.mp4");
    plan.SetDelayText(c.text);
    // The field keeps exactly the typed text; only DelayHundredths and ReadDelay interpret it.
    EXPECT_EQ(plan.DelayText(), c.text);
    EXPECT_EQ(plan.DelayHundredths(), c.hundredths);
    EXPECT_EQ(ReadDelay(c.text).Text, c.rewritten);
  }
}

}  // namespace
}  // namespace output
