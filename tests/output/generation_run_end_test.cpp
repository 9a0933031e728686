// How a generation run ends as the output window sees it: which question or notice closes it,
// and that the strip may change while the run goes on without changing what is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "clips.h"
#include "fake_clip_settings.h"
#include "fake_frame_source.h"
#include "gif_reader.h"
#include "output/generation.h"
#include "scripted_events.h"

namespace output {
namespace {

namespace fs = std::filesystem;
using output::testing::AllIncluded;
using output::testing::FakeFrameSource;
using output::testing::FrameColour;

using output::testing::Shown;
// OK to every question; records what was shown and opened; runs `onEvent` at each event pump.
using Recorder = output::testing::ScriptedEvents;

// Copies of the frames listed in `bad` (0-based, in decoding order of kept frames) fail.
class BadFrames : public FakeFrameSource {
 public:
  explicit BadFrames(std::set<int> bad) : FakeFrameSource(25, 100, 16, 12), bad_(std::move(bad)) {}
  bool CopyFrameTo(platform::Picture& picture) override {
    return bad_.count(copied_++) ? false : FakeFrameSource::CopyFrameTo(picture);
  }

 private:
  std::set<int> bad_;
  int copied_ = 0;
};

GenerationSettings Settings(const std::string& dir, OutputFormat format) {
  return output::testing::FakeClipSettings(dir, format, GifQuality::Windows256);
}

TEST(GenerationRunEnd, FailedPicturesAreNotReportedAsFinished) {
  struct Row {
    const char* what;
    OutputFormat format;
    std::set<int> bad;
    int frames;
    bool folderGone;     // the video's folder, where the files go, is not there
    Shown::Kind kind;    // of the one message shown at the end
    bool finishText;     // the usual finish question
    bool opensFolder;    // OK opens the folder
    const char* first;   // the notice's first line ("" for the finish question)
    const char* reason;  // a text the notice's second line holds ("" for none to check)
  };
  const Row rows[] = {
      {"all pictures written", OutputFormat::Png, {}, 3, false, Shown::Kind::Finish, true, true, "", ""},
      {"one of three failed", OutputFormat::Png, {1}, 3, false, Shown::Kind::Finish, false, true,
       "1 picture could not be written.", ""},
      {"every picture failed", OutputFormat::Png, {0, 1, 2}, 3, false, Shown::Kind::Notice, false, false,
       "3 pictures could not be written.", ""},
      {"every GIF frame failed", OutputFormat::AnimatedGif, {0, 1}, 2, false, Shown::Kind::Notice, false, false,
       "The GIF could not be written.", ""},
      // The GIF is one file: the notice says that the GIF is missing, names it and says why,
      // where it used to count it as "1 picture".
      {"the GIF's file cannot be written", OutputFormat::AnimatedGif, {}, 2, true, Shown::Kind::Notice, false, false,
       "The GIF could not be written.", "/gone/clip.gif: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string dir = testsupport::MakeTempDir("run_end");
    GenerationSettings settings = Settings(dir, row.format);
    const std::string folder = row.folderGone ? dir + "/gone" : dir;
    settings.VideoPath = folder + "/clip.mp4";
    BadFrames source(row.bad);
    Recorder recorder;
    GenerationState state;
    const GenerationResult r = Generate(source, AllIncluded(row.frames), settings, recorder, state);
    EXPECT_EQ(r.Failed, row.folderGone ? 1 : static_cast<int>(row.bad.size()));
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].kind, row.kind);
    EXPECT_EQ(recorder.shown[0].code, row.finishText ? NoticeCode::Finished : NoticeCode::PicturesFailed);
    EXPECT_EQ(recorder.shown[0].text == NoticeText(NoticeCode::Finished), row.finishText) << recorder.shown[0].text;
    if (!row.finishText) {
      const std::string& text = recorder.shown[0].text;
      EXPECT_EQ(text.rfind(std::string(row.first) + "\r", 0), 0u) << text;
      ASSERT_FALSE(r.Failures.empty());
      EXPECT_NE(text.find(row.format == OutputFormat::AnimatedGif ? r.Failures.back() : r.Failures.front()),
                std::string::npos)
          << text;
      const std::string second = text.substr(text.find('\r') + 1);
      EXPECT_NE(second.find(row.reason), std::string::npos) << text;
      if (row.folderGone) {
        EXPECT_EQ(second.rfind(folder + "/clip.gif: ", 0), 0u) << text;
        EXPECT_GT(second.size(), std::string(folder + "/clip.gif: ").size()) << text;  // and why
      }
    }
    EXPECT_EQ(recorder.opened, row.opensFolder ? std::vector<std::string>{dir} : std::vector<std::string>{});
  }
}

// The strip buttons are disabled while a run goes on, and the run works from the flags it
// started with: flags changed meanwhile do not change which frames are written.
TEST(GenerationRunEnd, FlagsChangedDuringTheRunDoNotChangeTheOutput) {
  for (OutputFormat format : {OutputFormat::Png, OutputFormat::AnimatedGif}) {
    SCOPED_TRACE(static_cast<int>(format));
    const std::string dir = testsupport::MakeTempDir("run_flags");
    FrameList frames = AllIncluded(6);
    frames[0].Included = false;
    frames[5].Included = false;  // frames 1 .. 4 go out
    FakeFrameSource source(25, 100, 16, 12);
    Recorder recorder;
    recorder.onEvent = [&](int events) {
      if (events == 3) {
        for (auto& e : frames) e.Included = !e.Included;  // as a press in the middle would
      }
    };
    GenerationState state;
    const GenerationResult r = Generate(source, frames, Settings(dir, format), recorder, state);
    EXPECT_EQ(r.PictureTotal, 4);
    if (format == OutputFormat::Png) {
      EXPECT_EQ(r.Written, (std::vector<std::string>{dir + "/clip0.png", dir + "/clip1.png", dir + "/clip2.png",
                                                     dir + "/clip3.png"}));
    } else {
      const testsupport::DecodedGif gif = testsupport::DecodeGifFile(dir + "/clip.gif");
      ASSERT_TRUE(gif.ok) << gif.error;
      EXPECT_EQ(gif.frames.size(), 4u);
    }
  }
}

}  // namespace
}  // namespace output
