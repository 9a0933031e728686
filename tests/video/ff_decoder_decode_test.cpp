// Decoding and seeking: picture times, key frames, the end of the input and the calls after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "clips.h"
#include "video/ff_decoder.h"
#include "video_fixtures.h"

namespace {

using platform::Microseconds;
using platform::NoTimestamp;
using video::TFFDecoder;

struct Decoded {
  Microseconds time;
  bool key;
  platform::Picture picture;
};

// Every picture from the current position to the end of the input.
std::vector<Decoded> DecodeAll(TFFDecoder& decoder) {
  std::vector<Decoded> pictures;
  while (decoder.DecodeNextFrame()) {
    Decoded one{decoder.FrameTime(), decoder.KeyFrame(), {}};
    EXPECT_TRUE(decoder.CopyFrameTo(one.picture)) << decoder.LastError();
    pictures.push_back(std::move(one));
    if (pictures.size() > 1000) break;  // a decoder that never ends must not hang the test
  }
  return pictures;
}

struct ClipCase {
  const char* label;
  std::string (*clip)();
  int frames;
  std::int64_t rateNum;  // frame rate of the clip
  std::int64_t rateDen;
};

void PrintTo(const ClipCase& clip, std::ostream* out) { *out << clip.label; }

class FFDecoderClip : public ::testing::TestWithParam<ClipCase> {};

// Every picture of the file comes out, in order, with its own time; the last pictures that
// the codec holds back for reordering are delivered before the end is reported.
TEST_P(FFDecoderClip, DeliversEveryPictureWithItsTimeThenEnds) {
  const ClipCase& clip = GetParam();
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip.clip())) << decoder.LastError();
  decoder.SetOutputBits(32);
  const std::vector<Decoded> pictures = DecodeAll(decoder);
  ASSERT_EQ(static_cast<int>(pictures.size()), clip.frames);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // i / rate seconds, rounded to the microsecond as the stream's time base allows.
    const double expected = static_cast<double>(i) * 1e6 * clip.rateDen / clip.rateNum;
    EXPECT_NEAR(static_cast<double>(pictures[i].time), expected, 1.0) << "picture " << i;
  }
  EXPECT_TRUE(pictures.front().key);
  EXPECT_TRUE(decoder.EndOfStream());
  EXPECT_EQ(decoder.LastError(), "stream eof reached.");
  // The last picture stays held and can still be copied.
  EXPECT_TRUE(decoder.PictureReady());
  platform::Picture last;
  EXPECT_TRUE(decoder.CopyFrameTo(last));
  EXPECT_EQ(last, pictures.back().picture);
  // Further calls fail at once until the next seek.
  EXPECT_FALSE(decoder.DecodeNextFrame());
  EXPECT_TRUE(decoder.EndOfStream());
  EXPECT_EQ(decoder.LastError(), "stream eof reached.");
  EXPECT_EQ(decoder.FrameTime(), pictures.back().time);

  decoder.Seek(0);
  EXPECT_FALSE(decoder.EndOfStream());
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  EXPECT_EQ(decoder.FrameTime(), 0);
}

// The codec's own threads must not change which pictures come out or their times.
TEST_P(FFDecoderClip, ThreadsGiveTheSamePicturesAndTimesAsOneThread) {
  const ClipCase& clip = GetParam();
  TFFDecoder threaded;
  TFFDecoder single;
  single.SetThreadCount(1);
  ASSERT_TRUE(threaded.OpenFile(clip.clip()));
  ASSERT_TRUE(single.OpenFile(clip.clip()));
  const std::vector<Decoded> a = DecodeAll(threaded);
  const std::vector<Decoded> b = DecodeAll(single);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].time, b[i].time) << "picture " << i;
    EXPECT_EQ(a[i].key, b[i].key) << "picture " << i;
    EXPECT_TRUE(a[i].picture == b[i].picture) << "picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, FFDecoderClip,
                         ::testing::Values(ClipCase{"Bars25", videotest::Bars25, videotest::kBars25Frames, 25, 1},
                                           ClipCase{"Bars25InTransportStream", videotest::Bars25Ts,
                                                    videotest::kBars25Frames, 25, 1},
                                           ClipCase{"Ntsc", videotest::Ntsc, videotest::kNtscFrames, 30000,
                                                    1001}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FFDecoderSeek, ZeroAndNegativeTimesReturnToTheFirstPicture) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  ASSERT_TRUE(decoder.DecodeNextFrame());
  platform::Picture first;
  ASSERT_TRUE(decoder.CopyFrameTo(first));
  for (const Microseconds target : {Microseconds{0}, Microseconds{-1}, Microseconds{-5'000'000}}) {
    SCOPED_TRACE(target);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(decoder.DecodeNextFrame());
    EXPECT_TRUE(decoder.Seek(target));
    EXPECT_EQ(decoder.FrameTime(), NoTimestamp);
    EXPECT_FALSE(decoder.PictureReady());
    ASSERT_TRUE(decoder.DecodeNextFrame());
    EXPECT_EQ(decoder.FrameTime(), 0);
    EXPECT_TRUE(decoder.KeyFrame());
    platform::Picture again;
    ASSERT_TRUE(decoder.CopyFrameTo(again));
    EXPECT_EQ(again, first);
  }
}

// The reader lands on a key frame (the first one at or after the time for this container);
// callers decode forward from there and compare FrameTime.
TEST(FFDecoderSeek, FirstPictureAfterASeekIsAKeyFrame) {
  constexpr Microseconds kKeyStep = videotest::kBars25KeyInterval * 40000;
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  // Times on whole pictures: a time between two ticks of the stream rounds to the nearer tick.
  for (const Microseconds target : {Microseconds{40000}, kKeyStep, kKeyStep + 40000, Microseconds{1'000'000},
                                    2 * kKeyStep, 3 * kKeyStep - 40000}) {
    SCOPED_TRACE(target);
    decoder.Seek(target);
    EXPECT_EQ(decoder.LastError().rfind("seek to position ", 0), 0u) << decoder.LastError();
    ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
    EXPECT_TRUE(decoder.KeyFrame());
    EXPECT_EQ(decoder.FrameTime() % kKeyStep, 0);
    EXPECT_GE(decoder.FrameTime(), target);
    EXPECT_LT(decoder.FrameTime(), target + kKeyStep);
    // Decoding on gives the following pictures.
    const Microseconds keyTime = decoder.FrameTime();
    ASSERT_TRUE(decoder.DecodeNextFrame());
    EXPECT_EQ(decoder.FrameTime(), keyTime + 40000);
  }
}

// The seek time goes into the stream's units the way FFmpeg rescales: to the nearest unit,
// halves away from zero. In a stream counted in milliseconds, 200.5 ms becomes 201 ms, past
// the key frame at 200 ms, so the reader lands on the next key frame at 400 ms.
TEST(FFDecoderSeek, TimeIsRescaledToTheStreamWithHalvesAwayFromZero) {
  const std::string clip = testsupport::MakeClip(
      "video-millisecond-ticks.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=1", "-pix_fmt", "yuv420p", "-c:v", "libx264",
       "-preset", "veryfast", "-bf", "0", "-g", "5", "-sc_threshold", "0", "-video_track_timescale", "1000"});
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
  struct Case {
    Microseconds target;
    Microseconds keyFrame;
  };
  for (const Case c : {Case{200'000, 200'000}, Case{200'499, 200'000}, Case{200'500, 400'000},
                       Case{399'500, 400'000}, Case{400'500, 600'000}}) {
    SCOPED_TRACE(c.target);
    decoder.Seek(c.target);
    ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
    EXPECT_TRUE(decoder.KeyFrame());
    EXPECT_EQ(decoder.FrameTime(), c.keyFrame);
  }
}

TEST(FFDecoderSeek, PastTheEndReportsTheEnd) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  decoder.Seek(60'000'000);
  int pictures = 0;
  while (decoder.DecodeNextFrame()) ++pictures;
  EXPECT_LT(pictures, videotest::kBars25Frames);
  EXPECT_TRUE(decoder.EndOfStream());
  EXPECT_EQ(decoder.LastError(), "stream eof reached.");
}

TEST(FFDecoderDecode, RawStreamPicturesHaveNoTime) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::RawH264()));
  const std::vector<Decoded> pictures = DecodeAll(decoder);
  ASSERT_EQ(pictures.size(), 25u);
  EXPECT_EQ(pictures.front().time, NoTimestamp);
  for (const Decoded& one : pictures) EXPECT_EQ(one.time, NoTimestamp);
  EXPECT_TRUE(decoder.EndOfStream());

  // Such a stream cannot be sought by time, but going back to the start still works, also
  // after a seek inside it failed, and gives the same pictures again.
  for (const Microseconds target : {Microseconds{0}, Microseconds{-1}}) {
    SCOPED_TRACE(target);
    decoder.Seek(500'000);
    EXPECT_TRUE(decoder.Seek(target)) << decoder.LastError();
    EXPECT_FALSE(decoder.EndOfStream());
    const std::vector<Decoded> again = DecodeAll(decoder);
    ASSERT_EQ(again.size(), pictures.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_TRUE(again[i].picture == pictures[i].picture) << i;
  }
}

TEST(FFDecoderDecode, Image2PictureKeepsItsPicture) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::PatternNamedPicture())) << decoder.LastError();
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  platform::Picture first;
  ASSERT_TRUE(decoder.CopyFrameTo(first));
  EXPECT_EQ(first.width(), 20);
  EXPECT_EQ(first.height(), 10);
  const Microseconds time = decoder.FrameTime();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(decoder.DecodeNextFrame());
    EXPECT_EQ(decoder.FrameTime(), time);
    platform::Picture again;
    ASSERT_TRUE(decoder.CopyFrameTo(again));
    EXPECT_EQ(again, first);
  }
}

// A clip cut off: the pictures before the cut come out, then the decoder stops; nothing hangs.
TEST(FFDecoderDecode, TruncatedClipsEndCleanly) {
  const std::string clips[] = {
      testsupport::MakeClip("video-bars25-faststart.mp4",
                            {"-i", videotest::Bars25(), "-c", "copy", "-movflags", "+faststart"}),
      videotest::Bars25Ts(),
  };
  for (const std::string& clip : clips) {
    const std::string whole = videotest::ReadFile(clip);
    ASSERT_FALSE(whole.empty());
    for (const double kept : {0.5, 0.9}) {
      SCOPED_TRACE(clip + " cut at " + std::to_string(kept));
      const std::string cut = whole.substr(0, static_cast<std::size_t>(static_cast<double>(whole.size()) * kept));
      const std::string path = videotest::WriteFile("cut" + clip.substr(clip.rfind('.')), cut);
      TFFDecoder decoder;
      ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastError();
      decoder.SetOutputBits(32);
      const std::vector<Decoded> pictures = DecodeAll(decoder);
      EXPECT_GT(pictures.size(), 0u);
      EXPECT_LT(pictures.size(), static_cast<std::size_t>(videotest::kBars25Frames));
      EXPECT_FALSE(decoder.DecodeNextFrame());
      EXPECT_FALSE(decoder.LastError().empty());
      // Reading hit the cut; going back still gives every picture before it, again.
      decoder.Seek(0);
      EXPECT_FALSE(decoder.EndOfStream());
      EXPECT_EQ(DecodeAll(decoder).size(), pictures.size());
      EXPECT_EQ(videotest::ReadFile(path), cut);
    }
  }
}

// Damaged bytes anywhere in a clip: opening, decoding to the end and copying out either work
// or fail with a message, and every loop ends. The corruption is the same on every run.
TEST(FFDecoderDecode, CorruptedClipsAreHandledWithoutCrashing) {
  const std::string whole = videotest::ReadFile(videotest::Bars25Ts());
  ASSERT_GT(whole.size(), 4096u);
  std::minstd_rand random(20240506);
  for (int variant = 0; variant < 12; ++variant) {
    SCOPED_TRACE(variant);
    std::string damaged = whole;
    for (int i = 0; i < 40; ++i) {
      damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
    }
    const std::string path = videotest::WriteFile("damaged.ts", damaged);
    TFFDecoder decoder;
    decoder.SetOutputBits(32);
    if (!decoder.OpenFile(path)) {
      EXPECT_FALSE(decoder.LastError().empty());
      continue;
    }
    const std::vector<Decoded> pictures = DecodeAll(decoder);
    EXPECT_LE(pictures.size(), static_cast<std::size_t>(videotest::kBars25Frames));
    decoder.Seek(1'000'000);
    DecodeAll(decoder);
    EXPECT_FALSE(decoder.DecodeNextFrame());
    EXPECT_FALSE(decoder.LastError().empty());
    EXPECT_EQ(videotest::ReadFile(path), damaged);
  }
}

TEST(FFDecoderDecode, OpeningAnotherFileForgetsTheOldState) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  while (decoder.DecodeNextFrame()) {
  }
  ASSERT_TRUE(decoder.EndOfStream());
  ASSERT_TRUE(decoder.OpenFile(videotest::Ntsc()));
  EXPECT_FALSE(decoder.EndOfStream());
  EXPECT_FALSE(decoder.PictureReady());
  EXPECT_EQ(decoder.FrameTime(), NoTimestamp);
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  platform::Picture picture;
  ASSERT_TRUE(decoder.CopyFrameTo(picture));
  EXPECT_EQ(picture.width(), 160);
  EXPECT_EQ(decoder.FrameTime(), 0);
}

}  // namespace

namespace {

// A transport stream's 33-bit clock wraps around after about 26.5 hours. FFmpeg then gives
// times below zero (when the wrap is near) or continues past it; either way every picture comes
// out in order from time 0, and seeks find the pictures of the clip.
TEST(FFDecoderDecode, TransportStreamWhoseClockWrapsDecodesAndSeeks) {
  struct Case {
    const char* offset;  // seconds added to every time by the muxer; the clock wraps at 95443.7
  } cases[] = {{"95400"}, {"95442"}, {"95443.6"}, {"0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string clip = testsupport::MakeClip(
        std::string("video-wrap-") + c.offset + ".ts",
        {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25:duration=4", "-pix_fmt", "yuv420p", "-c:v", "libx264",
         "-preset", "veryfast", "-g", "25", "-output_ts_offset", c.offset});
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
    decoder.SetOutputBits(32);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "as opened" : "after a seek to 0");
      if (pass == 1) decoder.Seek(0);
      const std::vector<Decoded> pictures = DecodeAll(decoder);
      ASSERT_EQ(pictures.size(), 100u);
      for (std::size_t i = 0; i < pictures.size(); ++i) ASSERT_EQ(pictures[i].time, static_cast<Microseconds>(i) * 40'000);
    }
    // A key frame every second: a seek lands on one of them, after which the clip goes on.
    decoder.Seek(2'000'000);
    const std::vector<Decoded> rest = DecodeAll(decoder);
    ASSERT_FALSE(rest.empty());
    EXPECT_TRUE(rest.front().key);
    EXPECT_GE(rest.front().time, 1'000'000);
    EXPECT_LE(rest.front().time, 3'000'000);
    EXPECT_EQ(rest.back().time, 3'960'000);
  }
}

}  // namespace
