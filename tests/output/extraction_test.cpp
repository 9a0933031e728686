#include "output/extraction.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_frame_source.h"
#include "output/decoder_frame_source.h"

namespace output {
namespace {

using output::testing::FakeFrameSource;
using output::testing::FrameColour;

constexpr platform::Microseconds kSecond = 1'000'000;

// Records the extraction's stage, its progress and how often it let events run.
struct RecordingCallbacks : ConversionEvents {
  std::int64_t maximum = -1;
  std::int64_t last = -1;
  int events = 0;
  std::function<void(int)> onEvent;
  void StageStarted(Stage stage, std::int64_t total) override {
    EXPECT_EQ(stage, Stage::Extracting);
    maximum = total;
  }
  void Progress(Stage stage, std::int64_t done, std::int64_t total) override {
    EXPECT_EQ(stage, Stage::Extracting);
    EXPECT_EQ(total, maximum);
    last = done;
  }
  void LetEventsRun() override {
    ++events;
    if (onEvent) onEvent(events);
  }
};

ExtractionSettings Settings(double startSeconds, double endSeconds, int fps, double ips) {
  ExtractionSettings s;
  s.RangeStart = static_cast<platform::Microseconds>(startSeconds * kSecond);
  s.RangeEnd = static_cast<platform::Microseconds>(endSeconds * kSecond);
  s.ClipFrameRate = fps;
  s.IPS = ips;
  return s;
}

struct QRectLike {
  int left, top, right, bottom;
};

// The frame a thumbnail shows, found from the colour at its centre; -1 when none matches.
int FrameOf(const platform::Picture& thumbnail, int limit) {
  const platform::Rgb c = thumbnail.pixel(50, thumbnail.height() / 2);
  for (int k = 0; k < limit; ++k)
    if (FrameColour(k) == c) return k;
  return -1;
}

TEST(Extraction, WorkedExampleTwentyFiveFpsFivePerSecondTwelveToFourteen) {
  FakeFrameSource source(25, 40 * 25);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  const ExtractionResult r = ExtractFrames(source, Settings(12, 14, 25, 5), frames, callbacks, cancel);

  EXPECT_EQ(source.lastSeek, 7 * kSecond);
  EXPECT_EQ(callbacks.maximum, 325);
  EXPECT_EQ(r.Decoded, 330);
  ASSERT_EQ(frames.size(), 66u);
  EXPECT_EQ(r.Counters.LeadingExcluded, 25);
  EXPECT_EQ(r.Counters.LastIncluded, 35);
  EXPECT_EQ(r.Counters.LastIndex, 65);
  EXPECT_EQ(r.Counters.IncludedCount, 11);
  EXPECT_FALSE(r.Cancelled);
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].Included, i >= 25 && i <= 35) << i;

  // Entry k is the frame 5k after the seek point (frame 175 = 7 s).
  for (int k : {0, 1, 25, 35, 65}) EXPECT_EQ(FrameOf(frames[static_cast<std::size_t>(k)].Thumbnail, 1000), 175 + 5 * k) << k;
}

// A thumbnail is black, 100 x 75, with the output picture fitted into the 95 x 73 cell at
// (1, 1), its proportion kept and centred (a 16:9 frame is not squashed to 4:3), and with the
// output's effect, so the strip shows what the output will be.
TEST(Extraction, ThumbnailShowsTheOutputLetterboxedInItsCell) {
  struct Case {
    const char* what;
    int frameWidth, frameHeight;
    int outWidth, outHeight;  // the output size; 0 x 0 keeps the frame's
    const char* effect;
    QRectLike picture;  // where the picture lies in the thumbnail: left, top, right, bottom (exclusive)
    bool grey;
  };
  const Case cases[] = {
      {"16:9", 160, 90, 160, 90, "None", {1, 11, 96, 64}, false},
      {"16:9 grey", 160, 90, 160, 90, "GrayScale", {1, 11, 96, 64}, true},
      {"4:3", 16, 12, 16, 12, "None", {1, 2, 96, 73}, false},
      {"portrait", 90, 160, 90, 160, "None", {28, 1, 69, 74}, false},
      {"square output of a 16:9 clip", 160, 90, 80, 80, "None", {12, 1, 85, 74}, false},
      {"no output size: the frame's own", 160, 90, 0, 0, "GrayScale", {1, 11, 96, 64}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFrameSource source(25, 10, c.frameWidth, c.frameHeight);
    FrameList frames;
    RecordingCallbacks callbacks;
    std::atomic<bool> cancel{false};
    ExtractionSettings s = Settings(0, 0.2, 25, 25);
    s.StripHeight = 75;
    s.Look = {c.outWidth, c.outHeight, ResizeFilter::Sharpen, c.effect};
    ExtractFrames(source, s, frames, callbacks, cancel);
    ASSERT_GE(frames.size(), 4u);
    for (std::size_t k : {std::size_t{0}, std::size_t{3}}) {
      const platform::Picture& t = frames[k].Thumbnail;
      ASSERT_EQ(t.width(), 100);
      ASSERT_EQ(t.height(), 75);
      platform::Rgb expected = FrameColour(static_cast<int>(k));
      if (c.grey) {
        const auto grey = static_cast<std::uint8_t>((21 * expected.r + 71 * expected.g + 8 * expected.b) / 100);
        expected = {grey, grey, grey};
      }
      for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x) {
          const bool inside = x >= c.picture.left && x < c.picture.right && y >= c.picture.top && y < c.picture.bottom;
          ASSERT_EQ(t.pixel(x, y), inside ? expected : (platform::Rgb{0, 0, 0})) << "entry " << k << " at " << x << "," << y;
        }
    }
  }
}

TEST(Extraction, HalfFrameStepKeepsFramesWithGapsOfThirteenAndTwelve) {
  FakeFrameSource source(25, 200);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  ExtractFrames(source, Settings(0, 4, 25, 2), frames, callbacks, cancel);
  ASSERT_GE(frames.size(), 6u);
  const int expected[] = {0, 13, 25, 38, 50, 63};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(FrameOf(frames[static_cast<std::size_t>(i)].Thumbnail, 200), expected[i]);
}

TEST(Extraction, EndOfVideoBeforeTheEndOfTheStretchExcludesNothingAtTheEnd) {
  FakeFrameSource source(25, 20);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  const ExtractionResult r = ExtractFrames(source, Settings(0, 2, 25, 25), frames, callbacks, cancel);
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(r.Counters.LeadingExcluded, 0);
  EXPECT_EQ(r.Counters.LastIncluded, 19);
  EXPECT_EQ(r.Counters.IncludedCount, 20);
}

TEST(Extraction, PrerollOfThreeSecondsExcludesItsFrames) {
  // Start 3.4 s: seek to 0, a pre-roll of exactly 3.4 s; the picture at 3.4 s (frame 85) is
  // entry 17, the first included. (Rounding the pre-roll to 3 s once started the stretch at 3 s.)
  FakeFrameSource source(25, 400);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  const ExtractionResult r = ExtractFrames(source, Settings(3.4, 5.4, 25, 5), frames, callbacks, cancel);
  EXPECT_EQ(source.lastSeek, 0);
  EXPECT_DOUBLE_EQ(r.Plan.PrerollSeconds, 3.4);
  EXPECT_EQ(r.Counters.LeadingExcluded, 17);
  EXPECT_FALSE(frames[16].Included);
  ASSERT_TRUE(frames[17].Included);
  EXPECT_EQ(FrameOf(frames[17].Thumbnail, 400), 85);
  EXPECT_EQ(frames[17].Time, 3'400'000);
}

TEST(Extraction, CancelStopsAndStillMarksThePartialList) {
  // On one thread as on several: nothing is decoded once the stop was heard, and what was
  // collected is marked as usual. On one thread nothing is decoded ahead of the events either.
  for (const int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    FakeFrameSource source(25, 1000);
    FrameList frames;
    RecordingCallbacks callbacks;
    std::atomic<bool> cancel{true};  // a stale request from before is cleared at the start
    int decodesAtCancel = -1;
    callbacks.onEvent = [&](int events) {
      if (events != 40) return;
      cancel = true;
      decodesAtCancel = source.decodes;
    };
    ExtractionSettings settings = Settings(12, 14, 25, 5);
    settings.Threads = threads;
    const ExtractionResult r = ExtractFrames(source, settings, frames, callbacks, cancel);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(source.decodes, decodesAtCancel);
    if (threads == 1) {
      EXPECT_LT(source.decodes, 45);
    }
    EXPECT_FALSE(frames.empty());
    EXPECT_EQ(r.Counters.LastIndex, static_cast<std::int64_t>(frames.size()) - 1);
    EXPECT_EQ(r.Counters.IncludedCount, CountIncluded(frames));
    // Only pre-roll so far: everything excluded.
    EXPECT_EQ(r.Counters.IncludedCount, 0);
  }
}

TEST(Extraction, NothingDecodableGivesAnEmptyList) {
  FakeFrameSource source(25, 0);
  FrameList frames(3);  // emptied first
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  const ExtractionResult r = ExtractFrames(source, Settings(0, 2, 25, 5), frames, callbacks, cancel);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(r.Counters.IncludedCount, 0);
  EXPECT_EQ(r.Counters.LastIndex, -1);
  EXPECT_EQ(r.Counters.LastIncluded, -1);
  EXPECT_FALSE(r.Cancelled);
}

TEST(Extraction, ADecoderThatThrowsEndsTheCollectionKeepingWhatWasCollected) {
  struct Throwing : FakeFrameSource {
    Throwing() : FakeFrameSource(25, 100) {}
    bool DecodeNextFrame() override {
      if (++n > 7) throw std::runtime_error("broken stream");
      return FakeFrameSource::DecodeNextFrame();
    }
    int n = 0;
  } source;
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  const ExtractionResult r = ExtractFrames(source, Settings(0, 2, 25, 5), frames, callbacks, cancel);
  EXPECT_EQ(r.Error, "broken stream");
  EXPECT_EQ(frames.size(), 2u);  // decodes 1 and 6 were kept
  EXPECT_EQ(r.Counters.IncludedCount, 2);
  EXPECT_FALSE(r.Cancelled);
}

TEST(Extraction, WithoutThumbnailsNoFrameIsConverted) {
  FakeFrameSource source(25, 100);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  ExtractionSettings s = Settings(0, 2, 25, 5);
  s.MakeThumbnails = false;
  const ExtractionResult r = ExtractFrames(source, s, frames, callbacks, cancel);
  EXPECT_EQ(source.copies, 0);
  EXPECT_EQ(r.Counters.IncludedCount, 11);  // both ends of the stretch are kept
  for (const FrameEntry& e : frames) EXPECT_TRUE(e.Thumbnail.empty());
}

// An extraction told the generation's fixed-palette reduction keeps the included pictures
// reduced (8 bits, the reduction noted); the generation only takes them for that reduction.
TEST(Extraction, KeptPicturesMayBeKeptReduced) {
  FakeFrameSource source(25, 40 * 25);
  FrameList frames;
  RecordingCallbacks callbacks;
  std::atomic<bool> cancel{false};
  ExtractionSettings settings = Settings(12, 14, 25, 5);
  settings.KeepFrames = true;
  settings.Look = FrameLook{8, 6, ResizeFilter::Sharpen, "None"};
  FrameReduction win256;
  win256.Mode = palette::ReductionMode::ReduceHalftone256;
  settings.Reduce = win256;
  const ExtractionResult r = ExtractFrames(source, settings, frames, callbacks, cancel);
  EXPECT_TRUE(r.KeptFrames);
  int kept = 0;
  for (const FrameEntry& entry : frames) {
    if (!entry.Included) continue;
    ASSERT_TRUE(entry.Prepared);
    ASSERT_TRUE(entry.Prepared->Reduced);
    EXPECT_EQ(*entry.Prepared->Reduced, win256);
    EXPECT_EQ(entry.Prepared->Picture.depth(), 8);
    EXPECT_EQ(entry.Prepared->Picture.width(), 8);
    ++kept;
  }
  EXPECT_EQ(kept, r.Counters.IncludedCount);

  FrameReduction plain = win256;
  plain.Dither = palette::DitherKind::DitherNone;
  FrameReduction web = win256;
  web.Mode = palette::ReductionMode::ReduceWebSafe216;
  EXPECT_TRUE(PreparedForAll(frames, settings.Look, &win256));
  EXPECT_FALSE(PreparedForAll(frames, settings.Look, &plain));
  EXPECT_FALSE(PreparedForAll(frames, settings.Look, &web));
  EXPECT_FALSE(PreparedForAll(frames, settings.Look));  // a generation that reduces otherwise
}

}  // namespace
}  // namespace output
