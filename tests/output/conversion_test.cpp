// The conversion object as the front ends drive it: staged (extract, edit, generate) and in
// one call, with the frames the extraction kept and without.
#include "output/conversion.h"

#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "clips.h"
#include "fake_frame_source.h"
#include "gif_reader.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::FakeFrameSource;
using output::testing::FrameColour;

constexpr platform::Microseconds kSecond = 1'000'000;

using Files = std::map<std::string, std::vector<unsigned char>>;

Files FilesIn(const std::string& dir) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path().string());
  return files;
}

// Records what the conversion reports; answers the overwrite question with `answer`.
struct RecordingEvents : ConversionEvents {
  std::vector<Stage> stages;
  std::vector<std::pair<std::int64_t, std::int64_t>> decoding;  // done, total
  std::vector<Notice> notices;
  std::vector<std::string> asked;
  std::vector<std::string> written;
  int finished = 0;
  OverwriteAnswer answer = OverwriteAnswer::Yes;
  std::function<void()> onEvents;
  std::function<void(Stage)> onStage;
  void StageStarted(Stage stage, std::int64_t) override {
    stages.push_back(stage);
    if (onStage) onStage(stage);
  }
  void Progress(Stage stage, std::int64_t done, std::int64_t total) override {
    if (stage == Stage::Decoding) decoding.emplace_back(done, total);
  }
  void LetEventsRun() override {
    if (onEvents) onEvents();
  }
  OverwriteAnswer AskOverwrite(const std::string& path) override {
    asked.push_back(path);
    return answer;
  }
  void FileWritten(const std::string& path) override { written.push_back(path); }
  void Notify(const Notice& notice) override { notices.push_back(notice); }
  void Finished(const Notice& notice, const std::string&) override {
    EXPECT_EQ(notice.Code, NoticeCode::Finished);
    ++finished;
  }
};

// A fake clip of 40 s at 25 frames per second, 16 x 12, whose frame k has FrameColour(k).
ClipFacts FakeFacts() { return *DeriveClipFacts(40 * kSecond, 16, 12, 25, 1); }

struct Choice {
  const char* name;
  std::function<void(ConversionPlan&)> set;
};

// Settings over the fake clip: stretches with and without pre-roll, every kind of output.
const std::vector<Choice>& FakeChoices() {
  static const std::vector<Choice> choices = {
      {"worked example, Windows 256 colours GIF",
       [](ConversionPlan& p) {
         p.SetRange(12 * kSecond, 14 * kSecond);
         p.SetImagesPerSecond(5);
         p.SetGifQuality(GifQuality::Windows256, true);
       }},
      {"best quality GIF from the start, every frame, resized",
       [](ConversionPlan& p) {
         p.SetRange(0, 2 * kSecond);
         p.SetImagesPerSecond(25);
         p.SetSize(8, std::nullopt);
       }},
      {"numbered PNGs after a short pre-roll, with an effect",
       [](ConversionPlan& p) {
         p.SetRange(3'400'000, 5'400'000);
         p.SetImagesPerSecond(2);
         p.SetFormat(OutputFormat::Png);
         p.SetEffect("Invert");
       }},
      {"TV Wall BMP",
       [](ConversionPlan& p) {
         p.SetRange(20 * kSecond, 30 * kSecond);
         p.SetImagesPerSecond(1);
         p.SetFormat(OutputFormat::Bmp);
         p.SetTvWall(2, 3, 4);
       }},
      {"stretch to the end of the clip",
       [](ConversionPlan& p) {
         p.SetRange(37 * kSecond, 40 * kSecond);
         p.SetImagesPerSecond(3);
         p.SetFormat(OutputFormat::Jpeg);
       }},
  };
  return choices;
}

// The worked example, 12 s to 14 s at 5 images per second, with the further settings of `more`.
Choice WorkedExample(std::function<void(ConversionPlan&)> more) {
  return {"worked example", [more](ConversionPlan& p) {
            p.SetRange(12 * kSecond, 14 * kSecond);
            p.SetImagesPerSecond(5);
            more(p);
          }};
}

// One conversion of the fake clip into `dir`; `keep` false gives no budget for kept frames.
struct FakeRun {
  FakeFrameSource source{25, 40 * 25};
  Conversion conversion;
  RecordingEvents events;
  FakeRun(const Choice& choice, const std::string& dir, bool keep) {
    conversion.Attach(source, FakeFacts(), dir + "/clip.mp4");
    conversion.Plan().SetDestination(true, dir);
    choice.set(conversion.Plan());
    if (!keep) conversion.Plan().SetKeepBudget(0);
  }
};

TEST(Conversion, OneCallDecodesTheStretchOnceAndWritesWhatTheStagesWrite) {
  for (const Choice& choice : FakeChoices()) {
    SCOPED_TRACE(choice.name);
    // Today's road: extraction, then a generation that seeks and decodes again.
    const std::string stagedDir = testsupport::MakeTempDir("conversion-staged");
    FakeRun staged(choice, stagedDir, false);
    const ExtractionResult extracted = staged.conversion.Extract(staged.events, true);
    const int extractionDecodes = staged.source.decodes;
    ASSERT_GT(extracted.Counters.IncludedCount, 0);
    EXPECT_FALSE(extracted.KeptFrames);
    const GenerationResult twice = staged.conversion.Generate(staged.events);
    ASSERT_EQ(twice.Outcome, GenerationOutcome::Finished) << twice.Message;
    EXPECT_FALSE(twice.FromKeptFrames);
    EXPECT_EQ(staged.source.seeks, 2);
    EXPECT_GT(staged.source.decodes, extractionDecodes);

    // The one call: the generation neither seeks nor decodes, the extraction reads nothing
    // past the first picture kept after the stretch, the same files byte for byte.
    const std::string onceDir = testsupport::MakeTempDir("conversion-once");
    FakeRun once(choice, onceDir, true);
    int seeksBefore = -1;
    int decodesBefore = -1;
    once.events.onStage = [&once, &seeksBefore, &decodesBefore](Stage stage) {
      if (stage != Stage::Extracting && decodesBefore < 0) {
        seeksBefore = once.source.seeks;
        decodesBefore = once.source.decodes;
      }
    };
    const ConversionResult run = once.conversion.Run(once.events);
    ASSERT_EQ(run.Outcome, RunOutcome::Generated);
    EXPECT_TRUE(run.Extraction.KeptFrames);
    EXPECT_TRUE(run.Generation.FromKeptFrames);
    EXPECT_EQ(once.source.seeks, seeksBefore);
    EXPECT_EQ(once.source.decodes, decodesBefore);
    // (This source has no picture times: the reading tries the stretch's key frame first,
    // then starts again from the pre-roll's, which costs one picture.)
    EXPECT_LE(once.source.decodes, extractionDecodes + 1);
    const FrameList& read = once.conversion.Frames();
    ASSERT_FALSE(read.empty());
    if (!read.back().Included) {
      EXPECT_GT(read.back().Time, once.conversion.Plan().Generation().RangeEnd);
      EXPECT_TRUE(read[read.size() - 2].Included);
    } else {
      EXPECT_TRUE(once.source.EndOfStream());  // the stretch runs to the clip's end
    }
    EXPECT_EQ(run.Generation.Written.size(), twice.Written.size());
    const Files expected = FilesIn(stagedDir);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(FilesIn(onceDir) == expected);
    // The kept pictures are freed once the run is over.
    for (const FrameEntry& entry : once.conversion.Frames()) EXPECT_FALSE(entry.Prepared);

    // The staged road with kept frames decodes nothing in the generation either.
    const std::string keptDir = testsupport::MakeTempDir("conversion-kept");
    FakeRun kept(choice, keptDir, true);
    kept.conversion.Extract(kept.events, true);
    const int keptDecodes = kept.source.decodes;
    EXPECT_TRUE(kept.conversion.Generate(kept.events).FromKeptFrames);
    EXPECT_EQ(kept.source.decodes, keptDecodes);
    EXPECT_TRUE(FilesIn(keptDir) == expected);
  }
}

platform::Rgb PixelOf(const std::string& path, int x, int y) {
  Magick::Image image(path);
  const Magick::ColorRGB c = image.pixelColor(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
  return {static_cast<std::uint8_t>(c.red() * 255 + 0.5), static_cast<std::uint8_t>(c.green() * 255 + 0.5),
          static_cast<std::uint8_t>(c.blue() * 255 + 0.5)};
}

// The strip may give back frames the extraction excluded: those were not kept, so the
// generation decodes again and still writes the right frames; dropping frames keeps using
// what was kept.
TEST(Conversion, AnEditedStripGetsTheFramesItShows) {
  struct Case {
    const char* name;
    std::function<void(FrameList&, const StripCounters&)> edit;
    bool fromKept;
    int firstFrame;  // source frame of the first picture
    std::size_t pictures;
  } cases[] = {
      {"as extracted", [](FrameList&, const StripCounters&) {}, true, 300, 11},
      {"one pre-roll frame added back",
       [](FrameList& f, const StripCounters& c) { f[static_cast<std::size_t>(c.LeadingExcluded - 1)].Included = true; },
       false, 295, 12},
      {"first two dropped",
       [](FrameList& f, const StripCounters& c) {
         f[static_cast<std::size_t>(c.LeadingExcluded)].Included = false;
         f[static_cast<std::size_t>(c.LeadingExcluded + 1)].Included = false;
       },
       true, 310, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run(WorkedExample([](ConversionPlan& p) { p.SetFormat(OutputFormat::Png); }),
                testsupport::MakeTempDir("conversion-edited"), true);
    const ExtractionResult extracted = run.conversion.Extract(run.events, true);
    ASSERT_EQ(extracted.Counters.LeadingExcluded, 25);
    c.edit(run.conversion.Frames(), extracted.Counters);
    const GenerationResult r = run.conversion.Generate(run.events);
    EXPECT_EQ(r.FromKeptFrames, c.fromKept);
    ASSERT_EQ(r.Written.size(), c.pictures);
    // The seek lands at 7 s, so entry k is source frame 175 + 5k; entry 25 (12 s) is frame 300.
    EXPECT_EQ(PixelOf(r.Written.front(), 3, 3), FrameColour(c.firstFrame));
  }
}

// The extraction keeps exactly enough: every entry that ends up included holds its picture,
// however the stretch meets the pre-roll and the end of the clip.
TEST(Conversion, TheKeptFramesCoverEveryIncludedEntry) {
  int cases = 0;
  for (int fps : {24, 25, 30}) {
    for (int clipFrames : {3 * fps + 7, 12 * fps}) {
      for (double ips : {0.1, 0.3, 1.0, 2.5, 7.0, 12.5, 24.0, 60.0}) {
        for (const auto& [start, end] : std::vector<std::pair<double, double>>{
                 {0, 1}, {0.4, 2.9}, {1, 3}, {2.5, 3.1}, {5.6, 9}, {6, 12}, {9.5, 12}, {0, 12}}) {
          const platform::Microseconds duration = clipFrames * kSecond / fps;
          const auto s = static_cast<platform::Microseconds>(start * kSecond);
          const auto e = std::min(static_cast<platform::Microseconds>(end * kSecond), duration);
          if (s >= e) continue;
          FakeFrameSource source(fps, clipFrames);
          Conversion conversion;
          conversion.Attach(source, *DeriveClipFacts(duration, 16, 12, fps, 1), "/nowhere/clip.mp4");
          ASSERT_EQ(conversion.Plan().SetRange(s, e), PlanError::None);
          ASSERT_EQ(conversion.Plan().SetImagesPerSecond(ips), PlanError::None);
          RecordingEvents events;
          const ExtractionResult r = conversion.Extract(events, false);
          if (r.Counters.IncludedCount == 0) continue;
          ++cases;
          EXPECT_TRUE(r.KeptFrames) << fps << " fps, " << clipFrames << " frames, " << ips << " per second, " << start
                                    << " to " << end;
        }
      }
    }
  }
  EXPECT_GT(cases, 200);
}

TEST(Conversion, PastTheBudgetNothingIsKeptAndTheBytesAreTheSame) {
  const Choice& choice = FakeChoices()[0];
  const std::string roomyDir = testsupport::MakeTempDir("conversion-roomy");
  FakeRun roomy(choice, roomyDir, true);
  ASSERT_TRUE(roomy.conversion.Run(roomy.events).Generation.FromKeptFrames);

  const std::string tightDir = testsupport::MakeTempDir("conversion-tight");
  FakeRun tight(choice, tightDir, true);
  // Room for a few 16 x 12 pictures, not for the eleven of the stretch.
  tight.conversion.Plan().SetKeepBudget(3 * 16 * 12 * 3);
  const ExtractionResult extracted = tight.conversion.Extract(tight.events, false);
  EXPECT_FALSE(extracted.KeptFrames);
  for (const FrameEntry& entry : tight.conversion.Frames()) EXPECT_FALSE(entry.Prepared);
  const GenerationResult r = tight.conversion.Generate(tight.events);
  EXPECT_FALSE(r.FromKeptFrames);
  EXPECT_EQ(tight.source.seeks, 2);
  EXPECT_TRUE(FilesIn(tightDir) == FilesIn(roomyDir));
}

TEST(Conversion, EventsNameTheStagesAndCountPictures) {
  struct Case {
    const char* name;
    std::function<void(ConversionPlan&)> set;
    std::vector<Stage> stages;
  } cases[] = {
      {"best quality GIF", [](ConversionPlan&) {},
       {Stage::Extracting, Stage::Decoding, Stage::Palette, Stage::Optimising, Stage::Writing}},
      {"Windows 20 colours GIF", [](ConversionPlan& p) { p.SetGifQuality(GifQuality::Windows20, false); },
       {Stage::Extracting, Stage::Decoding, Stage::Optimising, Stage::Writing}},
      {"PNGs", [](ConversionPlan& p) { p.SetFormat(OutputFormat::Png); }, {Stage::Extracting, Stage::Decoding}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run(WorkedExample(c.set), testsupport::MakeTempDir("conversion-events"), true);
    const RecordingEvents& events = run.events;
    const ConversionResult r = run.conversion.Run(run.events);
    ASSERT_EQ(r.Generation.Outcome, GenerationOutcome::Finished);
    EXPECT_EQ(events.stages, c.stages);
    // One step per picture, up to the eleven of the stretch.
    ASSERT_EQ(events.decoding.size(), 11u);
    for (std::size_t i = 0; i < events.decoding.size(); ++i)
      EXPECT_EQ(events.decoding[i], (std::pair<std::int64_t, std::int64_t>(static_cast<std::int64_t>(i) + 1, 11)));
    EXPECT_EQ(events.finished, 1);
    EXPECT_TRUE(events.notices.empty());
  }
}

// (How the windows lay the texts out: WindowEventsTest.NoticesAreLaidOutAsTheMessageBoxShowsThem.)
TEST(Conversion, NoticesHaveTheProgramsText) {
  struct Case {
    NoticeCode code;
    std::string text;
  } cases[] = {
      {NoticeCode::NoFolder, "Please select output folder!"},
      {NoticeCode::FolderUnusable, "Error! current path is disabled!"},
      {NoticeCode::Finished, "Generation process finish!\rDo you want to open destination folder?"},
      {NoticeCode::OwnInput, "The output would replace the video being converted; choose another folder."},
  };
  for (const Case& c : cases) EXPECT_EQ(NoticeText(c.code), c.text);

  // The engine hands out the code and the text without padding.
  const std::string dir = testsupport::MakeTempDir("conversion-notice");
  FakeFrameSource source(25, 100);
  Conversion conversion;
  conversion.Attach(source, FakeFacts(), dir + "/clip.mp4");
  conversion.Plan().SetDestination(true, "");
  RecordingEvents events;
  const ConversionResult r = conversion.Run(events);
  EXPECT_EQ(r.Generation.Outcome, GenerationOutcome::NoFolder);
  EXPECT_EQ(r.Generation.Message, "Please select output folder!");
  ASSERT_EQ(events.notices.size(), 1u);
  EXPECT_EQ(events.notices[0].Code, NoticeCode::NoFolder);
  EXPECT_EQ(events.notices[0].Text, "Please select output folder!");
}

// An output file that is the video itself is never replaced, whatever the answers, and the
// front end hears of it as a notice.
TEST(Conversion, TheVideoBeingConvertedIsNeverReplaced) {
  for (OutputFormat format : {OutputFormat::AnimatedGif, OutputFormat::StillGif}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string dir = testsupport::MakeTempDir("conversion-own");
    // A still GIF of one picture is numbered "clip0.gif"; the video is named so that the
    // one output file is the video itself.
    const std::string video = dir + (format == OutputFormat::AnimatedGif ? "/clip.gif" : "/clip");
    const std::string output = format == OutputFormat::AnimatedGif ? video : dir + "/clip0.gif";
    std::ofstream(output) << "the user's video";
    if (format != OutputFormat::AnimatedGif) fs::create_hard_link(output, video);
    FakeFrameSource source(25, 100);
    Conversion conversion;
    conversion.Attach(source, *DeriveClipFacts(4 * kSecond, 16, 12, 25, 1), video);
    conversion.Plan().SetRange(0, 500'000);
    conversion.Plan().SetFormat(format);
    if (format != OutputFormat::AnimatedGif) conversion.Plan().SetImagesPerSecond(1);
    RecordingEvents events;
    events.answer = OverwriteAnswer::YesToAll;
    conversion.Extract(events, false);
    const GenerationResult r = conversion.Generate(events);
    EXPECT_TRUE(events.asked.empty());
    ASSERT_EQ(events.notices.size(), 1u);
    EXPECT_EQ(events.notices[0].Code, NoticeCode::OwnInput);
    EXPECT_EQ(events.notices[0].Text, NoticeText(NoticeCode::OwnInput));
    EXPECT_EQ(events.finished, 0);
    EXPECT_TRUE(r.RefusedOwnInput);
    EXPECT_EQ(r.Declined, 1);
    EXPECT_TRUE(r.Written.empty());
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(video);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's video");
  }
}

TEST(Conversion, AStopEndsTheRunInEitherStage) {
  for (bool duringGeneration : {false, true}) {
    SCOPED_TRACE(duringGeneration ? "generation" : "extraction");
    const std::string dir = testsupport::MakeTempDir("conversion-stop");
    FakeRun run(WorkedExample([](ConversionPlan& p) { p.SetFormat(OutputFormat::Png); }), dir, true);
    run.events.onEvents = [&run, duringGeneration] {
      const bool generating = !run.events.decoding.empty();
      if (generating == duringGeneration && run.events.stages.size() >= 1) run.conversion.RequestStop();
    };
    const ConversionResult r = run.conversion.Run(run.events);
    if (duringGeneration) {
      EXPECT_EQ(r.Outcome, RunOutcome::Generated);
      EXPECT_EQ(r.Generation.Outcome, GenerationOutcome::Cancelled);
      EXPECT_LE(r.Generation.Written.size(), 1u);
    } else {
      EXPECT_EQ(r.Outcome, RunOutcome::Stopped);
      EXPECT_TRUE(fs::is_empty(dir));
    }
  }
}

// 160 x 120, 25 frames per second, 4 seconds, with moving detail.
std::string DetailClip() {
  return testsupport::MakeClip("conversion_detail.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4",
                                                         "-pix_fmt", "yuv420p", "-g", "10"});
}

// The output window's size estimate comes from the conversion: for an animated GIF of the
// plan's look only, from the strip's included frames; a detached conversion has no clip, no
// plan and no frames.
TEST(Conversion, TheSizeEstimateFollowsThePlanAndDetachLetsGo) {
  FakeFrameSource source(25, 100);
  Conversion conversion;
  EXPECT_FALSE(conversion.Attached());
  conversion.Attach(source, FakeFacts(), "/clips/clip.mp4");
  ASSERT_TRUE(conversion.Attached());
  ASSERT_EQ(conversion.Plan().SetRange(0, 2 * kSecond), PlanError::None);
  ASSERT_EQ(conversion.Plan().SetImagesPerSecond(5), PlanError::None);
  ASSERT_EQ(conversion.Plan().SetGifQuality(GifQuality::Windows256, true), PlanError::None);
  ConversionEvents quiet;
  const StripCounters strip = conversion.Extract(quiet).Counters;
  ASSERT_GT(strip.IncludedCount, 0);
  const std::uint64_t gif = conversion.EstimateGifSize(strip);
  EXPECT_GT(gif, 0u);
  StripCounters none = strip;
  none.IncludedCount = 0;
  EXPECT_EQ(conversion.EstimateGifSize(none), 0u);
  ASSERT_EQ(conversion.Plan().SetTvWall(2, 2, 4), PlanError::None);
  EXPECT_EQ(conversion.EstimateGifSize(strip), 0u);
  conversion.Plan().SetGeneralLayout();
  ASSERT_EQ(conversion.Plan().SetFormat(OutputFormat::Png), PlanError::None);
  EXPECT_EQ(conversion.EstimateGifSize(strip), 0u);
  ASSERT_EQ(conversion.Plan().SetFormat(OutputFormat::AnimatedGif), PlanError::None);
  EXPECT_EQ(conversion.EstimateGifSize(strip), gif);

  conversion.Detach();
  EXPECT_FALSE(conversion.Attached());
  EXPECT_FALSE(conversion.HasVideo());
  EXPECT_TRUE(conversion.Frames().empty());
  EXPECT_EQ(conversion.EstimateGifSize(strip), 0u);
  EXPECT_EQ(conversion.Generate(quiet).Outcome, GenerationOutcome::Failed);
}

TEST(Conversion, OpenTellsWhyAClipCannotBeConverted) {
  const std::string dir = testsupport::MakeTempDir("conversion-open");
  Conversion conversion;
  {
    RecordingEvents events;  // nothing open yet: every stage says so instead of failing
    EXPECT_EQ(conversion.Run(events).Outcome, RunOutcome::NoVideo);
    EXPECT_FALSE(conversion.Extract(events).Error.empty());
    EXPECT_EQ(conversion.Generate(events).Outcome, GenerationOutcome::Failed);
  }
  EXPECT_EQ(conversion.Open(dir + "/missing.mp4"), OpenError::NoSuchFile);
  std::ofstream(dir + "/text.mp4") << "not a video";
  EXPECT_EQ(conversion.Open(dir + "/text.mp4"), OpenError::NotRecognised);
  EXPECT_EQ(OpenErrorText(OpenError::NotRecognised), "Can not be recognize the video format!");

  const std::string sound = testsupport::MakeClip("conversion_sound.m4a", {"-f", "lavfi", "-i",
                                                                           "sine=frequency=440:duration=2", "-c:a", "aac"});
  ASSERT_EQ(conversion.Open(sound), OpenError::None);
  EXPECT_FALSE(conversion.HasVideo());
  RecordingEvents events;
  EXPECT_EQ(conversion.Run(events).Outcome, RunOutcome::NoVideo);

  ASSERT_EQ(conversion.Open(DetailClip()), OpenError::None);
  EXPECT_TRUE(conversion.HasVideo());
  EXPECT_EQ(conversion.Facts().width, 160);
  EXPECT_EQ(conversion.Facts().height, 120);
  EXPECT_EQ(conversion.Facts().frameRate, 25);
  EXPECT_EQ(conversion.Plan().Generation().RangeEnd, conversion.Facts().duration);
}

// On a real clip: the frames the extraction kept give the bytes a second decode gives.
TEST(Conversion, KeptFramesWriteTheSameBytesAsASecondDecode) {
  const std::vector<Choice> choices = {
      {"best quality GIF, resized, effect",
       [](ConversionPlan& p) {
         p.SetRange(1 * kSecond, 3'500'000);
         p.SetImagesPerSecond(5);
         p.SetSize(80, std::nullopt);
         p.SetEffect("Emboss");
       }},
      {"Netscape GIF without dither, smooth", [](ConversionPlan& p) {
         p.SetImagesPerSecond(3);
         p.SetSize(std::nullopt, 90);
         p.SetFilter(ResizeFilter::Smooth);
         p.SetGifQuality(GifQuality::Netscape216, false);
       }},
      {"JPEGs at full size", [](ConversionPlan& p) {
         p.SetRange(500'000, 2 * kSecond);
         p.SetImagesPerSecond(4);
         p.SetFormat(OutputFormat::Jpeg);
       }},
      {"TV Wall PNG, sawtooth", [](ConversionPlan& p) {
         p.SetImagesPerSecond(2);
         p.SetSize(32, std::nullopt);
         p.SetFilter(ResizeFilter::Sawtooth);
         p.SetFormat(OutputFormat::Png);
         p.SetTvWall(3, 3, 2);
       }},
  };
  const std::string clip = DetailClip();
  for (const Choice& choice : choices) {
    SCOPED_TRACE(choice.name);
    Files results[3];
    for (int road = 0; road < 3; ++road) {  // second decode, kept frames in stages, one call
      const std::string dir = testsupport::MakeTempDir("conversion-real");
      Conversion conversion;
      ASSERT_EQ(conversion.Open(clip), OpenError::None);
      conversion.Plan().SetDestination(true, dir);
      choice.set(conversion.Plan());
      if (road == 0) conversion.Plan().SetKeepBudget(0);
      RecordingEvents events;
      GenerationResult r;
      if (road < 2) {
        conversion.Extract(events, true);
        r = conversion.Generate(events);
      } else {
        r = conversion.Run(events).Generation;
      }
      ASSERT_EQ(r.Outcome, GenerationOutcome::Finished) << r.Message;
      EXPECT_EQ(r.Failed, 0);
      EXPECT_EQ(r.FromKeptFrames, road != 0);
      results[road] = FilesIn(dir);
    }
    ASSERT_FALSE(results[0].empty());
    EXPECT_TRUE(results[1] == results[0]);
    EXPECT_TRUE(results[2] == results[0]);
  }
}

}  // namespace
}  // namespace output
