// The light-editing options of `convert`: what they read as, what they refuse, and what they
// set in the plan.
#include <gtest/gtest.h>

#include <functional>

#include "cli/command_line.h"
#include "cli/convert.h"
#include "output/clip_facts.h"
#include "output/conversion_plan.h"
#include "output/frame_edits.h"
#include "usage_errors.h"

namespace {

using cli::ConvertOptions;
using output::CropRect;

// Same helper as in the other command-line tests: the options follow "convert clip.mp4", and only
// the convert options come back.
ConvertOptions Convert(std::vector<std::string> extra) {
  extra.insert(extra.begin(), {"convert", "clip.mp4"});
  return cli::ParseCommandLine(extra).convert;
}

// Each case carries its own checks as a function, because the fields worth checking differ from
// case to case. The first case, with no options, pins every editing default.
TEST(EditingOptions, ReadAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const ConvertOptions&)> check;
  };
  const Case cases[] = {
      {{}, [](const ConvertOptions& o) {
         // A fixed rectangle and auto detection are kept in two separate fields, crop and
         // autoCrop.
         EXPECT_FALSE(o.crop);
         EXPECT_FALSE(o.autoCrop);
         EXPECT_EQ(o.speed, 1);
         EXPECT_FALSE(o.reverse);
         EXPECT_FALSE(o.pingPong);
         EXPECT_FALSE(o.dedupe);
         EXPECT_TRUE(o.captions.empty());
         EXPECT_EQ(o.subtitles.From, output::SubtitleSource::Kind::None);
       }},
      // W:H:X:Y as ffmpeg's crop takes them.
      {{"--crop", "640:360:0:60"}, [](const ConvertOptions& o) { EXPECT_EQ(o.crop, (CropRect{0, 60, 640, 360})); }},
      {{"--crop", "AUTO"}, [](const ConvertOptions& o) {
         // "AUTO" in capitals still selects detection, so the value is matched without regard to
         // case, and no rectangle is stored.
         EXPECT_TRUE(o.autoCrop);
         EXPECT_FALSE(o.crop);
       }},
      {{"--speed", "0.25", "--reverse", "--pingpong"}, [](const ConvertOptions& o) {
         // --speed 0.25 is the lowest speed taken; the refusals below reject 0.2.
         EXPECT_EQ(o.speed, 0.25);
         EXPECT_TRUE(o.reverse);
         EXPECT_TRUE(o.pingPong);
       }},
      {{"--speed", "4"}, [](const ConvertOptions& o) { EXPECT_EQ(o.speed, 4); }},
      {{"--dedupe"}, [](const ConvertOptions& o) { EXPECT_EQ(o.dedupe, output::kDefaultStillThreshold); }},
      {{"--dedupe=0.5"}, [](const ConvertOptions& o) { EXPECT_EQ(o.dedupe, 0.5); }},
      // An option after --dedupe is not its value.
      {{"--dedupe", "--reverse"}, [](const ConvertOptions& o) {
         // A bare --dedupe takes kDefaultStillThreshold, and the next word is not taken as its
         // value when it starts an option.
         EXPECT_EQ(o.dedupe, output::kDefaultStillThreshold);
         EXPECT_TRUE(o.reverse);
       }},
      {{"--caption", "one", "--caption", "two words", "--caption-position", "top", "--caption-size", "20",
        "--caption-from", "1.5", "--caption-to", "00:00:03"},
       [](const ConvertOptions& o) {
         // Each --caption adds a line; "two words" stays one line because it is a single argument.
         EXPECT_EQ(o.captions, (std::vector<std::string>{"one", "two words"}));
         EXPECT_TRUE(o.captionTop);
         EXPECT_EQ(o.captionSize, 20);
         // Times are held in microseconds: "1.5" gives 1'500'000 and the clock time "00:00:03"
         // gives 3'000'000.
         EXPECT_EQ(o.captionFrom, 1'500'000);
         EXPECT_EQ(o.captionTo, 3'000'000);
       }},
      {{"--subtitles"}, [](const ConvertOptions& o) {
         // A bare --subtitles picks stream 0, "=2" picks stream 2, and "=talk.srt" is read as a
         // file, with the stream index left at 0.
         EXPECT_EQ(o.subtitles, (output::SubtitleSource{output::SubtitleSource::Kind::Stream, 0, {}}));
       }},
      {{"--subtitles=2"}, [](const ConvertOptions& o) {
         EXPECT_EQ(o.subtitles, (output::SubtitleSource{output::SubtitleSource::Kind::Stream, 2, {}}));
       }},
      {{"--subtitles=talk.srt"}, [](const ConvertOptions& o) {
         EXPECT_EQ(o.subtitles, (output::SubtitleSource{output::SubtitleSource::Kind::File, 0, "talk.srt"}));
       }},
  };
  for (const Case& c : cases) {
    std::string joined;
    // Joins the arguments for the trace, since cases differ only by their options.
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    c.check(Convert(c.args));
  }
  // A caption before the video does not take the video as a second line.
  const cli::CommandLine line = cli::ParseCommandLine({"convert", "--caption", "a", "--caption", "b", "clip.mp4"});
  EXPECT_EQ(line.convert.video, "clip.mp4");
  EXPECT_EQ(line.convert.captions, (std::vector<std::string>{"a", "b"}));
}

// "640:-360:0:0" fails the W:H:X:Y shape itself, while "0:360:0:0" has the shape but fails the
// size check. --caption-size with no --caption is refused, as are --reverse and --speed for
// formats other than animated-gif.
TEST(EditingOptions, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string wanted;
  } cases[] = {
      {{"--crop", "640x360"}, "--crop: '640x360' is not W:H:X:Y"},
      {{"--crop", "640:360:0"}, "is not W:H:X:Y"},
      {{"--crop", "640:360:0:0:0"}, "is not W:H:X:Y"},
      {{"--crop", "640:-360:0:0"}, "is not W:H:X:Y"},
      {{"--crop", "0:360:0:0"}, "--crop: the width and height must be at least 1"},
      {{"--speed", "0.2"}, "--speed: 0.2 is out of range (0.25 to 4)"},
      {{"--speed", "x2"}, "--speed: 'x2' is not a number"},
      {{"--dedupe=101"}, "--dedupe: 101 is out of range (0 to 100)"},
      {{"--format", "png", "--reverse"}, "--reverse applies only to --format animated-gif"},
      {{"--format", "jpg", "--speed", "2"}, "--speed applies only to --format animated-gif"},
      {{"--tv-wall", "2x2", "--pingpong"}, "--pingpong does not apply with --tv-wall"},
      {{"--caption", " "}, "--caption: needs some text"},
      {{"--caption-size", "20"}, "need a --caption"},
      {{"--caption", "a", "--caption-size", "3"}, "--caption-size: 3 is out of range (4 to 1000)"},
      {{"--caption", "a", "--caption-position", "middle"}, "--caption-position: unknown value 'middle' (choose top or bottom)"},
      {{"--caption", "a", "--caption-from", "3", "--caption-to", "2"}, "--caption-from must be before --caption-to"},
      {{"--caption", "a", "--caption-to", "soon"}, "--caption-to: 'soon' is not a time"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", "v.mp4"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Only the first option is traced; the expected text already names the option at fault.
    SCOPED_TRACE(c.args[0]);
    const std::string message = testcli::ErrorOf(args);
    EXPECT_NE(message.find(c.wanted), std::string::npos) << message;
  }
}

// What the options set in the plan of a 320 x 240 clip of 10 s.
TEST(EditingOptions, SetThePlan) {
  // An empty refusal means the options must be taken, and check then inspects the plan. In a
  // refusing case check is null.
  struct Case {
    std::vector<std::string> args;
    std::optional<CropRect> detected;  // what --crop auto finds
    std::string refusal;               // empty: taken
    std::function<void(const output::ConversionPlan&)> check;
  };
  // Worked numbers for the crop refusals. For 100:50:230:0, 230 + 100 = 330 passes the 320-wide
  // picture. For a 100:2 crop, a width w gives a height of 2w/100. Since 0.5 rounds to 0, width 25
  // gives 0 rows and 26 (0.52) is the least width that gives 1.
  const Case cases[] = {
      {{"--crop", "100:50:10:20"}, std::nullopt, "", [](const output::ConversionPlan& p) {
         // The W:H:X:Y text 100:50:10:20 lands as CropRect{10, 20, 100, 50}. With no --width or
         // --height, the picture takes the crop's own 100 x 50 size.
         EXPECT_EQ(p.Crop(), (CropRect{10, 20, 100, 50}));
         EXPECT_EQ(p.Generation().PicWidth, 100);
         EXPECT_EQ(p.Generation().PicHeight, 50);
       }},
      // The output size keeps the crop's proportion.
      {{"--crop", "100:50:10:20", "--width", "40"}, std::nullopt, "", [](const output::ConversionPlan& p) {
         // A width of 40 on a 100 x 50 crop gives a height of 40 * 50 / 100 = 20.
         EXPECT_EQ(p.Generation().PicWidth, 40);
         EXPECT_EQ(p.Generation().PicHeight, 20);
       }},
      {{"--crop", "auto"}, CropRect{0, 30, 320, 180}, "", [](const output::ConversionPlan& p) {
         // The rectangle found by detection is used unchanged.
         EXPECT_EQ(p.Crop(), (CropRect{0, 30, 320, 180}));
       }},
      {{"--crop", "auto"}, std::nullopt, "--crop auto: no picture of the stretch could be read", nullptr},
      {{"--crop", "100:50:230:0"}, std::nullopt, "--crop 100:50:230:0 does not lie inside the clip's 320 x 240 picture",
       nullptr},
      // The range named is the crop's (the clip's own proportion would take a width of 1); 0.5 rounds to 0.
      {{"--crop", "100:50:0:0", "--width", "1"}, std::nullopt, "--width 1 would make the picture 1 x 0 pixels", nullptr},
      {{"--crop", "100:2:0:0", "--width", "1"}, std::nullopt, "it can be 26 to 10000 for this clip", nullptr},
      {{"--speed", "2.5", "--reverse", "--pingpong", "--dedupe=4"}, std::nullopt, "", [](const output::ConversionPlan& p) {
         // Speed, Reverse and PingPong pass into Generation(), and --dedupe=4 sets StillThreshold
         // to 4.
         EXPECT_EQ(p.Generation().Speed, 2.5);
         EXPECT_TRUE(p.Generation().Reverse);
         EXPECT_TRUE(p.Generation().PingPong);
         EXPECT_EQ(p.StillThreshold(), 4);
       }},
      // Lines stack as one caption; shown past the clip's end by default.
      {{"--caption", "a", "--caption", "b", "--caption-position", "top", "--caption-size", "20"}, std::nullopt, "",
       [](const output::ConversionPlan& p) {
         ASSERT_EQ(p.Captions().size(), 1u);
         // Two --caption lines are joined with a newline into a single caption, not two.
         EXPECT_EQ(p.Captions()[0].Text, "a\nb");
         EXPECT_EQ(p.Captions()[0].Placement, overlay::CaptionPlacement::Top);
         EXPECT_EQ(p.Captions()[0].Size, 20);
         EXPECT_EQ(p.Captions()[0].From, 0);
         // The default end lies past 10'000'000 µs, the clip's length, so the caption stays up to
         // the last frame.
         EXPECT_GT(p.Captions()[0].To, 10'000'000);
         // The one caption also reaches the generation settings as a single text entry.
         EXPECT_EQ(p.Generation().Text.size(), 1u);
       }},
      {{"--caption", "a", "--caption-from", "2"}, std::nullopt, "", [](const output::ConversionPlan& p) {
         ASSERT_EQ(p.Captions().size(), 1u);
         // --caption-from 2 is stored as 2'000'000 µs and leaves the default end.
         EXPECT_EQ(p.Captions()[0].From, 2'000'000);
       }},
      // The default end falls before a start past it.
      {{"--caption", "a", "--caption-from", "30"}, std::nullopt, "--caption-from must be before --caption-to", nullptr},
      {{"--caption", "\xff"}, std::nullopt, "--caption: the text is not UTF-8", nullptr},
      {{"--subtitles=/nowhere/talk.srt"}, std::nullopt, "--subtitles: ", nullptr},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    // A fresh plan for each case, built for a 10 s (10'000'000 µs), 320 x 240 clip, so nothing one
    // case applies carries into the next.
    output::ConversionPlan plan(*output::DeriveClipFacts(10'000'000, 320, 240, 25, 1), "/videos/clip.mp4");
    std::string message;
    try {
      // The third argument supplies what auto crop detection finds. Each case returns its own
      // detected field, and nullopt brings the "no picture" refusal.
      cli::ApplyOptions(Convert(c.args), plan, [&c] { return c.detected; });
    } catch (const cli::UsageError& e) {
      message = e.what();
    }
    // A taken case must leave the message empty, so any UsageError fails it.
    if (c.refusal.empty()) {
      EXPECT_EQ(message, "");
      if (c.check) c.check(plan);
    } else {
      // A refusal is matched by containment; the subtitles case checks only the "--subtitles: "
      // prefix.
      EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
    }
  }
}

}  // namespace
