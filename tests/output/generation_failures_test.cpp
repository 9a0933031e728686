// Runs that cannot finish as planned: a stop while the animated GIF is written, memory that
// runs out while the stretch is read or the pictures are made.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include "clips.h"
#include "small_disk.h"
#include "fake_frame_source.h"
#include "output/conversion.h"
#include "output/conversion_plan.h"
#include "output/extraction.h"
#include "output/frame_stepping.h"
#include "output/generation.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::AllIncluded;
using output::testing::FakeFrameSource;

// Records what the engine reports; onProgress lets a test act at a given stage.
struct RecordingEvents : ConversionEvents {
  std::vector<std::string> written;
  std::vector<std::string> finished;  // texts of the finish notices
  std::function<void(Stage, std::int64_t)> onProgress;
  std::function<void(const std::string&)> onWritten;
  void Progress(Stage stage, std::int64_t done, std::int64_t total) override {
    if (onProgress) onProgress(stage, done);
  }
  void Finished(const Notice& notice, const std::string&) override { finished.push_back(notice.Text); }
  void FileWritten(const std::string& path) override {
    written.push_back(path);
    if (onWritten) onWritten(path);
  }
};

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

GenerationSettings Settings(const std::string& dir, OutputFormat format, GifQuality quality = GifQuality::Windows256) {
  ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
  EXPECT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
  EXPECT_EQ(plan.SetFormat(format), PlanError::None);
  EXPECT_EQ(plan.SetGifQuality(quality, false), PlanError::None);
  return plan.Generation();
}

// A stop while the GIF is written is heard before the file is put in place: nothing is
// written and the run is cancelled. A stop that comes once the file is in place is too late to
// matter: the run reports the file as written and finished, never both written and stopped.
TEST(GenerationStops, StopWhileTheGifIsWrittenEitherWritesNothingOrFinishes) {
  for (const GifQuality quality : {GifQuality::BestQuality, GifQuality::Windows256}) {
    for (const bool lateStop : {false, true}) {
      SCOPED_TRACE(std::string(lateStop ? "stop after the file is in place" : "stop while writing") + ", quality " +
                   std::to_string(static_cast<int>(quality)));
      const std::string dir = testsupport::MakeTempDir("generation-stop");
      const GenerationSettings settings = Settings(dir, OutputFormat::AnimatedGif, quality);
      GenerationState state;
      RecordingEvents events;
      if (lateStop) {
        events.onWritten = [&](const std::string&) { state.GenerationCancel = true; };
      } else {
        events.onProgress = [&](Stage stage, std::int64_t done) {
          if (stage == Stage::Writing && done > 0) state.GenerationCancel = true;
        };
      }
      FakeFrameSource source(25, 100, 16, 12);
      const GenerationResult r = Generate(source, AllIncluded(6), settings, events, state);
      if (lateStop) {
        EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
        EXPECT_EQ(r.Written, std::vector<std::string>{dir + "/clip.gif"});
        EXPECT_EQ(events.written, r.Written);
        EXPECT_EQ(FilesIn(dir), std::set<std::string>{"clip.gif"});
      } else {
        EXPECT_EQ(r.Outcome, GenerationOutcome::Cancelled);
        EXPECT_TRUE(r.Written.empty());
        EXPECT_TRUE(events.written.empty());
        EXPECT_TRUE(FilesIn(dir).empty());  // no GIF and no temporary file
      }
      EXPECT_EQ(r.Failed, 0);
    }
  }
}

// A source whose pictures cannot be copied out for lack of memory from the given one on.
class MemoryStarvedSource : public FakeFrameSource {
 public:
  MemoryStarvedSource(int fps, int count, int starvedFrom) : FakeFrameSource(fps, count), starvedFrom_(starvedFrom) {}
  bool CopyFrameTo(platform::Picture& picture) override {
    if (++copiesMade_ > starvedFrom_) throw std::bad_alloc();
    return FakeFrameSource::CopyFrameTo(picture);
  }

 private:
  int starvedFrom_;
  int copiesMade_ = 0;
};

// Out of memory is named as such and ends the run where it happened, whichever stage met it;
// it is never taken for a video that cannot be decoded.
TEST(GenerationOutOfMemory, IsReportedAndEndsTheRun) {
  for (const OutputFormat format : {OutputFormat::Png, OutputFormat::AnimatedGif}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string dir = testsupport::MakeTempDir("generation-memory");
    GenerationState state;
    RecordingEvents events;
    MemoryStarvedSource source(25, 100, 3);
    const GenerationResult r = Generate(source, AllIncluded(10), Settings(dir, format), events, state);
    EXPECT_TRUE(r.OutOfMemory);
    ASSERT_EQ(r.Failed, 1);  // the run ended at the first picture that ran out, not one failure per picture
    EXPECT_NE(r.Failures[0].find("out of memory"), std::string::npos) << r.Failures[0];
    EXPECT_EQ(r.Processed, 4);
  }

  // Memory that ran out while the pictures were made is out still when the GIF is finished:
  // the one failure is counted and said once.
  for (const GifQuality quality : {GifQuality::Windows256, GifQuality::BestQuality}) {
    SCOPED_TRACE(static_cast<int>(quality));
    const std::string dir = testsupport::MakeTempDir("generation-memory");
    struct StillStarved : RecordingEvents {
      void StageStarted(Stage stage, std::int64_t) override {
        if (stage == Stage::Optimising || stage == Stage::Palette) throw std::bad_alloc();
      }
    } events;
    GenerationState state;
    MemoryStarvedSource source(25, 100, 3);
    const GenerationResult r =
        Generate(source, AllIncluded(10), Settings(dir, OutputFormat::AnimatedGif, quality), events, state);
    EXPECT_TRUE(r.OutOfMemory);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Failures.size(), 1u);
    EXPECT_TRUE(FilesIn(dir).empty());
  }

  // Reading the stretch in one call: the conversion says memory ran out, not "nothing decoded".
  const std::string dir = testsupport::MakeTempDir("conversion-memory");
  for (const int starvedFrom : {0, 5}) {
    SCOPED_TRACE(starvedFrom);
    MemoryStarvedSource source(25, 100, starvedFrom);
    Conversion conversion;
    conversion.Attach(source, *DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
    ASSERT_EQ(conversion.Plan().SetImagesPerSecond(25), PlanError::None);
    RecordingEvents events;
    const ExtractionResult extracted = conversion.Extract(events, true);
    EXPECT_TRUE(extracted.OutOfMemory);
    EXPECT_EQ(extracted.Error, "out of memory");
    MemoryStarvedSource again(25, 100, starvedFrom);
    conversion.Attach(again, *DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
    ASSERT_EQ(conversion.Plan().SetImagesPerSecond(25), PlanError::None);
    EXPECT_EQ(conversion.Run(events).Outcome, RunOutcome::OutOfMemory);
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

// A video that ends before the stretch does (a file cut short) is no plain success: the result
// and the finish notice say how far it got, for the one-call conversion (the extraction meets
// the end) and for a generation whose video ends while it runs. A video that runs to the
// stretch's end, or nearly (a container a little longer than its pictures), says nothing.
TEST(GenerationEarlyEnd, HowFarTheVideoGotIsReported) {
  const struct Case {
    int pictures;  // in the 4 s clip's file, at 25 per second
    bool early;
  } cases[] = {{50, true}, {10, true}, {72, true}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictures);
    const std::string dir = testsupport::MakeTempDir("generation-early");
    FakeFrameSource source(25, c.pictures);
    Conversion conversion;
    conversion.Attach(source, *DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
    ASSERT_EQ(conversion.Plan().SetImagesPerSecond(25), PlanError::None);
    ASSERT_EQ(conversion.Plan().SetFormat(OutputFormat::Png), PlanError::None);
    RecordingEvents events;
    const ConversionResult run = conversion.Run(events);
    ASSERT_EQ(run.Outcome, RunOutcome::Generated);
    const GenerationResult& r = run.Generation;
    EXPECT_EQ(r.Written.size(), static_cast<std::size_t>(c.pictures));
    EXPECT_EQ(r.VideoEndedEarly, c.early);
    ASSERT_EQ(events.finished.size(), 1u);
    if (c.early) {
      EXPECT_EQ(r.VideoEndedAt, (c.pictures - 1) * 40'000);
      EXPECT_EQ(r.PicturesMade, c.pictures);
      EXPECT_EQ(r.PlannedPictures, 100);
      EXPECT_EQ(events.finished[0], NoticeText(NoticeCode::Finished) + "\r" +
                                        EndedEarlyText(r.VideoEndedAt, c.pictures, 100));
    } else {
      EXPECT_EQ(events.finished[0], NoticeText(NoticeCode::Finished));
    }
  }

  // The list was built from the whole video, which then ends halfway through the generation.
  const std::string dir = testsupport::MakeTempDir("generation-early");
  ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
  ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
  ASSERT_EQ(plan.SetFormat(OutputFormat::AnimatedGif), PlanError::None);
  FakeFrameSource cut(25, 30);
  GenerationState state;
  RecordingEvents events;
  const GenerationResult r = Generate(cut, AllIncluded(100), plan.Generation(), events, state);
  EXPECT_TRUE(r.VideoEndedEarly);
  EXPECT_EQ(r.VideoEndedAt, 29 * 40'000);
  EXPECT_EQ(r.PicturesMade, 30);
  EXPECT_EQ(r.PlannedPictures, 100);
  ASSERT_EQ(events.finished.size(), 1u);
  EXPECT_NE(events.finished[0].find("30 of 100 pictures made"), std::string::npos) << events.finished[0];
}

TEST(GenerationEarlyEnd, PlannedPicturesFollowTheSampling) {
  const struct Case {
    double ips;
    platform::Microseconds start, end;
    std::int64_t planned;
  } cases[] = {{25, 0, 4'000'000, 100}, {5, 0, 4'000'000, 20}, {1, 0, 4'000'000, 4}, {1, 0, 4'500'000, 5},
               {100, 0, 1'000'000, 25}, {3, 1'000'000, 2'000'000, 3}, {0, 0, 2'000'000, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ips);
    EXPECT_EQ(PlannedPictureCount(PlanStepping(c.start, c.end, 25, c.ips)), c.planned);
  }
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// The destination folder removed while numbered pictures are written: the failure says why,
// once, and the run stops instead of decoding on and failing every later picture.
TEST(GenerationFolderGone, RunStopsAtTheFirstPictureItCannotWrite) {
  // On one thread nothing is decoded past the picture that failed; with workers the decoding
  // runs at most the pipeline's two items per thread ahead of it.
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const std::string parent = testsupport::MakeTempDir("generation-gone");
    const std::string dir = parent + "/out";
    fs::create_directories(dir);
    ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), parent + "/clip.mp4");
    ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
    ASSERT_EQ(plan.SetFormat(OutputFormat::Png), PlanError::None);
    plan.SetDestination(true, dir);
    plan.SetThreads(threads);
    GenerationState state;
    RecordingEvents events;
    events.onWritten = [&](const std::string&) {
      if (events.written.size() == 3) fs::remove_all(dir);
    };
    FakeFrameSource source(25, 100);
    const GenerationResult r = Generate(source, AllIncluded(100), plan.Generation(), events, state);
    EXPECT_EQ(r.Written.size(), 3u);
    ASSERT_EQ(r.Failed, 1);
    EXPECT_NE(r.Failures[0].find("No such file or directory"), std::string::npos) << r.Failures[0];
    EXPECT_EQ(r.Processed, 4);
    EXPECT_LT(source.decodes, threads == 1 ? 10 : 10 + 2 * threads);
  }
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// A file that was not there when the run checked, but is by the time the picture is put in
// place (another run writing the same name), is kept: this run's picture is dropped as a
// refused overwrite drops it (declined, never a failure to write), and a run of numbered
// pictures goes on with the next. A file the user agreed to replace is replaced.
TEST(GenerationNoReplace, AFileMadeMeanwhileIsNeverReplaced) {
  const struct {
    OutputFormat format;
    GifQuality quality;
  } cases[] = {{OutputFormat::Png, GifQuality::Windows256},
               {OutputFormat::AnimatedGif, GifQuality::Windows256},
               {OutputFormat::AnimatedGif, GifQuality::BestQuality}};
  for (const auto& c : cases) {
    const OutputFormat format = c.format;
    SCOPED_TRACE(static_cast<int>(format) * 10 + static_cast<int>(c.quality));
    const std::string dir = testsupport::MakeTempDir("generation-race");
    const std::string name = dir + (format == OutputFormat::Png ? "/clip1.png" : "/clip.gif");
    ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
    ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
    ASSERT_EQ(plan.SetFormat(format), PlanError::None);
    ASSERT_EQ(plan.SetGifQuality(c.quality, false), PlanError::None);
    GenerationState state;
    // The other run's file appears once this run has checked the name for the last time: for
    // numbered pictures after the picture's check, for the GIF while its frames are optimised.
    struct Racing : RecordingEvents {
      std::string name;
      bool gif = false;
      std::vector<std::string> named;
      void Plant() {
        if (fs::exists(name)) return;
        std::FILE* file = std::fopen(name.c_str(), "wb");
        std::fputs("other run", file);
        std::fclose(file);
      }
      void LetEventsRun() override {
        if (!gif && !named.empty() && named.back() == name) Plant();
      }
      void StageStarted(Stage stage, std::int64_t) override {
        if (gif && stage == Stage::Optimising) Plant();
      }
      void FileNamed(const std::string& path) override { named.push_back(path); }
    } events;
    events.gif = format == OutputFormat::AnimatedGif;
    events.name = name;
    FakeFrameSource source(25, 100);
    const GenerationResult r = Generate(source, AllIncluded(3), plan.Generation(), events, state);
    const auto bytes = testsupport::ReadFileBytes(name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "other run");
    EXPECT_EQ(r.Outcome, GenerationOutcome::Finished);
    EXPECT_EQ(r.Failed, 0) << (r.Failures.empty() ? "" : r.Failures[0]);
    EXPECT_EQ(r.Declined, 1);
    EXPECT_EQ(r.KeptExisting, std::vector<std::string>{name});
    EXPECT_EQ(std::count(r.Written.begin(), r.Written.end(), name), 0);
    if (format == OutputFormat::Png) {
      EXPECT_EQ(r.Written, (std::vector<std::string>{dir + "/clip0.png", dir + "/clip2.png"}));
    } else {
      EXPECT_TRUE(r.Written.empty());
    }
    EXPECT_EQ(FilesIn(dir).size(), format == OutputFormat::Png ? 3u : 1u);  // no temporary file left
  }

  // Agreed replacement still replaces.
  const std::string dir = testsupport::MakeTempDir("generation-race");
  std::FILE* file = std::fopen((dir + "/clip.gif").c_str(), "wb");
  std::fputs("old", file);
  std::fclose(file);
  ConversionPlan plan(*DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
  ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
  struct Agreeing : RecordingEvents {
    OverwriteAnswer AskOverwrite(const std::string&) override { return OverwriteAnswer::Yes; }
  } events;
  GenerationState state;
  FakeFrameSource source(25, 100);
  const GenerationResult r = Generate(source, AllIncluded(2), plan.Generation(), events, state);
  EXPECT_EQ(r.Failed, 0);
  EXPECT_EQ(r.Written, std::vector<std::string>{dir + "/clip.gif"});
  EXPECT_GT(testsupport::ReadFileBytes(dir + "/clip.gif").size(), 10u);
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// A source whose reading is ended by a stop request (Ctrl-C while a read waited): from
// picture `stopAt` on it decodes nothing and raises the flag the front end polls.
class StoppedSource : public FakeFrameSource {
 public:
  StoppedSource(int stopAt, std::atomic<bool>& flag) : FakeFrameSource(25, 100), stopAt_(stopAt), flag_(flag) {}
  bool DecodeNextFrame() override {
    if (decoded_ >= stopAt_) {
      flag_ = true;
      return false;
    }
    ++decoded_;
    return FakeFrameSource::DecodeNextFrame();
  }

 private:
  int stopAt_;
  int decoded_ = 0;
  std::atomic<bool>& flag_;
};

// The front end's side: the flag is heard when events run, as the command line does.
struct PollingEvents : RecordingEvents {
  std::atomic<bool>* flag = nullptr;
  std::function<void()> stop;
  void LetEventsRun() override {
    if (flag->load()) stop();
  }
};

// A stop that ends the reading itself is a stop, not a video that ended (nothing decoded, or
// a shorter output reported as finished).
TEST(GenerationStops, AStopThatEndsTheReadingIsHeardAsAStop) {
  for (const int stopAt : {0, 10}) {
    SCOPED_TRACE(stopAt);
    const std::string dir = testsupport::MakeTempDir("conversion-stopped");
    std::atomic<bool> flag{false};
    StoppedSource source(stopAt, flag);
    Conversion conversion;
    conversion.Attach(source, *DeriveClipFacts(4'000'000, 16, 12, 25, 1), dir + "/clip.mp4");
    ASSERT_EQ(conversion.Plan().SetImagesPerSecond(25), PlanError::None);
    PollingEvents events;
    events.flag = &flag;
    events.stop = [&] { conversion.RequestStop(); };
    EXPECT_EQ(conversion.Run(events).Outcome, RunOutcome::Stopped);
    EXPECT_TRUE(FilesIn(dir).empty());
  }

  // The frame list was built; the reading stops while the animated GIF's frames are decoded.
  const std::string dir = testsupport::MakeTempDir("generation-stopped");
  std::atomic<bool> flag{false};
  StoppedSource source(5, flag);
  GenerationState state;
  PollingEvents events;
  events.flag = &flag;
  events.stop = [&] { state.GenerationCancel = true; };
  const GenerationResult r = Generate(source, AllIncluded(20), Settings(dir, OutputFormat::AnimatedGif), events, state);
  EXPECT_EQ(r.Outcome, GenerationOutcome::Cancelled);
  EXPECT_TRUE(r.Written.empty());
  EXPECT_TRUE(FilesIn(dir).empty());
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// Each test has a 64 KiB file system of its own.
class GenerationFullDisk : public testsupport::SmallDiskTest {};

// A picture that does not fit on the disk says why, and the run ends there instead of failing
// once for every frame left; nothing is left behind. Numbered stills (each larger than the disk),
// and the frames a best-quality GIF keeps waiting beside the output.
TEST_F(GenerationFullDisk, AWriteThatWillFailAgainSaysWhyAndEndsTheRun) {
  struct Case {
    const char* name;
    OutputFormat format;
    GifQuality quality;
  } cases[] = {{"BMP pictures", OutputFormat::Bmp, GifQuality::Windows256},
               {"best-quality GIF", OutputFormat::AnimatedGif, GifQuality::BestQuality}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionPlan plan(*DeriveClipFacts(4'000'000, 200, 150, 25, 1), dir_ + "/clip.mp4");
    ASSERT_EQ(plan.SetImagesPerSecond(25), PlanError::None);
    ASSERT_EQ(plan.SetFormat(c.format), PlanError::None);
    ASSERT_EQ(plan.SetGifQuality(c.quality, false), PlanError::None);
    GenerationSettings settings = plan.Generation();
    settings.StripBudgetBytes = 1LL << 30;  // the room the disk says it has is not checked first
    GenerationState state;
    RecordingEvents events;
    FakeFrameSource source(25, 100, 200, 150);
    const GenerationResult r = Generate(source, AllIncluded(30), settings, events, state);
    EXPECT_EQ(r.Failed, 1);
    ASSERT_FALSE(r.Failures.empty());
    EXPECT_NE(r.Failures[0].find("No space left on device"), std::string::npos) << r.Failures[0];
    EXPECT_LT(r.Processed, 30);
    EXPECT_TRUE(r.Written.empty());
    EXPECT_TRUE(FilesIn(dir_).empty());
  }
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// Answers No to every overwrite question and remembers them.
struct RefusingEvents : ConversionEvents {
  std::vector<std::string> asked;
  OverwriteAnswer AskOverwrite(const std::string& path) override {
    asked.push_back(path);
    return OverwriteAnswer::No;
  }
};

// A name that is a link to nothing is taken: the run asks before writing there, as for any
// file, and a refusal leaves the link as it was.
TEST(GenerationTakenNames, ADanglingLinkIsATakenName) {
  for (const OutputFormat format : {OutputFormat::Png, OutputFormat::AnimatedGif}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string dir = testsupport::MakeTempDir("generation-link");
    const std::string name = format == OutputFormat::Png ? "clip1.png" : "clip.gif";
    fs::create_symlink(dir + "/nowhere", dir + "/" + name);
    RefusingEvents events;
    GenerationState state;
    FakeFrameSource source(25, 100, 16, 12);
    const GenerationResult r = Generate(source, AllIncluded(4), Settings(dir, format), events, state);
    EXPECT_EQ(events.asked, std::vector<std::string>{dir + "/" + name});
    EXPECT_EQ(r.Failed, 0) << (r.Failures.empty() ? "" : r.Failures[0]);
    EXPECT_EQ(r.Declined, 1);
    EXPECT_TRUE(fs::is_symlink(dir + "/" + name));
    EXPECT_FALSE(fs::exists(dir + "/nowhere"));
  }
}

}  // namespace
}  // namespace output

namespace output {
namespace {

// Names longer than the folder takes are refused once, before anything is decoded, instead of
// failing picture after picture.
TEST(GenerationNames, NamesTooLongAreRefusedBeforeDecoding) {
  for (const OutputFormat format : {OutputFormat::Png, OutputFormat::AnimatedGif}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string dir = testsupport::MakeTempDir("generation-long");
    GenerationSettings settings = Settings(dir, format);
    settings.VideoPath = dir + "/" + std::string(format == OutputFormat::Png ? 251 : 252, 'v') + ".mp4";
    RecordingEvents events;
    std::vector<std::string> notices;
    GenerationState state;
    FakeFrameSource source(25, 100);
    const GenerationResult r = Generate(source, AllIncluded(10), settings, events, state);
    EXPECT_EQ(r.Outcome, GenerationOutcome::Refused);
    EXPECT_NE(r.Message.find("File name too long"), std::string::npos) << r.Message;
    EXPECT_EQ(source.decodes, 0);
    EXPECT_EQ(r.Failed, 0);
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

}  // namespace
}  // namespace output
