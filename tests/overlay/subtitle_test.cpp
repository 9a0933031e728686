// Subtitles burnt in from a clip's own stream and from .srt and .ass files: shown exactly
// between their times, on the clip's pictures as the decoder times them; and the clear
// refusals of what cannot be burnt in.
#include "overlay/subtitle_overlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clips.h"
#include "pictures.h"
#include "video/ff_decoder.h"

namespace overlay {
namespace {

// Two subtitles: "First line" from 1 s to 2 s, "Second" from 3 s to 3.5 s.
const char kSrt[] =
    "1\n00:00:01,000 --> 00:00:02,000\nFirst line\n\n"
    "2\n00:00:03,000 --> 00:00:03,500\nSecond\n";

// The same two, as an ASS script with a style of its own, the second at the top.
const char kAss[] =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
    "MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,24,&H0000FFFF,&H0000FFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,First line\n"
    "Dialogue: 0,0:00:03.00,0:00:03.50,Default,,0,0,0,,{\\an8}Second\n";

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = testsupport::MakeTempDir("subtitles") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A 320 x 240 clip of 4 s at 25 pictures per second with kSrt as a subtitle stream.
std::string ClipWithSubtitles(const std::string& name, const std::vector<std::string>& subtitleOptions) {
  std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4",
                                   "-i", WriteText("clip.srt", kSrt), "-c:v", "libx264", "-pix_fmt", "yuv420p"};
  args.insert(args.end(), subtitleOptions.begin(), subtitleOptions.end());
  return testsupport::MakeClip(name, args);
}

// Which of the times (microseconds) show a subtitle, drawn into a flat picture.
std::vector<bool> ShownAt(SubtitleOverlay& overlay, const std::vector<platform::Microseconds>& times) {
  const platform::Picture flat = testsupport::FlatPicture(320, 240, 24, {30, 90, 150});
  std::vector<bool> shown;
  for (platform::Microseconds time : times) {
    platform::Picture picture = flat;
    const std::optional<Box> box = overlay.Draw(picture, time);
    EXPECT_EQ(box.has_value(), !(picture == flat)) << time;
    shown.push_back(box.has_value());
  }
  return shown;
}

TEST(Subtitles, AFileShowsEachSubtitleOnlyBetweenItsTimes) {
  const std::vector<platform::Microseconds> times = {0,         999'000,   1'000'000, 1'500'000, 1'999'000,
                                                     2'000'000, 2'999'999, 3'000'000, 3'499'000, 3'500'000};
  const std::vector<bool> expected = {false, false, true, true, true, false, false, true, true, false};
  struct Case {
    const char* name;
    const char* text;
  };
  for (const Case& c : {Case{"subs.srt", kSrt}, Case{"subs.ass", kAss}}) {
    SCOPED_TRACE(c.name);
    SubtitleOverlay::Loaded loaded = SubtitleOverlay::FromFile(WriteText(c.name, c.text));
    ASSERT_EQ(loaded.Error, SubtitleError::None) << loaded.Message;
    ASSERT_TRUE(loaded.Overlay);
    EXPECT_EQ(loaded.Overlay->EventCount(), 2);
    EXPECT_EQ(ShownAt(*loaded.Overlay, times), expected);
  }
}

TEST(Subtitles, AreScaledToThePictureAndPlacedAsTheirStyleSays) {
  SubtitleOverlay::Loaded srt = SubtitleOverlay::FromFile(WriteText("place.srt", kSrt));
  SubtitleOverlay::Loaded ass = SubtitleOverlay::FromFile(WriteText("place.ass", kAss));
  ASSERT_TRUE(srt.Overlay && ass.Overlay);
  platform::Picture small = testsupport::FlatPicture(320, 240, 24, {0, 0, 0});
  platform::Picture large = testsupport::FlatPicture(640, 480, 32, {0, 0, 0});
  const std::optional<Box> inSmall = srt.Overlay->Draw(small, 1'500'000);
  const std::optional<Box> inLarge = srt.Overlay->Draw(large, 1'500'000);
  ASSERT_TRUE(inSmall && inLarge);
  // An .srt line sits at the bottom, centred; twice the picture, twice the text.
  EXPECT_GT(inSmall->Y, 240 * 3 / 4);
  EXPECT_NEAR(inSmall->X + inSmall->Width / 2.0, 160, 3);
  EXPECT_NEAR(inLarge->Width, 2.0 * inSmall->Width, 4);
  // The .ass script's second line is placed at the top by its own markup, in its yellow.
  platform::Picture picture = testsupport::FlatPicture(320, 240, 24, {0, 0, 0});
  const std::optional<Box> top = ass.Overlay->Draw(picture, 3'200'000);
  ASSERT_TRUE(top);
  EXPECT_LT(top->Y + top->Height, 240 / 4);
  bool yellow = false;
  for (int y = top->Y; y < top->Y + top->Height; ++y)
    for (int x = top->X; x < top->X + top->Width; ++x) yellow = yellow || picture.pixel(x, y) == platform::Rgb{255, 255, 0};
  EXPECT_TRUE(yellow);
}

TEST(Subtitles, AClipsOwnStreamIsShownOnExactlyThePicturesOfItsTimes) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"subs_srt.mkv", {"-c:s", "srt"}},
      {"subs_mov_text.mp4", {"-c:s", "mov_text"}},
      // Every stream starts 1.4 s into the file: the subtitles still go with the pictures
      // they were made for.
      {"subs_offset.mkv", {"-c:s", "ass", "-output_ts_offset", "1.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clip = ClipWithSubtitles(c.name, c.options);
    SubtitleOverlay::Loaded loaded = SubtitleOverlay::FromClip(clip, 0);
    ASSERT_EQ(loaded.Error, SubtitleError::None) << loaded.Message;
    video::TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(clip)) << decoder.LastError();
    decoder.SetOutputBits(24);
    int picture = 0;
    std::vector<int> withText;
    while (decoder.DecodeNextFrame()) {
      platform::Picture frame;
      ASSERT_TRUE(decoder.CopyFrameTo(frame));
      const platform::Picture before = frame;
      const std::optional<Box> box = loaded.Overlay->Draw(frame, decoder.FrameTime());
      EXPECT_EQ(box.has_value(), !(frame == before)) << picture;
      if (box) withText.push_back(picture);
      ++picture;
    }
    ASSERT_EQ(picture, 100);
    // Pictures 25 to 49 (1 s to 2 s) and 75 to 87 (3 s to 3.5 s) at 25 per second.
    std::vector<int> expected;
    for (int n = 25; n < 50; ++n) expected.push_back(n);
    for (int n = 75; n < 88; ++n) expected.push_back(n);
    EXPECT_EQ(withText, expected);
  }
}

TEST(Subtitles, WhatCannotBeBurntInIsRefusedWithAMessage) {
  const std::string clip = ClipWithSubtitles("subs_srt.mkv", {"-c:s", "srt"});
  const std::string bare = testsupport::MakeClip(
      "subs_none.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p"});
  struct Case {
    const char* name;
    SubtitleOverlay::Loaded (*load)(const std::string&, const std::string&);
    std::string path;
    SubtitleError expected;
    const char* messagePart;
  };
  const auto fromFile = [](const std::string& path, const std::string&) { return SubtitleOverlay::FromFile(path); };
  const auto fromClip0 = [](const std::string& path, const std::string&) { return SubtitleOverlay::FromClip(path, 0); };
  const auto fromClip1 = [](const std::string& path, const std::string&) { return SubtitleOverlay::FromClip(path, 1); };
  const Case cases[] = {
      {"missing file", fromFile, testsupport::MakeTempDir("subtitles") + "/absent.srt", SubtitleError::CannotOpen,
       "absent.srt: cannot be opened as subtitles"},
      {"a video as a subtitle file", fromFile, clip, SubtitleError::CannotOpen, "cannot be opened as subtitles"},
      {"not text", fromFile, WriteText("noise.srt", std::string("\x01\x02\x03\xff\xfe", 5)), SubtitleError::CannotOpen,
       "cannot be opened as subtitles"},
      {"clip without subtitles", fromClip0, bare, SubtitleError::NoSuchStream, "has no subtitles"},
      {"second stream of one", fromClip1, clip, SubtitleError::NoSuchStream, "has no subtitle stream 1 (it has 1"},
      {"latin-1 text", fromFile, WriteText("latin1.srt", "1\n00:00:01,000 --> 00:00:02,000\ncaf\xe9\n"),
       SubtitleError::CannotDecode, "1 subtitle(s) cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SubtitleOverlay::Loaded loaded = c.load(c.path, "");
    EXPECT_EQ(loaded.Error, c.expected);
    EXPECT_FALSE(loaded.Overlay);
    EXPECT_NE(loaded.Message.find(c.messagePart), std::string::npos) << loaded.Message;
  }
}

TEST(Subtitles, ADrawIntoAnEightBitPictureIsRefused) {
  SubtitleOverlay::Loaded loaded = SubtitleOverlay::FromFile(WriteText("depth.srt", kSrt));
  ASSERT_TRUE(loaded.Overlay);
  platform::Picture indexed(320, 240, 8);
  EXPECT_THROW(loaded.Overlay->Draw(indexed, 1'500'000), std::invalid_argument);
}

}  // namespace
}  // namespace overlay
