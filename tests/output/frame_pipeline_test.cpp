// The ordered worker pool, and conversions run on one thread against the same conversions run
// on several: the same files byte for byte, the same events in the same order.
#include "output/frame_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "clips.h"
#include "fake_frame_source.h"
#include "output/conversion.h"
#include "palette/color_reduction.h"
#include "output/generation.h"
#include "output/picture_ops.h"
#include "output/strip_palette.h"

namespace output {
namespace {

using output::testing::AllIncluded;
using output::testing::FakeFrameSource;

// Threads of this process now (the workers of a pipeline show up here while they live).
int ProcessThreads() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

// Work that takes a while, longer for some items than for others, so that workers finish out
// of order.
void Busy(int item) { std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 5 * 400)); }

TEST(FramePipeline, DeliversInOrderWhateverOrderTheWorkFinishes) {
  for (const int threads : {1, 2, 5}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::vector<int> delivered;
    std::vector<int> results(60, -1);
    {
      FramePipeline pipeline(threads, {});
      EXPECT_EQ(pipeline.Threads(), threads);
      for (int i = 0; i < 60; ++i) {
        // Every third item has no work of its own: it still waits for the ones before it.
        FramePipeline::Work work;
        if (i % 3 != 0) work = [i, &results] { Busy(i), results[static_cast<std::size_t>(i)] = i * i; };
        pipeline.Submit(std::move(work), [i, &results, &delivered](std::exception_ptr error) {
          EXPECT_FALSE(error);
          if (i % 3 != 0) {  // the work is done and seen
            EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
          }
          delivered.push_back(i);
          return true;
        });
      }
      pipeline.Finish();
      EXPECT_FALSE(pipeline.Stopped());
    }
    ASSERT_EQ(delivered.size(), 60u);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(delivered[static_cast<std::size_t>(i)], i);
  }
}

TEST(FramePipeline, AFailingItemIsDeliveredInItsPlaceWithItsError) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::vector<std::string> seen;
    FramePipeline pipeline(threads, {});
    for (int i = 0; i < 12; ++i) {
      pipeline.Submit(
          [i] {
            Busy(i);
            if (i == 4 || i == 9) throw std::runtime_error("frame " + std::to_string(i));
          },
          [i, &seen](std::exception_ptr error) {
            if (!error) {
              seen.push_back(std::to_string(i));
              return true;
            }
            try {
              std::rethrow_exception(error);
            } catch (const std::exception& e) {
              seen.push_back(e.what());
            }
            return true;
          });
    }
    pipeline.Finish();
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2", "3", "frame 4", "5", "6", "7", "8", "frame 9", "10", "11"}));
  }
}

TEST(FramePipeline, ADeliveryThatEndsTheRunStopsEverythingAfterIt) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const int before = ProcessThreads();
    std::atomic<int> started{0};
    std::atomic<int> running{0};
    std::vector<int> delivered;
    {
      FramePipeline pipeline(threads, {});
      for (int i = 0; i < 40 && !pipeline.Stopped(); ++i) {
        pipeline.Submit(
            [&started, &running] {
              ++started;
              ++running;
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
              --running;
            },
            [i, &delivered](std::exception_ptr) {
              delivered.push_back(i);
              return i < 5;
            });
      }
      EXPECT_TRUE(pipeline.Stopped());
      pipeline.Finish();  // nothing more comes
      // Work a worker had begun is waited for; no work is left running once it stopped.
      EXPECT_EQ(running.load(), 0);
    }
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Only what could be in flight was started: at most two items per thread beyond the ones delivered.
    EXPECT_LE(started.load(), 6 + 2 * threads);
    EXPECT_EQ(ProcessThreads(), before);
  }
}

TEST(FramePipeline, KeepsFewItemsInFlightAndLetsEventsRunWhileItWaits) {
  const int threads = 3;
  std::atomic<int> inFlight{0};
  std::atomic<int> most{0};
  int events = 0;
  FramePipeline pipeline(threads, [&events] { ++events; });
  for (int i = 0; i < 30; ++i) {
    const int now = ++inFlight;
    if (now > most) most = now;
    pipeline.Submit([] { std::this_thread::sleep_for(std::chrono::milliseconds(15)); },
                    [&inFlight](std::exception_ptr) {
                      --inFlight;
                      return true;
                    });
  }
  pipeline.Finish();
  EXPECT_EQ(inFlight.load(), 0);
  EXPECT_LE(most.load(), 2 * threads + 1);
  EXPECT_GT(events, 0);
}

TEST(FramePipeline, MemoryBoundHoldsBackLargeItems) {
  std::atomic<int> pending{0};
  std::atomic<int> most{0};
  FramePipeline pipeline(8, {}, 100);
  for (int i = 0; i < 20; ++i) {
    const int now = ++pending;
    if (now > most) most = now;
    // 40 bytes each: no more than three may wait at once (two under the bound, one over it).
    pipeline.Submit(
        [&pending] {
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
          --pending;
        },
        [](std::exception_ptr) { return true; }, 40);
  }
  pipeline.Finish();
  EXPECT_LE(most.load(), 4);
}

// Work that gives its input back early (a frame resized, the reduction still to come) no
// longer counts against the bound: more items run at once than the bound alone allows.
TEST(FramePipeline, InputGivenBackEarlyLetsMoreItemsIn) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "input given back" : "input held");
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    FramePipeline pipeline(8, {}, 100);
    for (int i = 0; i < 24; ++i) {
      pipeline.Submit(
          [&, release] {
            const int now = ++running;
            if (now > most) most = now;
            if (release) FramePipeline::InputReleased();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
          },
          [](std::exception_ptr) { return true; }, 80);
    }
    pipeline.Finish();
    if (release) {
      EXPECT_GT(most.load(), 2);
    } else {
      EXPECT_LE(most.load(), 2);
    }
  }
  FramePipeline::InputReleased();  // outside any work: nothing happens
}

TEST(FramePipeline, ThreadSettingZeroMeansOnePerCore) {
  EXPECT_EQ(WorkerThreadsFor(1), 1);
  EXPECT_EQ(WorkerThreadsFor(6), 6);
  EXPECT_EQ(WorkerThreadsFor(0), std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

// Every event of a run except the event pumping, in order, with the overwrite answers given.
struct EventLog : ConversionEvents {
  std::vector<std::string> lines;
  OverwriteAnswer answer = OverwriteAnswer::Yes;
  int questions = 0;
  int cancelAtPicture = -1;
  Conversion* conversion = nullptr;
  void StageStarted(Stage stage, std::int64_t total) override {
    lines.push_back("stage " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(total));
  }
  void Progress(Stage stage, std::int64_t done, std::int64_t total) override {
    lines.push_back("progress " + std::to_string(static_cast<int>(stage)) + " " + std::to_string(done) + "/" +
                    std::to_string(total));
    if (stage == Stage::Decoding && done == cancelAtPicture && conversion != nullptr) conversion->RequestStop();
  }
  OverwriteAnswer AskOverwrite(const std::string& path) override {
    lines.push_back("ask " + std::filesystem::path(path).filename().string());
    // Every second question is declined.
    return ++questions % 2 == 0 ? OverwriteAnswer::No : answer;
  }
  void FileNamed(const std::string& path) override { lines.push_back("named " + std::filesystem::path(path).filename().string()); }
  void FileWritten(const std::string& path) override { lines.push_back("written " + std::filesystem::path(path).filename().string()); }
  void Notify(const Notice& notice) override { lines.push_back("notice " + notice.Text); }
  void Finished(const Notice& notice, const std::string&) override { lines.push_back("finished"); }
};

// Every file of a folder by name, with its bytes.
std::map<std::string, std::vector<unsigned char>> FilesIn(const std::string& folder) {
  std::map<std::string, std::vector<unsigned char>> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = testsupport::ReadFileBytes(entry.path().string());
  return files;
}

struct RunCase {
  const char* name;
  OutputFormat format;
  GifQuality quality;
  bool dither;
  const char* effect;
  bool tvWall;
  bool keepFrames;  // false: the generation decodes the frames itself
  bool measure = false;  // the GIF measured against the unreduced frames
};

const std::string& Clip() {
  static const std::string clip = testsupport::MakeClip(
      "pipeline_bars96x64_10fps.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=3", "-pix_fmt", "yuv420p", "-g", "5"});
  return clip;
}

struct RunOutput {
  ConversionResult result;
  std::vector<std::string> events;
  std::map<std::string, std::vector<unsigned char>> files;
};

// One conversion of the clip's 0.4 s to 2.6 s at 5 images per second, 40 pixels wide, into
// folder (which may hold files from before).
RunOutput Convert(const RunCase& c, int threads, const std::string& folder, int cancelAtPicture = -1) {
  Conversion conversion;
  EXPECT_EQ(conversion.Open(Clip()), OpenError::None);
  ConversionPlan& plan = conversion.Plan();
  EXPECT_EQ(plan.SetRange(400'000, 2'600'000), PlanError::None);
  EXPECT_EQ(plan.SetImagesPerSecond(5), PlanError::None);
  EXPECT_EQ(plan.SetSize(40, std::nullopt), PlanError::None);
  EXPECT_EQ(plan.SetEffect(c.effect), PlanError::None);
  if (c.tvWall) {
    EXPECT_EQ(plan.SetTvWall(2, 3, 4), PlanError::None);
  }
  EXPECT_EQ(plan.SetFormat(c.format), PlanError::None);
  EXPECT_EQ(plan.SetGifQuality(c.quality, c.dither), PlanError::None);
  plan.SetDestination(true, folder);
  if (!c.keepFrames) plan.SetKeepBudget(0);
  plan.SetThreads(threads);
  plan.SetMeasure(c.measure);
  EventLog log;
  log.cancelAtPicture = cancelAtPicture;
  log.conversion = &conversion;
  RunOutput out;
  out.result = conversion.Run(log);
  out.events = log.lines;
  out.files = FilesIn(folder);
  return out;
}

class SameOnEveryThreadCount : public ::testing::TestWithParam<RunCase> {};

TEST_P(SameOnEveryThreadCount, FilesAndEventsEqualTheOneThreadRun) {
  const RunCase& c = GetParam();
  const RunOutput one = Convert(c, 1, testsupport::MakeTempDir(std::string("pipe1_") + c.name));
  const RunOutput many = Convert(c, 4, testsupport::MakeTempDir(std::string("pipe4_") + c.name));
  EXPECT_EQ(one.result.Outcome, RunOutcome::Generated);
  EXPECT_EQ(one.result.Generation.Outcome, GenerationOutcome::Finished);
  EXPECT_EQ(one.result.Generation.Failed, 0);
  EXPECT_EQ(one.result.Generation.FromKeptFrames, c.keepFrames);
  ASSERT_FALSE(one.files.empty());
  EXPECT_EQ(many.result.Generation.Written.size(), one.result.Generation.Written.size());
  EXPECT_EQ(many.result.Generation.Processed, one.result.Generation.Processed);
  EXPECT_EQ(many.events, one.events);
  EXPECT_EQ(one.result.Generation.Measured, c.measure);
  EXPECT_EQ(many.result.Generation.Measured, one.result.Generation.Measured);
  EXPECT_EQ(many.result.Generation.Psnr, one.result.Generation.Psnr);
  EXPECT_EQ(many.result.Generation.Ssim, one.result.Generation.Ssim);
  ASSERT_EQ(many.files.size(), one.files.size());
  for (const auto& [name, bytes] : one.files) {
    SCOPED_TRACE(name);
    ASSERT_EQ(many.files.count(name), 1u);
    EXPECT_TRUE(many.files.at(name) == bytes);
  }
}

// Every output format, every GIF quality with and without dithering, every effect but
// "Noise" (which draws new noise on every run), the TV Wall, and frames decoded by the
// generation as well as kept by the extraction.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, SameOnEveryThreadCount,
    ::testing::Values(
        RunCase{"gif_best", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"gif_best_decoded", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, "None", false, false},
        RunCase{"gif_win256", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "None", false, true},
        RunCase{"gif_best_measured", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, "None", false, true, true},
        RunCase{"gif_win256_measured", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "None", false, false, true},
        RunCase{"gif_hifi", OutputFormat::AnimatedGif, GifQuality::HighFidelity, true, "None", false, true},
        RunCase{"gif_hifi_decoded", OutputFormat::AnimatedGif, GifQuality::HighFidelity, true, "Blur", false, false, true},
        RunCase{"gif_win256_plain", OutputFormat::AnimatedGif, GifQuality::Windows256, false, "None", false, true},
        RunCase{"gif_win256_decoded", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "Emboss", false, false},
        RunCase{"gif_web216", OutputFormat::AnimatedGif, GifQuality::Netscape216, true, "None", false, true},
        RunCase{"gif_gray", OutputFormat::AnimatedGif, GifQuality::GrayScale, true, "None", false, true},
        RunCase{"gif_win20", OutputFormat::AnimatedGif, GifQuality::Windows20, true, "None", false, true},
        RunCase{"gif_gray4", OutputFormat::AnimatedGif, GifQuality::Windows4Gray, false, "None", false, true},
        RunCase{"gif_mono", OutputFormat::AnimatedGif, GifQuality::Monochrome, true, "None", false, true},
        RunCase{"gif_wall", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, "None", true, true},
        RunCase{"still_gif", OutputFormat::StillGif, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"jpg", OutputFormat::Jpeg, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"bmp", OutputFormat::Bmp, GifQuality::BestQuality, true, "None", false, false},
        RunCase{"tga", OutputFormat::Tga, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"tif", OutputFormat::Tif, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"pcx", OutputFormat::Pcx, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"png", OutputFormat::Png, GifQuality::BestQuality, true, "None", false, false},
        RunCase{"png_wall", OutputFormat::Png, GifQuality::BestQuality, true, "None", true, false},
        RunCase{"ico", OutputFormat::Ico, GifQuality::BestQuality, true, "None", false, true},
        RunCase{"bw", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "Black/White", false, true},
        RunCase{"grayscale", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "GrayScale", false, true},
        RunCase{"invert", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "Invert", false, true},
        RunCase{"blur", OutputFormat::AnimatedGif, GifQuality::BestQuality, true, "Blur", false, true},
        RunCase{"sharpen", OutputFormat::Png, GifQuality::BestQuality, true, "Sharpen", false, true},
        RunCase{"brighten", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "Brighten", false, false},
        RunCase{"red", OutputFormat::Jpeg, GifQuality::BestQuality, true, "Red", false, true},
        RunCase{"green", OutputFormat::AnimatedGif, GifQuality::Netscape216, true, "Green", false, true},
        RunCase{"blue", OutputFormat::Bmp, GifQuality::BestQuality, true, "Blue", false, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The one call keeps the frames of a GIF with a fixed palette already reduced: its file is
// the one a generation that reduces every decoded frame itself writes.
TEST(PipelineReducedAhead, KeptReducedFramesWriteTheSameGif) {
  const RunCase cases[] = {
      {"win256", OutputFormat::AnimatedGif, GifQuality::Windows256, true, "None", false, true},
      {"win256_plain", OutputFormat::AnimatedGif, GifQuality::Windows256, false, "Invert", false, true},
      {"web216", OutputFormat::AnimatedGif, GifQuality::Netscape216, true, "None", false, true},
      {"gray", OutputFormat::AnimatedGif, GifQuality::GrayScale, true, "Emboss", false, true},
      {"win20", OutputFormat::AnimatedGif, GifQuality::Windows20, true, "None", false, true},
      {"gray4", OutputFormat::AnimatedGif, GifQuality::Windows4Gray, false, "None", false, true},
      {"mono", OutputFormat::AnimatedGif, GifQuality::Monochrome, true, "Brighten", false, true},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunCase decodedCase = c;
    decodedCase.keepFrames = false;
    const RunOutput kept = Convert(c, 4, testsupport::MakeTempDir(std::string("ahead_") + c.name));
    const RunOutput decoded = Convert(decodedCase, 4, testsupport::MakeTempDir(std::string("again_") + c.name));
    EXPECT_TRUE(kept.result.Generation.FromKeptFrames);
    EXPECT_FALSE(decoded.result.Generation.FromKeptFrames);
    ASSERT_EQ(kept.files.size(), 1u);
    EXPECT_TRUE(kept.files == decoded.files);
  }
}

// With files already there, the questions, the declined files and what is written are the same.
TEST(PipelineQuestions, OverwriteQuestionsComeInTheSameOrder) {
  const RunCase c{"png_again", OutputFormat::Png, GifQuality::BestQuality, true, "None", false, true};
  const std::string one = testsupport::MakeTempDir("ask1");
  const std::string many = testsupport::MakeTempDir("ask4");
  Convert(c, 1, one);
  Convert(c, 4, many);
  const RunOutput again1 = Convert(c, 1, one);
  const RunOutput again4 = Convert(c, 4, many);
  EXPECT_GT(again1.result.Generation.Declined, 0);
  EXPECT_EQ(again4.result.Generation.Declined, again1.result.Generation.Declined);
  EXPECT_EQ(again4.events, again1.events);
}

// A stop asked for while the animated GIF's frames are being made writes nothing under the
// final name, leaves no temporary file, and no worker runs on once the run returned.
TEST(PipelineCancel, StopMidRunWritesNothingAndLeavesNoWorker) {
  for (const bool keep : {true, false}) {
    for (const GifQuality quality : {GifQuality::Windows256, GifQuality::BestQuality}) {
      SCOPED_TRACE(std::string(keep ? "kept frames" : "decoded") + " quality " + std::to_string(static_cast<int>(quality)));
      const int before = ProcessThreads();
      const std::string folder = testsupport::MakeTempDir("pipecancel");
      const RunCase c{"cancel", OutputFormat::AnimatedGif, quality, true, "None", false, keep};
      const RunOutput out = Convert(c, 4, folder, 3);
      EXPECT_EQ(out.result.Generation.Outcome, GenerationOutcome::Cancelled);
      EXPECT_TRUE(out.result.Generation.Written.empty());
      EXPECT_TRUE(out.files.empty());
      EXPECT_EQ(ProcessThreads(), before);
    }
  }
}

// A frame source whose frames fail in given ways at given kept frames.
class FailingSource : public FakeFrameSource {
 public:
  FailingSource() : FakeFrameSource(10, 60, 24, 16) {}
  bool DecodeNextFrame() override {
    ++decoded_;
    if (decoded_ == throwAtDecode) throw std::runtime_error("the decoder broke");
    return FakeFrameSource::DecodeNextFrame();
  }
  bool CopyFrameTo(platform::Picture& picture) override {
    ++copied_;
    if (copied_ == throwAtCopy) throw std::runtime_error("no memory for the frame");
    if (copied_ == emptyAtCopy) {
      picture = platform::Picture();
      return true;
    }
    return FakeFrameSource::CopyFrameTo(picture);
  }
  int throwAtDecode = -1;
  int throwAtCopy = -1;
  int emptyAtCopy = -1;

 private:
  int decoded_ = 0;
  int copied_ = 0;
};

// A generation that decodes 12 x 8 pictures itself: 0 s to 6 s of a 10 frames per second
// clip at 5 images per second, into a new folder named after `folder`.
GenerationSettings DecodingSettings(OutputFormat format, const std::string& folder) {
  GenerationSettings settings;
  settings.Format = format;
  settings.ToFolder = true;
  settings.DestinationFolder = testsupport::MakeTempDir(folder);
  settings.VideoPath = settings.DestinationFolder + "/clip.mp4";
  settings.PicWidth = 12;
  settings.PicHeight = 8;
  settings.ClipFrameRate = 10;
  settings.IPS = 5;
  settings.RangeStart = 0;
  settings.RangeEnd = 6'000'000;
  return settings;
}

TEST(PipelineFailures, AFailingFrameIsCountedAsOnOneThread) {
  struct Case {
    const char* name;
    OutputFormat format;
    int throwAtDecode, throwAtCopy, emptyAtCopy;
    int failed;
  };
  const Case cases[] = {
      {"png copy fails twice", OutputFormat::Png, -1, 3, 6, 2},
      {"gif copy fails", OutputFormat::AnimatedGif, -1, 2, -1, 1},
      {"decoder breaks", OutputFormat::Png, 15, -1, -1, 1},
      {"both", OutputFormat::Jpeg, 20, 4, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenerationResult results[2];
    std::vector<std::string> failures[2];  // without the folder, which differs
    std::vector<std::string> events[2];
    std::map<std::string, std::vector<unsigned char>> files[2];
    for (int k = 0; k < 2; ++k) {
      FailingSource source;
      source.throwAtDecode = c.throwAtDecode;
      source.throwAtCopy = c.throwAtCopy;
      source.emptyAtCopy = c.emptyAtCopy;
      const FrameList frames = AllIncluded(12);
      GenerationSettings settings = DecodingSettings(c.format, "pipefail");
      settings.Threads = k == 0 ? 1 : 4;
      EventLog log;
      GenerationState state;
      results[k] = Generate(source, frames, settings, log, state);
      for (std::string failure : results[k].Failures) {
        if (failure.rfind(settings.DestinationFolder, 0) == 0) failure.erase(0, settings.DestinationFolder.size());
        failures[k].push_back(failure);
      }
      events[k] = log.lines;
      files[k] = FilesIn(settings.DestinationFolder);
    }
    EXPECT_EQ(results[0].Failed, c.failed);
    EXPECT_EQ(results[1].Failed, results[0].Failed);
    EXPECT_EQ(failures[1], failures[0]);
    EXPECT_EQ(results[1].Processed, results[0].Processed);
    EXPECT_EQ(results[1].Written.size(), results[0].Written.size());
    EXPECT_EQ(events[1], events[0]);
    EXPECT_TRUE(files[1] == files[0]);
  }
}

// Frames whose colours wander through many of the lookup's buckets, different in every frame.
platform::Picture Wandering(int width, int height, int depth, int seed) {
  platform::Picture picture(width, height, depth);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 2654435761u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const int r = (x * 255 / std::max(width - 1, 1) + seed * 29) & 0xFF;
      const int g = (y * 255 / std::max(height - 1, 1) + static_cast<int>(state & 31)) & 0xFF;
      const int b = (seed * 53 + static_cast<int>((state >> 8) & 63) + x * y) & 0xFF;
      picture.setPixel(x, y, platform::Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)});
    }
  return picture;
}

// The palette over many frames and their mapped pictures, from the frames or from the bucket
// codes they wait as on disk, equal reducing the frames stacked into one strip: odd heights
// make frames start on rows of either direction of the serpentine walk.
TEST(StripPalette, EqualsReducingTheStackedStrip) {
  struct Case {
    int width, height, frames, depth;
  };
  const Case cases[] = {{17, 9, 1, 24}, {17, 9, 7, 24}, {40, 13, 12, 24}, {33, 8, 5, 32}, {64, 31, 9, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.frames));
    std::vector<platform::Picture> frames;
    for (int f = 0; f < c.frames; ++f) frames.push_back(Wandering(c.width, c.height, c.depth, f));
    platform::Picture strip(c.width, c.height * c.frames, 24);
    for (int f = 0; f < c.frames; ++f) DrawPicture(strip, frames[static_cast<std::size_t>(f)], 0, f * c.height);
    const platform::Picture reduced =
        palette::ReducePicture(strip, palette::ReductionMode::ReduceOptimized, palette::DitherKind::DitherNone, 8);
    StripPalette palette(c.width, c.height);
    std::vector<std::vector<std::uint16_t>> codes;
    for (const platform::Picture& frame : frames) {
      palette.Add(frame);
      codes.emplace_back(static_cast<std::size_t>(c.width) * c.height);
      palette.Buckets(frame, codes.back().data());
    }
    EXPECT_EQ(palette.Frames(), c.frames);
    palette.Settle();
    EXPECT_EQ(palette.Palette(), reduced.colorTable());
    for (const bool fromCodes : {false, true}) {
      int differing = 0;
      for (int f = 0; f < c.frames; ++f) {
        const std::size_t i = static_cast<std::size_t>(f);
        const platform::Picture band = fromCodes ? palette.MapBuckets(codes[i].data()) : palette.Map(frames[i]);
        ASSERT_EQ(band.depth(), 8);
        ASSERT_EQ(band.width(), c.width);
        ASSERT_EQ(band.height(), c.height);
        EXPECT_EQ(band.colorTable(), reduced.colorTable());
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) differing += band.row(y)[x] != reduced.row(f * c.height + y)[x];
      }
      EXPECT_EQ(differing, 0) << (fromCodes ? "from bucket codes" : "from the frames");
    }
  }
}

TEST(StripPalette, RefusesAFrameOfAnotherSize) {
  StripPalette palette(10, 6);
  const platform::Picture other(10, 7, 24);
  EXPECT_THROW(palette.Add(other), std::invalid_argument);
  const platform::Picture indexed(10, 6, 8);
  EXPECT_THROW(palette.Add(indexed), std::invalid_argument);
  EXPECT_EQ(palette.Frames(), 0);
}

TEST(StripPalette, FreeSpaceIsThatOfTheFolder) {
  const std::string dir = testsupport::MakeTempDir("free-space");
  EXPECT_GT(FreeSpaceBytes(dir), 0);
  EXPECT_EQ(FreeSpaceBytes(dir + "/missing"), -1);
}

// The decoded frames of a best-quality GIF may take the disk space the budget gives beside the
// output, no more; the other qualities keep no frames waiting.
TEST(StripPalette, BestQualityFramesBeyondTheBudgetAreRefused) {
  struct Case {
    GifQuality quality;
    std::int64_t budget;
    GenerationOutcome outcome;
  };
  // 12 frames of 12 x 8 pixels at two bytes a pixel: 192 bytes a frame, 2304 in all.
  const Case cases[] = {
      {GifQuality::BestQuality, 2304, GenerationOutcome::Finished},
      {GifQuality::BestQuality, 2303, GenerationOutcome::Refused},
      {GifQuality::BestQuality, 300, GenerationOutcome::Refused},
      {GifQuality::Windows256, 300, GenerationOutcome::Finished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget));
    FakeFrameSource source(10, 60, 24, 16);
    const FrameList frames = AllIncluded(12);
    GenerationSettings settings = DecodingSettings(OutputFormat::AnimatedGif, "pipebudget");
    settings.Quality = c.quality;
    settings.StripBudgetBytes = c.budget;
    EventLog log;
    GenerationState state;
    const GenerationResult r = Generate(source, frames, settings, log, state);
    EXPECT_EQ(r.Outcome, c.outcome);
    if (c.outcome == GenerationOutcome::Refused) {
      EXPECT_NE(r.Message.find("The 12 frames of 12 x 8 pixels need 2304 bytes beside the output"), std::string::npos)
          << r.Message;
      EXPECT_TRUE(r.Written.empty());
      EXPECT_TRUE(FilesIn(settings.DestinationFolder).empty());
    } else {
      EXPECT_EQ(r.Written.size(), 1u);
      EXPECT_EQ(r.Failed, 0);
    }
  }
}

}  // namespace
}  // namespace output
