// Opening files and reporting their facts: good clips, files that are not media, and files
// the program must refuse to follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
}

#include "clips.h"
#include "video/ff_decoder.h"
#include "video_fixtures.h"

namespace {

using video::TFFDecoder;
using video::TFileStreamInfo;
using video::TVideoStreamInfo;
namespace fs = std::filesystem;

void ExpectAllUnknown(const TVideoStreamInfo& info) {
  EXPECT_EQ(info.StartTime, -1);
  EXPECT_EQ(info.StartTimeMicroseconds, -1);
  EXPECT_EQ(info.Duration, -1);
  EXPECT_EQ(info.DurationMicroseconds, -1);
  EXPECT_EQ(info.BitRate, -1);
  EXPECT_EQ(info.Height, -1);
  EXPECT_EQ(info.Width, -1);
  EXPECT_EQ(info.DisplayAspect, -1.0f);
  EXPECT_EQ(info.PixelFormat, -1);
  EXPECT_EQ(info.FrameRateNum, -1);
  EXPECT_EQ(info.FrameRateDen, -1);
  EXPECT_EQ(info.Language, "");
  EXPECT_EQ(info.Codec, "");
}

TEST(FFDecoderLibraries, LoadCheckAcceptsTheLinkedLibraries) {
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.LibrariesLoaded());
  EXPECT_TRUE(decoder.LoadLibraries("/nonexistent/LibAV"));
  EXPECT_TRUE(decoder.LibrariesLoaded());
}

TEST(FFDecoderLibraries, AnotherMajorVersionIsALoadError) {
  EXPECT_EQ(video::LibraryVersionError("/lib/libavcodec.so.59", (59u << 16) | (37u << 8) | 100u, 59), "");
  EXPECT_EQ(video::LibraryVersionError("/lib/libavcodec.so.60", (60u << 16) | 3u, 59),
            "Load library /lib/libavcodec.so.60 error: major version 60 found, 59 expected");
}

TEST(FFDecoderOpen, NothingOpenReportsFileNotLoaded) {
  TFFDecoder decoder;
  EXPECT_EQ(decoder.VideoStreamCount(), -1);
  EXPECT_EQ(decoder.FrameTime(), platform::NoTimestamp);
  EXPECT_FALSE(decoder.EndOfStream());
  EXPECT_FALSE(decoder.PictureReady());

  TFileStreamInfo file;
  file.Duration = 123;
  file.Title = "left over";
  EXPECT_FALSE(decoder.GetFileInfo(file));
  EXPECT_EQ(decoder.LastError(), "file not loaded.");
  EXPECT_EQ(file.StartTime, -1);
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.Timestamp, -1);
  EXPECT_EQ(file.Title, "");

  TVideoStreamInfo stream;
  stream.Width = 5;
  EXPECT_FALSE(decoder.GetVideoStreamInfo(stream));
  EXPECT_EQ(decoder.LastError(), "file not loaded.");
  ExpectAllUnknown(stream);

  decoder.SetOutputBits(32);  // leaves LastError alone
  EXPECT_FALSE(decoder.Seek(0));
  EXPECT_EQ(decoder.LastError(), "file not loaded.");
  // Decoding chooses the video stream first, and there is none.
  EXPECT_FALSE(decoder.DecodeNextFrame());
  EXPECT_EQ(decoder.LastError(), "no video stream.");
}

TEST(FFDecoderOpen, ClipFactsAt25FramesPerSecond) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25())) << decoder.LastError();
  EXPECT_TRUE(decoder.LibrariesLoaded());  // opening loads them on first need
  EXPECT_EQ(decoder.VideoStreamCount(), 1);

  TFileStreamInfo file;
  ASSERT_TRUE(decoder.GetFileInfo(file));
  EXPECT_EQ(file.StartTime, 0);
  EXPECT_EQ(file.Duration, 2'000'000);
  EXPECT_GT(file.BitRate, 0);
  EXPECT_EQ(file.Year, -1);
  EXPECT_EQ(file.Track, -1);
  EXPECT_EQ(file.Title, "");

  TVideoStreamInfo info;
  ASSERT_TRUE(decoder.GetVideoStreamInfo(info)) << decoder.LastError();
  EXPECT_EQ(info.Width, 160);
  EXPECT_EQ(info.Height, 120);
  EXPECT_EQ(info.FrameRateNum, 25);
  EXPECT_EQ(info.FrameRateDen, 1);
  EXPECT_EQ(info.StartTime, 0);
  EXPECT_EQ(info.StartTimeMicroseconds, 0);
  EXPECT_EQ(info.DurationMicroseconds, 2'000'000);
  EXPECT_EQ(info.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_FLOAT_EQ(info.DisplayAspect, 160.0f / 120.0f);
  EXPECT_NE(info.Codec.find("h264"), std::string::npos) << info.Codec;
  EXPECT_GT(info.BitRate, 0);
}

TEST(FFDecoderOpen, ClipFactsAtNtscRateWithAnAudioStream) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::Ntsc())) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 1);
  TVideoStreamInfo info;
  ASSERT_TRUE(decoder.GetVideoStreamInfo(info));
  EXPECT_EQ(info.FrameRateNum, 30000);
  EXPECT_EQ(info.FrameRateDen, 1001);
  EXPECT_EQ(info.StartTimeMicroseconds, 0);

  TFileStreamInfo file;
  ASSERT_TRUE(decoder.GetFileInfo(file));
  EXPECT_EQ(file.Title, "Mottlecast test");
  EXPECT_EQ(file.Author, "Tester");
  EXPECT_EQ(file.Album, "Album");
  EXPECT_EQ(file.Comment, "Comment");
  EXPECT_EQ(file.Genre, "Genre");
  EXPECT_EQ(file.Copyright, "Nobody");
  EXPECT_EQ(file.Year, 2024);
  EXPECT_EQ(file.Track, 3);
  EXPECT_EQ(file.Timestamp, 1714979289LL * 1'000'000);  // 2024-05-06T07:08:09Z
  EXPECT_EQ(file.Reserved, -1);

  // The module can describe a stream by index; the audio stream is not a video stream.
  ASSERT_TRUE(decoder.GetVideoStreamInfo(info, 0));
  EXPECT_EQ(info.Width, 160);
  EXPECT_FALSE(decoder.GetVideoStreamInfo(info, 1));
  EXPECT_EQ(decoder.LastError(), "stream #1 is not video stream.");
  ExpectAllUnknown(info);
  EXPECT_FALSE(decoder.GetVideoStreamInfo(info, 2));
  EXPECT_EQ(decoder.LastError(), "stream index #2 is invalid.");
  ExpectAllUnknown(info);
}

// The frame rate is the stream's average rate when FFmpeg knows it, else the base rate of its
// time stamps: a one-picture transport stream has no average rate (0/0) but a base rate of
// 25; a one-picture FLV file has a base rate of 1000 (its millisecond stamps) but an average rate of 25.
TEST(FFDecoderOpen, FrameRateIsTheAverageElseTheBaseRate) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"video-one-picture.ts",
       {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=25", "-frames:v", "1", "-c:v", "libx264", "-preset", "veryfast"}},
      {"video-one-picture.flv", {"-f", "lavfi", "-i", "testsrc2=size=32x32:rate=25", "-frames:v", "1", "-c:v", "flv1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(testsupport::MakeClip(c.name, c.args))) << decoder.LastError();
    TVideoStreamInfo info;
    ASSERT_TRUE(decoder.GetVideoStreamInfo(info)) << decoder.LastError();
    EXPECT_EQ(info.FrameRateNum, 25);
    EXPECT_EQ(info.FrameRateDen, 1);
    EXPECT_EQ(info.Width, 32);
  }
}

TEST(FFDecoderOpen, RawStreamHasNoStartTime) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::RawH264())) << decoder.LastError();
  TVideoStreamInfo info;
  ASSERT_TRUE(decoder.GetVideoStreamInfo(info));
  EXPECT_EQ(info.StartTime, AV_NOPTS_VALUE);  // as stored
  EXPECT_EQ(info.StartTimeMicroseconds, -1);
  EXPECT_EQ(info.Width, 160);
  EXPECT_EQ(info.FrameRateNum, 25);
}

TEST(FFDecoderOpen, AudioOnlyFileOpensWithoutVideo) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::AudioOnly())) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 0);
  TFileStreamInfo file;
  EXPECT_TRUE(decoder.GetFileInfo(file));
  EXPECT_EQ(file.Duration, 1'000'000);
  TVideoStreamInfo info;
  EXPECT_FALSE(decoder.GetVideoStreamInfo(info));
  EXPECT_EQ(decoder.LastError(), "no video stream.");
  ExpectAllUnknown(info);
  EXPECT_FALSE(decoder.DecodeNextFrame());
  EXPECT_EQ(decoder.LastError(), "no video stream.");
  EXPECT_FALSE(decoder.PictureReady());
}

// A song's cover picture is a stream of one picture flagged as attached, not video: the file
// has no video stream, and a clip with a cover has one.
TEST(FFDecoderOpen, CoverArtIsNotVideo) {
  const std::string song = testsupport::MakeClip(
      "video-cover.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi", "-i",
                          "testsrc2=size=64x48:rate=1:duration=1", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                          "-c:v", "mjpeg", "-disposition:v", "attached_pic"});
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(song)) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 0);
  TVideoStreamInfo info;
  EXPECT_FALSE(decoder.GetVideoStreamInfo(info));
  EXPECT_EQ(decoder.LastError(), "no video stream.");
  EXPECT_FALSE(decoder.DecodeNextFrame());

  const std::string covered = testsupport::MakeClip(
      "video-with-cover.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1:duration=1", "-f", "lavfi", "-i",
                               "testsrc2=size=160x120:rate=25:duration=1", "-map", "0", "-map", "1", "-c:v:0",
                               "mjpeg", "-disposition:v:0", "attached_pic", "-c:v:1", "libx264", "-pix_fmt:v:1",
                               "yuv420p"});
  ASSERT_TRUE(decoder.OpenFile(covered)) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 1);
  ASSERT_TRUE(decoder.GetVideoStreamInfo(info)) << decoder.LastError();
  EXPECT_EQ(info.Width, 160);
  EXPECT_EQ(info.FrameRateNum, 25);
  decoder.SetOutputBits(32);
  int pictures = 0;
  platform::Picture picture;
  while (decoder.DecodeNextFrame() && pictures < 100) {
    ASSERT_TRUE(decoder.CopyFrameTo(picture));
    EXPECT_EQ(picture.width(), 160);
    ++pictures;
  }
  EXPECT_EQ(pictures, 25);
}

// Text that FFmpeg's text-art readers would draw as pictures of characters is not a video,
// unless the caller names such a format on purpose.
TEST(FFDecoderOpen, TextIsNotAVideoUnlessItsFormatIsNamed) {
  std::string notes;
  for (int i = 1; i <= 50; ++i) notes += "The quick brown fox jumps over the lazy dog, line " + std::to_string(i) + "\n";
  // XBIN: "XBIN", 0x1A, 4 x 2 characters of 16 lines, no palette or font of its own, then
  // each character and its colours.
  std::string xbin = std::string("XBIN\x1A\x04\x00\x02\x00\x10\x00", 11);
  for (int i = 0; i < 8; ++i) xbin += std::string{static_cast<char>('A' + i), '\x1F'};
  const struct {
    const char* name;
    std::string bytes;
    const char* format;
    bool decodes;  // FFmpeg's XBIN reader fails on the read past its one picture
  } cases[] = {
      {"notes.txt", notes, "tty", true},
      {"art.ans", "\x1B[2J\x1B[1;31mRED\x1B[0m and \x1B[32mgreen\x1B[0m\r\n" + notes, "tty", true},
      {"art.xb", xbin, "xbin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = videotest::WriteFile(c.name, c.bytes);
    TFFDecoder decoder;
    EXPECT_FALSE(decoder.OpenFile(path));
    EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::NotAVideo);
    EXPECT_EQ(decoder.LastError(), path + ": not a video (text, which would be drawn as a picture of its characters)");
    EXPECT_EQ(decoder.VideoStreamCount(), -1);

    decoder.SetInputFormat(c.format);
    ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastError();
    EXPECT_EQ(decoder.VideoStreamCount(), 1);
    if (c.decodes) {
      EXPECT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
    }
    EXPECT_EQ(videotest::ReadFile(path), c.bytes);
  }
}

// A format named on purpose must be one FFmpeg has, and one that is never refused.
TEST(FFDecoderOpen, NamedFormatMustBeKnownAndAllowed) {
  TFFDecoder decoder;
  decoder.SetInputFormat("no-such-format");
  EXPECT_FALSE(decoder.OpenFile(videotest::Bars25()));
  EXPECT_EQ(decoder.LastError(), "no-such-format: not a format FFmpeg reads");
  decoder.SetInputFormat("hls");
  EXPECT_FALSE(decoder.OpenFile(videotest::Bars25()));
  EXPECT_NE(decoder.LastError().find("refers to other files or addresses and is not opened"), std::string::npos)
      << decoder.LastError();
  decoder.SetInputFormat("mov");
  EXPECT_TRUE(decoder.OpenFile(videotest::Bars25())) << decoder.LastError();
  decoder.SetInputFormat("");
  EXPECT_TRUE(decoder.OpenFile(videotest::Bars25())) << decoder.LastError();
}

TEST(FFDecoderOpen, NonAsciiFileNameOpens) {
  const fs::path folder = testsupport::MakeTempDir("video-unicode");
  const fs::path name = folder / "Überraschung 日本語 клип ✓.mp4";
  fs::copy_file(videotest::Bars25(), name);
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(name.string())) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 1);
  EXPECT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
}

// Names FFmpeg would read as an address ("clip:1" as protocol "clip") are local files here.
TEST(FFDecoderOpen, RelativeNameWithAColonOpens) {
  const fs::path folder = testsupport::MakeTempDir("video-colon");
  fs::copy_file(videotest::Bars25(), folder / "clip:1.mp4");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  TFFDecoder decoder;
  const bool opened = decoder.OpenFile("clip:1.mp4");
  const bool decoded = opened && decoder.DecodeNextFrame();
  fs::current_path(before);
  EXPECT_TRUE(opened) << decoder.LastError();
  EXPECT_TRUE(decoded) << decoder.LastError();
}

struct BadFileCase {
  const char* label;
  std::string name;
  std::string bytes;
  std::string expectedError;  // whole text, or empty to only require some text
};

void PrintTo(const BadFileCase& bad, std::ostream* out) { *out << bad.label; }

class FFDecoderBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(FFDecoderBadFile, IsRefusedAndLeavesNothingOpen) {
  const BadFileCase& bad = GetParam();
  const std::string path = videotest::WriteFile(bad.name, bad.bytes);
  TFFDecoder decoder;
  // A good file first: a failed open must close it, not keep it.
  ASSERT_TRUE(decoder.OpenFile(videotest::Bars25()));
  ASSERT_TRUE(decoder.DecodeNextFrame());
  EXPECT_FALSE(decoder.OpenFile(path));
  if (bad.expectedError.empty()) {
    EXPECT_FALSE(decoder.LastError().empty());
  } else {
    EXPECT_EQ(decoder.LastError(), bad.expectedError);
  }
  EXPECT_EQ(decoder.VideoStreamCount(), -1);
  EXPECT_FALSE(decoder.PictureReady());
  EXPECT_EQ(decoder.FrameTime(), platform::NoTimestamp);
  EXPECT_FALSE(decoder.DecodeNextFrame());
  EXPECT_EQ(decoder.LastError(), "no video stream.");
  EXPECT_EQ(videotest::ReadFile(path), bad.bytes) << "the user's file must stay as it was";
}

INSTANTIATE_TEST_SUITE_P(
    NotMedia, FFDecoderBadFile,
    ::testing::Values(BadFileCase{"Empty", "empty.mp4", "", "Invalid data found when processing input"},
                      BadFileCase{"Text", "notes.mp4", std::string(400, 'x') + "\nnot a video\n",
                                  "Invalid data found when processing input"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FFDecoderOpen, MissingFileIsReported) {
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile(testsupport::MakeTempDir("video-missing") + "/nothing-here.mp4"));
  EXPECT_EQ(decoder.LastError(), "No such file or directory");
  EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::Unreadable);
}

// A file that cannot be opened for reading says why, in the system's words.
TEST(FFDecoderOpen, UnreadableFileSaysWhy) {
  const fs::path folder = testsupport::MakeTempDir("video-unreadable");
  fs::create_symlink(folder / "b.mp4", folder / "a.mp4");
  fs::create_symlink(folder / "a.mp4", folder / "b.mp4");
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile((folder / "a.mp4").string()));
  EXPECT_EQ(decoder.LastError(), "Too many levels of symbolic links");
  EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::Unreadable);
  // A name still pictures are known by goes the same way.
  fs::create_symlink(folder / "d.png", folder / "c.png");
  fs::create_symlink(folder / "c.png", folder / "d.png");
  EXPECT_FALSE(decoder.OpenFile((folder / "c.png").string()));
  EXPECT_EQ(decoder.LastError(), "Too many levels of symbolic links");
  EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::Unreadable);
}

// Playlists and scripts that name other files: the named file must never be read. Each
// case names a real clip, so a demuxer that followed it would open successfully.
TEST(FFDecoderOpen, PlaylistsNamingOtherFilesAreRefused) {
  const std::string clip = videotest::Bars25();
  const struct {
    const char* name;
    std::string text;
    const char* format;
  } playlists[] = {
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + clip + "'\n", "concat"},
      {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + clip + "\n#EXT-X-ENDLIST\n", "hls"},
      {"list.txt", "ffconcat version 1.0\nfile 'file:" + clip + "'\n", "concat"},
      {"manifest.mpd",
       "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
       "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" mediaPresentationDuration=\"PT2S\">"
       "<Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\" bandwidth=\"1000\">"
       "<BaseURL>" + clip + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n",
       "dash"},
      {"session.sdp", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=clip\nc=IN IP4 127.0.0.1\nt=0 0\nm=video 5004 RTP/AVP 96\n"
                      "a=rtpmap:96 H264/90000\n", "sdp"},
  };
  for (const auto& playlist : playlists) {
    SCOPED_TRACE(playlist.name);
    const std::string path = videotest::WriteFile(playlist.name, playlist.text);
    TFFDecoder decoder;
    EXPECT_FALSE(decoder.OpenFile(path));
    EXPECT_EQ(decoder.LastError(), path + ": a \"" + playlist.format +
                                       "\" file refers to other files or addresses and is not opened");
    EXPECT_EQ(decoder.VideoStreamCount(), -1);
  }
}

TEST(FFDecoderOpen, AddressesAreNotOpened) {
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile("http://127.0.0.1:9/clip.mp4"));
  EXPECT_FALSE(decoder.LastError().empty());
  EXPECT_FALSE(decoder.OpenFile("subfile,,start,0,end,0,,:" + videotest::Bars25()));
  EXPECT_FALSE(decoder.LastError().empty());
  EXPECT_EQ(decoder.VideoStreamCount(), -1);
}

// A header that claims a huge picture is refused before anything is allocated for it.
// Some sizes the demuxer itself already refuses; the open fails either way.
TEST(FFDecoderOpen, AbsurdPictureSizeIsRefused) {
  enum Outcome { kOpens, kRefusedBySizeCheck, kRefusedByDemuxer };
  const struct {
    int width;
    int height;
    Outcome outcome;
  } cases[] = {{20000, 16, kRefusedBySizeCheck},
               {16, 16385, kRefusedBySizeCheck},
               {16384, 16385, kRefusedByDemuxer},
               {99999, 99999, kRefusedByDemuxer},
               {16384, 16, kOpens}};
  for (const auto& size : cases) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::string path = videotest::WriteFile(
        "huge.y4m", "YUV4MPEG2 W" + std::to_string(size.width) + " H" + std::to_string(size.height) +
                        " F25:1 Ip A1:1 C420jpeg\nFRAME\n");
    TFFDecoder decoder;
    const bool opened = decoder.OpenFile(path);
    EXPECT_EQ(opened, size.outcome == kOpens) << decoder.LastError();
    if (size.outcome == kRefusedBySizeCheck) {
      EXPECT_EQ(decoder.LastError(), path + ": video picture size " + std::to_string(size.width) + " x " +
                                         std::to_string(size.height) +
                                         " is too large (at most 16384 pixels on a side and 268435456 pixels)");
      EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::PictureTooLarge);
    } else {
      EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::None);
    }
    if (!opened) {
      EXPECT_EQ(decoder.VideoStreamCount(), -1);
    }
  }
}

// Damaged stream headers: the file opens (its facts can still be read), decoding says why it cannot.
TEST(FFDecoderOpen, DamagedStreamHeadersAreReportedAtDecode) {
  const std::string original = videotest::ReadFile(testsupport::MakeClip(
      "video-ffv1.avi", {"-f", "lavfi", "-i", "color=c=red:size=32x24:rate=25:duration=0.2", "-c:v", "ffv1"}));
  ASSERT_FALSE(original.empty());
  const auto unknownCodec = [](std::string bytes) {
    for (std::size_t at = bytes.find("FFV1"); at != std::string::npos; at = bytes.find("FFV1", at)) {
      bytes.replace(at, 4, "QQQQ");
    }
    return bytes;
  };
  const auto noPictureSize = [](std::string bytes) {
    // Width and height of the main header (avih) and of the stream format (strf).
    const std::size_t main = bytes.find("avih");
    const std::size_t format = bytes.find("strf");
    if (main == std::string::npos || format == std::string::npos) return std::string();
    bytes.replace(main + 8 + 32, 8, std::string(8, '\0'));
    bytes.replace(format + 12, 8, std::string(8, '\0'));
    return bytes;
  };
  const struct {
    const char* label;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"unknown codec", unknownCodec(original), "Unsupported codec (id=0) for input file stream #0"},
      {"no picture size", noPictureSize(original), "frame size of codec is invalid."},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.label);
    ASSERT_FALSE(damaged.bytes.empty());
    const std::string path = videotest::WriteFile("damaged.avi", damaged.bytes);
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastError();
    EXPECT_EQ(decoder.VideoStreamCount(), 1);
    EXPECT_FALSE(decoder.DecodeNextFrame());
    EXPECT_EQ(decoder.LastError(), damaged.error);
    EXPECT_FALSE(decoder.PictureReady());
    EXPECT_FALSE(decoder.EndOfStream());
  }
}

// A picture read by FFmpeg's "image2" demuxer (a name with a number pattern).
TEST(FFDecoderOpen, Image2PictureCannotBeSought) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::PatternNamedPicture())) << decoder.LastError();
  EXPECT_EQ(decoder.VideoStreamCount(), 1);
  EXPECT_FALSE(decoder.Seek(0));
  EXPECT_EQ(decoder.LastError(), "\"image2\" format cannot to be seeked.");
}

// A picture named like a numbered pattern is that one picture; the numbered files beside it
// are not read, and the pattern alone names no file.
TEST(FFDecoderOpen, NameLikeANumberPatternOpensThatFileOnly) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(videotest::PatternNamedPicture())) << decoder.LastError();
  ASSERT_TRUE(decoder.DecodeNextFrame()) << decoder.LastError();
  decoder.SetOutputBits(24);
  platform::Picture picture;
  ASSERT_TRUE(decoder.CopyFrameTo(picture)) << decoder.LastError();
  EXPECT_EQ(picture.width(), 20);
  EXPECT_EQ(picture.height(), 10);

  EXPECT_FALSE(decoder.OpenFile(videotest::NumberedPicturesPattern()));
  EXPECT_EQ(decoder.LastError(), "No such file or directory");
  EXPECT_EQ(decoder.VideoStreamCount(), -1);
}

}  // namespace
