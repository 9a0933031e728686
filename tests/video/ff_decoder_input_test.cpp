// Where the bytes come from: a pipe is read once and a waiting read can be stopped; a block of
// memory reads like the file it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clips.h"
#include "video/byte_reader.h"
#include "video/ff_decoder.h"
#include "video_fixtures.h"

namespace {

using video::TFFDecoder;

// Ends the whole test program when a step hangs (a read that nothing can stop would otherwise
// hold the test until CTest's timeout).
class Watchdog {
 public:
  explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : what_(std::move(what)), thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "hung: %s\n", what_.c_str());
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// A named pipe in a fresh folder, and a writer thread that opens it, writes `bytes`, and then
// either closes it or, with hold set, keeps it open without writing until Release().
class PipeWriter {
 public:
  PipeWriter(std::string bytes, bool hold) : bytes_(std::move(bytes)), hold_(hold) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away must not end the test program
    path_ = testsupport::MakeTempDir("video-pipe") + "/clip.ts";
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  }
  ~PipeWriter() {
    Release();
    if (thread_.joinable()) thread_.join();
  }
  // Starts the writer (it waits in open() until a reader comes).
  void Start() {
    thread_ = std::thread([this] {
      const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      std::size_t done = 0;
      while (done < bytes_.size()) {
        const ssize_t n = write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      written_ = true;
      if (hold_) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return release_; });
      }
      close(fd);
    });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  // Opens the pipe for writing without waiting, so that a reader stuck in its own open() of
  // the pipe gets going and the writer thread above, if waiting, does too.
  void Unblock() {
    const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) close(fd);
  }
  bool Written() const { return written_; }
  const std::string& path() const { return path_; }

 private:
  std::string bytes_;
  bool hold_;
  std::string path_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::atomic<bool> written_{false};
};

int DecodeToTheEnd(TFFDecoder& decoder) {
  int pictures = 0;
  while (decoder.DecodeNextFrame() && pictures <= 1000) ++pictures;
  return pictures;
}

// The clip through a pipe: opened once (a second open would wait for a writer that is gone),
// every picture comes out.
TEST(FFDecoderInput, PipeIsReadOnceToTheEnd) {
  PipeWriter pipe(videotest::ReadFile(videotest::Bars25Ts()), false);
  pipe.Start();
  Watchdog watchdog("reading a clip through a pipe");
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(pipe.path())) << decoder.LastError();
  decoder.SetOutputBits(32);
  EXPECT_EQ(DecodeToTheEnd(decoder), videotest::kBars25Frames);
  EXPECT_TRUE(decoder.EndOfStream());
}

// A read that waits for data that does not come ends when the stop check says so, at open
// (no writer yet) or while decoding (the writer stalls), with the stop named as the reason.
TEST(FFDecoderInput, StopEndsAReadThatWaits) {
  // 12 seconds: opening reads about 5 of them, so a writer stalling after the first half
  // leaves the decoder waiting in the middle of the pictures.
  const std::string whole = videotest::ReadFile(testsupport::MakeClip(
      "video-bars-12s.ts", {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25:duration=12", "-pix_fmt", "yuv420p",
                            "-c:v", "libx264", "-preset", "veryfast", "-g", "25"}));
  struct Case {
    const char* label;
    std::size_t bytesWritten;  // 0: no writer at all
  } cases[] = {{"no writer", 0}, {"writer stalls halfway", whole.size() / 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PipeWriter pipe(whole.substr(0, c.bytesWritten), true);
    if (c.bytesWritten > 0) pipe.Start();
    std::atomic<bool> stop{false};
    TFFDecoder decoder;
    decoder.SetStopCheck([&stop] { return stop.load(); });
    decoder.SetOutputBits(32);

    Watchdog watchdog(std::string("stopping a waiting read: ") + c.label);
    std::atomic<int> pictures{0};
    std::atomic<bool> openFailed{false};
    std::thread stopper([&] {
      // With a writer, wait until pictures come: the reader then runs into the stall.
      while (c.bytesWritten > 0 && pictures == 0 && !openFailed) std::this_thread::yield();
      // Give the reader time to start waiting; the stop must end that wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop = true;
    });
    const bool opened = decoder.OpenFile(pipe.path());
    openFailed = !opened;
    while (opened && decoder.DecodeNextFrame() && pictures <= 1000) ++pictures;
    stopper.join();
    EXPECT_EQ(decoder.LastError(), "reading the video was stopped");
    EXPECT_EQ(decoder.LastFailure(), TFFDecoder::Failure::Stopped);
    EXPECT_FALSE(decoder.EndOfStream());
    EXPECT_LT(pictures.load(), 12 * 25);
    if (c.bytesWritten > 0) {
      EXPECT_TRUE(opened);
      EXPECT_GT(pictures.load(), 0);
    }
    // Reading goes on once the check says go on (the rest never comes: the writer closes).
    stop = false;
    pipe.Release();
    DecodeToTheEnd(decoder);
    EXPECT_NE(decoder.LastError(), "reading the video was stopped");
  }
}

// The same clip from memory and from its file: the same pictures and times, and going back
// to the start works, also for a raw stream that has to be opened afresh for it.
TEST(FFDecoderInput, MemoryReadsLikeTheFile) {
  for (const std::string& clip : {videotest::Bars25(), videotest::RawH264(), videotest::Bars25Ts()}) {
    SCOPED_TRACE(clip);
    const std::string bytes = videotest::ReadFile(clip);
    TFFDecoder fromFile;
    TFFDecoder fromMemory;
    ASSERT_TRUE(fromFile.OpenFile(clip)) << fromFile.LastError();
    ASSERT_TRUE(fromMemory.OpenReader(
        std::make_unique<video::MemoryByteReader>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        "memory"))
        << fromMemory.LastError();
    fromFile.SetOutputBits(32);
    fromMemory.SetOutputBits(32);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      int pictures = 0;
      for (;;) {
        const bool fileHas = fromFile.DecodeNextFrame();
        ASSERT_EQ(fromMemory.DecodeNextFrame(), fileHas) << fromMemory.LastError();
        if (!fileHas) break;
        ++pictures;
        ASSERT_EQ(fromMemory.FrameTime(), fromFile.FrameTime());
        platform::Picture a, b;
        ASSERT_TRUE(fromFile.CopyFrameTo(a));
        ASSERT_TRUE(fromMemory.CopyFrameTo(b));
        ASSERT_TRUE(a == b) << pictures;
      }
      EXPECT_GT(pictures, 20);
      EXPECT_TRUE(fromMemory.EndOfStream());
      fromFile.Seek(0);
      EXPECT_TRUE(fromMemory.Seek(0)) << fromMemory.LastError();
    }
  }
}

// The bytes of a clip as a pipe gives them: forward only, no size, no going back.
class ForwardOnlyReader : public video::ByteReader {
 public:
  explicit ForwardOnlyReader(std::string bytes) : bytes_(std::move(bytes)) {}
  int Read(std::uint8_t* buffer, int size, const std::function<bool()>&) override {
    if (position_ >= bytes_.size()) return AVERROR_EOF;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
  }
  std::int64_t Seek(std::int64_t, int) override { return AVERROR(ESPIPE); }
  std::int64_t Size() override { return -1; }
  bool Seekable() const override { return false; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Every container FFmpeg streams is read through a pipe from its start: a seek before the first
// picture (which every reading of a stretch makes) stays at the start instead of reading on
// to an index the pipe cannot give, and the pictures are all there.
TEST(FFDecoderInput, ForwardOnlyInputIsReadFromItsStart) {
  const std::vector<std::string> source = {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=6"};
  // Each a good deal larger than the first read of the input (64 KB).
  const struct {
    const char* name;
    std::vector<std::string> codec;
  } containers[] = {
      {"video-pipe.mkv", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast"}},
      {"video-pipe.webm", {"-c:v", "libvpx", "-b:v", "400k"}},
      {"video-pipe.ts", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast"}},
      {"video-pipe-fragmented.mp4", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-movflags",
                                     "frag_keyframe+empty_moov"}},
      {"video-pipe-faststart.mp4", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-movflags",
                                    "+faststart"}},
      {"video-pipe.flv", {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast"}},
      {"video-pipe.avi", {"-c:v", "mpeg4", "-q:v", "2"}},
      {"video-pipe.nut", {"-c:v", "mpeg4", "-q:v", "2"}},
      {"video-pipe.mpg", {"-c:v", "mpeg2video", "-q:v", "2"}},
      {"video-pipe.y4m", {"-pix_fmt", "yuv420p"}},
  };
  constexpr int kPictures = 150;
  for (const auto& container : containers) {
    SCOPED_TRACE(container.name);
    std::vector<std::string> args = source;
    args.insert(args.end(), container.codec.begin(), container.codec.end());
    const std::string bytes = videotest::ReadFile(testsupport::MakeClip(container.name, args));
    ASSERT_GT(bytes.size(), 64u * 1024);
    for (const platform::Microseconds target : {platform::Microseconds{0}, platform::Microseconds{2'000'000}}) {
      SCOPED_TRACE(target);
      Watchdog watchdog(std::string("reading forward only: ") + container.name);
      TFFDecoder decoder;
      ASSERT_TRUE(decoder.OpenReader(std::make_unique<ForwardOnlyReader>(bytes), "pipe")) << decoder.LastError();
      decoder.SetOutputBits(32);
      decoder.SeekAtOrBefore(target);
      if (!decoder.DecodeNextFrame()) {
        ADD_FAILURE() << "no picture: " << decoder.LastError();
        continue;
      }
      EXPECT_LE(decoder.FrameTime(), target);
      const int pictures = 1 + DecodeToTheEnd(decoder);
      EXPECT_EQ(pictures, kPictures) << decoder.LastError();
      EXPECT_TRUE(decoder.EndOfStream());
    }
  }
}

TEST(FFDecoderInput, MemoryThatIsNoVideoIsRefused) {
  const std::string cases[] = {"", "plain text, not a video\n", std::string(5000, '\0')};
  for (const std::string& bytes : cases) {
    TFFDecoder decoder;
    EXPECT_FALSE(decoder.OpenReader(
        std::make_unique<video::MemoryByteReader>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        "memory"));
    EXPECT_FALSE(decoder.LastError().empty());
    EXPECT_EQ(decoder.VideoStreamCount(), -1);
  }
}

}  // namespace
