// Light editing through the one conversion: the plan's crop, timing edits, still frames,
// captions and subtitles reach the written files, each checked against a reference of its
// own (frame numbers read back from the pictures, ffmpeg's crop, the picture written without
// the edit).
#include <Magick++.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "clips.h"
#include "gif_reader.h"
#include "output/conversion.h"
#include "output/frame_edits.h"
#include "overlay/caption.h"
#include "overlay/subtitle_overlay.h"

namespace output {
namespace {

namespace fs = std::filesystem;
constexpr platform::Microseconds kSecond = 1'000'000;
constexpr int kBits = 10;    // frame numbers up to 1023
constexpr int kBarWidth = 4; // pixels per bit

// A clip whose picture k shows the number k / hold as a bar code of kBits black and white
// bars (most significant first, over the top half) above a grey band, so that its number
// survives every GIF palette; picture times are k / fps.
class BarCodeSource : public FrameSource {
 public:
  BarCodeSource(int fps, int count, int hold = 1, int width = kBits * kBarWidth, int height = 12)
      : fps_(fps), count_(count), hold_(hold), width_(width), height_(height) {}
  bool Seek(platform::Microseconds time) override {
    position_ = time <= 0 ? 0 : static_cast<int>(time * fps_ / kSecond);
    end_ = false;
    held_ = -1;
    return true;
  }
  bool DecodeNextFrame() override {
    if (position_ >= count_) {
      end_ = true;
      return false;
    }
    held_ = position_++;
    return true;
  }
  bool EndOfStream() const override { return end_; }
  platform::Microseconds FrameTime() const override {
    return held_ < 0 ? platform::NoTimestamp : held_ * kSecond / fps_;
  }
  bool CopyFrameTo(platform::Picture& picture) override {
    if (held_ < 0) return false;
    picture = platform::Picture(width_, height_, 32);
    const int number = held_ / hold_;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int bit = x / kBarWidth;
        const bool white = bit < kBits && ((number >> (kBits - 1 - bit)) & 1) != 0;
        const std::uint8_t level = y >= height_ / 2 ? 128 : white ? 255 : 0;
        picture.setPixel(x, y, {level, level, level});
      }
    return true;
  }

 private:
  int fps_, count_, hold_, width_, height_;
  int position_ = 0;
  int held_ = -1;
  bool end_ = false;
};

// The number a picture of BarCodeSource shows (read from row 1 of its bars).
int NumberOf(const platform::Picture& picture) {
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const platform::Rgb c = picture.pixel(bit * kBarWidth + kBarWidth / 2, 1);
    number = number * 2 + ((c.r + c.g + c.b) / 3 >= 128 ? 1 : 0);
  }
  return number;
}

struct QuietEvents : ConversionEvents {
  OverwriteAnswer AskOverwrite(const std::string&) override { return OverwriteAnswer::Yes; }
};

// A conversion of a BarCodeSource clip of 40 s at 25 pictures per second into a fresh folder.
struct EditRun {
  BarCodeSource source;
  Conversion conversion;
  QuietEvents events;
  std::string dir = testsupport::MakeTempDir("light-editing");
  explicit EditRun(int hold = 1, int width = kBits * kBarWidth, int height = 12) : source(25, 40 * 25, hold, width, height) {
    conversion.Attach(source, *DeriveClipFacts(40 * kSecond, width, height, 25, 1), dir + "/clip.mp4");
    conversion.Plan().SetDestination(true, dir);
  }
  ConversionResult Go() {
    const ConversionResult result = conversion.Run(events);
    EXPECT_EQ(result.Outcome, RunOutcome::Generated) << result.Generation.Message << result.Extraction.Error;
    EXPECT_EQ(result.Generation.Outcome, GenerationOutcome::Finished) << result.Generation.Message;
    return result;
  }
};

struct Shown {
  std::vector<int> numbers;
  std::vector<int> delays;
};

// The numbers and delays a viewer shows, read back with giflib.
Shown ReadAnimation(const std::string& path) {
  const testsupport::DecodedGif gif = testsupport::DecodeGifFile(path);
  EXPECT_TRUE(gif.ok) << gif.error;
  Shown shown;
  for (const platform::Picture& picture : testsupport::CompositeFrames(gif)) shown.numbers.push_back(NumberOf(picture));
  for (const testsupport::DecodedFrame& frame : gif.frames) shown.delays.push_back(frame.delay);
  return shown;
}

std::string Join(const std::vector<int>& values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
  return text;
}

// 12 s to 14 s at 5 images per second: pictures 300, 305, ..., 350 of the clip.
std::vector<int> Forwards() {
  std::vector<int> numbers;
  for (int k = 300; k <= 350; k += 5) numbers.push_back(k);
  return numbers;
}

struct TimingCase {
  const char* name;
  double delay;  // seconds
  bool reverse, pingPong;
  double speed;
  std::vector<int> numbers, delays;
};

const std::vector<TimingCase>& TimingCases() {
  static const std::vector<TimingCase> cases = [] {
    const std::vector<int> f = Forwards();
    std::vector<int> backwards(f.rbegin(), f.rend());
    std::vector<int> pingPong = f;
    pingPong.insert(pingPong.end(), f.rbegin() + 1, f.rend() - 1);  // N frames become 2N - 2
    std::vector<int> reversePingPong = backwards;
    reversePingPong.insert(reversePingPong.end(), backwards.rbegin() + 1, backwards.rend() - 1);
    const std::vector<int> ten(11, 10);
    return std::vector<TimingCase>{
        {"no edit", 0.1, false, false, 1, f, ten},
        {"reverse", 0.1, true, false, 1, backwards, ten},
        {"ping-pong", 0.1, false, true, 1, pingPong, std::vector<int>(20, 10)},
        {"reverse and ping-pong", 0.1, true, true, 1, reversePingPong, std::vector<int>(20, 10)},
        {"half speed", 0.1, false, false, 0.5, f, std::vector<int>(11, 20)},
        {"quarter speed", 0.1, false, false, 0.25, f, std::vector<int>(11, 40)},
        {"twice as fast", 0.1, false, false, 2, f, std::vector<int>(11, 5)},
        // Ends at 10k/3 rounded: 3, 7, 10, 13, 17, 20, ...
        {"three times as fast", 0.1, false, false, 3, f, {3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 4}},
        // Ends at 2.5k rounded halves to even: 2, 5, 8, 10, 12, 15, ...; 27.5 in all becomes 28.
        {"four times as fast", 0.1, false, false, 4, f, {2, 3, 3, 2, 2, 3, 3, 2, 2, 3, 3}},
        // 4 hundredths four times as fast are 1 each: pairs are joined, the odd last one goes to
        // the frame before it; 11 hundredths in all.
        {"four times as fast, joined", 0.04, false, false, 4, {300, 310, 320, 330, 340}, {2, 2, 2, 2, 3}},
        {"reverse, twice as fast", 0.1, true, false, 2, backwards, std::vector<int>(11, 5)},
    };
  }();
  return cases;
}

// Runs one timing case: in one call (from the pictures the extraction kept), or staged with
// no budget for kept pictures, so the generation decodes the stretch again.
void CheckTiming(const TimingCase& c, GifQuality quality, bool staged) {
  SCOPED_TRACE(std::string(c.name) + ", quality " + std::to_string(static_cast<int>(quality)) +
               (staged ? ", decoded again" : ", one call"));
  EditRun run;
  ConversionPlan& plan = run.conversion.Plan();
  ASSERT_EQ(plan.SetRange(12 * kSecond, 14 * kSecond), PlanError::None);
  ASSERT_EQ(plan.SetImagesPerSecond(5), PlanError::None);
  ASSERT_EQ(plan.SetGifQuality(quality, false), PlanError::None);
  ASSERT_EQ(plan.SetDelaySeconds(c.delay), PlanError::None);
  plan.SetReverse(c.reverse);
  plan.SetPingPong(c.pingPong);
  ASSERT_EQ(plan.SetSpeed(c.speed), PlanError::None);
  GenerationResult generated;
  if (staged) {
    plan.SetKeepBudget(0);
    run.conversion.Extract(run.events, false);
    generated = run.conversion.Generate(run.events);
    EXPECT_FALSE(generated.FromKeptFrames);
  } else {
    generated = run.Go().Generation;
    EXPECT_TRUE(generated.FromKeptFrames);
  }
  ASSERT_EQ(generated.Written.size(), 1u) << generated.Message;
  const Shown shown = ReadAnimation(generated.Written[0]);
  EXPECT_EQ(Join(shown.numbers), Join(c.numbers));
  EXPECT_EQ(Join(shown.delays), Join(c.delays));
}

TEST(LightEditing, TimingEditsGiveTheExpectedFramesAndDelaysOnEveryGifPath) {
  for (const GifQuality quality : {GifQuality::BestQuality, GifQuality::Windows256, GifQuality::HighFidelity})
    for (const TimingCase& c : TimingCases()) CheckTiming(c, quality, false);
}

TEST(LightEditing, TimingEditsHoldWhenTheGenerationDecodesTheStretchAgain) {
  for (const GifQuality quality : {GifQuality::BestQuality, GifQuality::Windows256, GifQuality::HighFidelity})
    for (const TimingCase& c : TimingCases())
      if (c.reverse || c.pingPong || c.speed == 4) CheckTiming(c, quality, true);
}

// Without any edit the files are those of a plan that never heard of editing.
TEST(LightEditing, EditsSetBackToNoneWriteTheSameBytesAsNoEdit) {
  auto bytes = [](const std::function<void(ConversionPlan&)>& more) {
    EditRun run(1, 160, 120);
    ConversionPlan& plan = run.conversion.Plan();
    plan.SetRange(12 * kSecond, 14 * kSecond);
    plan.SetImagesPerSecond(5);
    more(plan);
    const ConversionResult result = run.Go();
    EXPECT_EQ(result.Generation.Written.size(), 1u);
    return result.Generation.Written.empty() ? std::vector<unsigned char>{}
                                             : testsupport::ReadFileBytes(result.Generation.Written[0]);
  };
  const std::vector<unsigned char> plain = bytes([](ConversionPlan&) {});
  ASSERT_FALSE(plain.empty());
  const std::vector<unsigned char> undone = bytes([](ConversionPlan& plan) {
    plan.SetCrop(CropRect{8, 8, 40, 30});
    plan.SetCrop(std::nullopt);
    plan.SetReverse(true);
    plan.SetReverse(false);
    plan.SetSpeed(2);
    plan.SetSpeed(1);
    plan.SetCaptions({overlay::Caption{.Text = "gone", .From = 0, .To = 40 * kSecond}});
    plan.SetCaptions({});
  });
  EXPECT_TRUE(undone == plain);
}

TEST(LightEditing, StillFramesAreDroppedAndTheirTimeGoesToTheFrameBefore) {
  struct Case {
    const char* name;
    int hold;  // pictures of the clip that show the same number
    double ips;
    std::vector<int> numbers, delays;
    int removed;
  };
  // 12 s to 13 s; pictures 300..325 of the clip show their number divided by hold.
  const Case cases[] = {
      // Every picture kept, each number shown five times.
      {"five repeats", 5, 25, {60, 61, 62, 63, 64, 65}, {50, 50, 50, 50, 50, 10}, 20},
      {"three repeats", 3, 25, {100, 101, 102, 103, 104, 105, 106, 107, 108}, {30, 30, 30, 30, 30, 30, 30, 30, 20}, 17},
      {"nothing still", 1, 25, {}, std::vector<int>(26, 10), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditRun run(c.hold);
    ConversionPlan& plan = run.conversion.Plan();
    ASSERT_EQ(plan.SetRange(12 * kSecond, 13 * kSecond), PlanError::None);
    ASSERT_EQ(plan.SetImagesPerSecond(c.ips), PlanError::None);
    ASSERT_EQ(plan.SetStillThreshold(kDefaultStillThreshold), PlanError::None);
    const ConversionResult result = run.Go();
    ASSERT_EQ(result.Generation.Written.size(), 1u);
    const Shown shown = ReadAnimation(result.Generation.Written[0]);
    std::vector<int> numbers = c.numbers;
    if (numbers.empty())
      for (int k = 300; k <= 325; ++k) numbers.push_back(k);
    EXPECT_EQ(Join(shown.numbers), Join(numbers));
    EXPECT_EQ(Join(shown.delays), Join(c.delays));
    EXPECT_EQ(result.StillFrames.Removed, c.removed);
  }
}

// The refusals of the editing setters leave the plan as it was.
TEST(LightEditing, TheSettersRefuseWhatCannotBeUsed) {
  EditRun run(1, 160, 120);
  ConversionPlan& plan = run.conversion.Plan();
  struct Case {
    const char* name;
    std::function<PlanError()> set;
    PlanError expected;
  };
  const Case cases[] = {
      {"crop outside", [&] { return plan.SetCrop(CropRect{100, 0, 61, 10}); }, PlanError::CropOutsidePicture},
      {"crop empty", [&] { return plan.SetCrop(CropRect{0, 0, 0, 10}); }, PlanError::CropTooSmall},
      {"crop inside", [&] { return plan.SetCrop(CropRect{100, 0, 60, 10}); }, PlanError::None},
      {"speed too slow", [&] { return plan.SetSpeed(0.2); }, PlanError::SpeedOutOfRange},
      {"speed too fast", [&] { return plan.SetSpeed(4.01); }, PlanError::SpeedOutOfRange},
      {"speed not a number", [&] { return plan.SetSpeed(std::nan("")); }, PlanError::SpeedOutOfRange},
      {"speed", [&] { return plan.SetSpeed(4); }, PlanError::None},
      {"threshold", [&] { return plan.SetStillThreshold(100.5); }, PlanError::ThresholdOutOfRange},
      {"caption without text", [&] { return plan.SetCaptions({overlay::Caption{.Text = " ", .To = 1}}); },
       PlanError::CaptionRefused},
      {"caption ending first",
       [&] { return plan.SetCaptions({overlay::Caption{.Text = "a", .From = 2, .To = 1}}); }, PlanError::CaptionRefused},
      {"subtitles missing",
       [&] {
         return plan.SetSubtitles(SubtitleSource{SubtitleSource::Kind::File, 0, run.dir + "/none.srt"});
       },
       PlanError::SubtitlesUnreadable},
      {"subtitle stream of a clip without one",
       [&] { return plan.SetSubtitles(SubtitleSource{SubtitleSource::Kind::Stream, 0, {}}); },
       PlanError::SubtitlesUnreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(c.set(), c.expected) << c.name;
  // What the last accepted values left.
  EXPECT_EQ(plan.Crop(), (CropRect{100, 0, 60, 10}));
  EXPECT_EQ(plan.Generation().Speed, 4);
  EXPECT_FALSE(plan.StillThreshold());
  EXPECT_TRUE(plan.Captions().empty());
  EXPECT_EQ(plan.Subtitles().From, SubtitleSource::Kind::None);
  EXPECT_FALSE(plan.SubtitleMessage().empty());
  EXPECT_TRUE(plan.Generation().Text.empty());
}

// The output size follows the crop: its own size by default, its proportion for one side.
TEST(LightEditing, TheOutputSizeAppliesToTheCroppedPicture) {
  EditRun run(1, 160, 120);
  ConversionPlan& plan = run.conversion.Plan();
  ASSERT_EQ(plan.SetCrop(CropRect{10, 20, 100, 50}), PlanError::None);
  EXPECT_EQ(plan.Generation().PicWidth, 100);
  EXPECT_EQ(plan.Generation().PicHeight, 50);
  ASSERT_EQ(plan.SetSize(40, std::nullopt), PlanError::None);
  EXPECT_EQ(plan.Generation().PicHeight, 20);
  ASSERT_EQ(plan.SetCrop(std::nullopt), PlanError::None);
  EXPECT_EQ(plan.Generation().PicWidth, 160);
  EXPECT_EQ(plan.Generation().PicHeight, 120);
}

// 96 x 64 lossless RGB pictures, so our decoder's pixels and ffmpeg's are the same bytes.
std::string RgbClip() {
  return testsupport::MakeClip("editing_rgb96x64.mkv", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=10:duration=1",
                                                        "-c:v", "ffv1", "-pix_fmt", "bgr0"});
}

std::vector<unsigned char> PixelsOf(const std::string& bmp, int& width, int& height) {
  Magick::Image image(bmp);
  width = static_cast<int>(image.columns());
  height = static_cast<int>(image.rows());
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  image.write(0, 0, image.columns(), image.rows(), "BGR", Magick::CharPixel, pixels.data());
  return pixels;
}

TEST(LightEditing, CroppedStillsEqualFfmpegsCropOfTheSameFrames) {
  const CropRect crops[] = {{17, 5, 31, 22}, {0, 40, 96, 24}, {95, 63, 1, 1}};
  for (const CropRect& crop : crops) {
    SCOPED_TRACE(std::to_string(crop.X) + "," + std::to_string(crop.Y) + " " + std::to_string(crop.Width) + "x" +
                 std::to_string(crop.Height));
    Conversion conversion;
    ASSERT_EQ(conversion.Open(RgbClip()), OpenError::None);
    const std::string dir = testsupport::MakeTempDir("light-editing-crop");
    ConversionPlan& plan = conversion.Plan();
    plan.SetDestination(true, dir);
    ASSERT_EQ(plan.SetImagesPerSecond(10), PlanError::None);
    ASSERT_EQ(plan.SetFormat(OutputFormat::Bmp), PlanError::None);
    ASSERT_EQ(plan.SetCrop(crop), PlanError::None);
    QuietEvents events;
    const ConversionResult result = conversion.Run(events);
    ASSERT_EQ(result.Generation.Outcome, GenerationOutcome::Finished) << result.Generation.Message;
    ASSERT_EQ(result.Generation.Written.size(), 10u);
    const std::string filter = "crop=" + std::to_string(crop.Width) + ":" + std::to_string(crop.Height) + ":" +
                               std::to_string(crop.X) + ":" + std::to_string(crop.Y);
    const testsupport::RunResult reference = testsupport::Run(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", RgbClip(), "-vf", filter, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const std::size_t frameBytes = static_cast<std::size_t>(crop.Width) * crop.Height * 3;
    ASSERT_EQ(reference.out.size(), 10 * frameBytes);
    for (std::size_t k = 0; k < 10; ++k) {
      int width = 0, height = 0;
      const std::vector<unsigned char> ours = PixelsOf(result.Generation.Written[k], width, height);
      ASSERT_EQ(width, crop.Width);
      ASSERT_EQ(height, crop.Height);
      EXPECT_EQ(std::memcmp(ours.data(), reference.out.data() + k * frameBytes, frameBytes), 0) << "picture " << k;
    }
  }
}

// The pictures written as BMP of a run over the bar-code clip at 160 x 120, 12 s to 13 s at
// 5 images per second, with `more` set; their times are 12.0, 12.2, ..., 13.0 s.
std::vector<std::vector<unsigned char>> Stills(const std::function<void(ConversionPlan&)>& more, int& width,
                                               int& height) {
  EditRun run(1, 160, 120);
  ConversionPlan& plan = run.conversion.Plan();
  plan.SetRange(12 * kSecond, 13 * kSecond);
  plan.SetImagesPerSecond(5);
  plan.SetFormat(OutputFormat::Bmp);
  more(plan);
  const ConversionResult result = run.Go();
  std::vector<std::vector<unsigned char>> pictures;
  for (const std::string& file : result.Generation.Written) pictures.push_back(PixelsOf(file, width, height));
  return pictures;
}

struct Changed {
  bool any = false;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

Changed Difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width) {
  Changed changed;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    const int pixel = static_cast<int>(i / 3);
    const int x = pixel % width, y = pixel / width;
    changed.any = true;
    changed.left = std::min(changed.left, x);
    changed.right = std::max(changed.right, x);
    changed.top = std::min(changed.top, y);
    changed.bottom = std::max(changed.bottom, y);
  }
  return changed;
}

// A caption changes only the pictures of its times, and only in its box: the box the caption
// draws into a picture of the output's size on its own.
TEST(LightEditing, ACaptionChangesOnlyItsBoxOnThePicturesOfItsTimes) {
  int width = 0, height = 0;
  const auto plain = Stills([](ConversionPlan&) {}, width, height);
  ASSERT_EQ(plain.size(), 6u);
  struct Case {
    const char* name;
    overlay::Caption caption;
    std::vector<bool> shown;  // at 12.0, 12.2, ..., 13.0 s
    bool below;               // drawn in the lower half
  };
  const Case cases[] = {
      {"bottom, 12.2 s to 12.6 s",
       overlay::Caption{.Text = "Hello", .Size = 20, .From = 12'200'000, .To = 12'600'000},
       {false, true, true, false, false, false}, true},
      {"top, the whole stretch",
       overlay::Caption{.Text = "Top", .Size = 16, .Placement = overlay::CaptionPlacement::Top, .From = 0, .To = 40 * kSecond},
       {true, true, true, true, true, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto captioned = Stills([&](ConversionPlan& plan) { ASSERT_EQ(plan.SetCaptions({c.caption}), PlanError::None); },
                                  width, height);
    ASSERT_EQ(captioned.size(), plain.size());
    // The box of the caption on its own, over a grey picture of the output's size.
    platform::Picture grey(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) grey.setPixel(x, y, {128, 128, 128});
    overlay::CaptionOverlay alone({c.caption});
    const std::optional<overlay::Box> box = alone.Draw(grey, c.caption.From);
    ASSERT_TRUE(box);
    for (std::size_t k = 0; k < plain.size(); ++k) {
      const Changed changed = Difference(plain[k], captioned[k], width);
      EXPECT_EQ(changed.any, c.shown[k]) << "picture " << k;
      if (!changed.any) continue;
      EXPECT_GE(changed.left, box->X) << "picture " << k;
      EXPECT_GE(changed.top, box->Y) << "picture " << k;
      EXPECT_LT(changed.right, box->X + box->Width) << "picture " << k;
      EXPECT_LT(changed.bottom, box->Y + box->Height) << "picture " << k;
      EXPECT_EQ(changed.top >= height / 2, c.below) << "picture " << k;
    }
  }
}

// Subtitles from a file are drawn on exactly the pictures of their times, over the crop.
TEST(LightEditing, SubtitlesShowOnlyBetweenTheirTimes) {
  const std::string srt = testsupport::MakeTempDir("light-editing-srt") + "/lines.srt";
  std::ofstream(srt) << "1\n00:00:12,300 --> 00:00:12,700\nFirst\n\n2\n00:00:12,900 --> 00:00:13,500\nSecond\n";
  int width = 0, height = 0;
  const auto plain = Stills([](ConversionPlan& plan) { plan.SetCrop(CropRect{0, 0, 120, 100}); }, width, height);
  ASSERT_EQ(plain.size(), 6u);
  ASSERT_EQ(width, 120);
  const auto burnt = Stills(
      [&](ConversionPlan& plan) {
        plan.SetCrop(CropRect{0, 0, 120, 100});
        ASSERT_EQ(plan.SetSubtitles(SubtitleSource{SubtitleSource::Kind::File, 0, srt}), PlanError::None)
            << plan.SubtitleMessage();
      },
      width, height);
  ASSERT_EQ(burnt.size(), plain.size());
  const bool shown[] = {false, false, true, true, false, true};  // 12.0, 12.2, ..., 13.0 s
  for (std::size_t k = 0; k < plain.size(); ++k)
    EXPECT_EQ(Difference(plain[k], burnt[k], width).any, shown[k]) << "picture " << k;
}

}  // namespace
}  // namespace output
