// What each transform between the decoder and the shown picture costs on 1080p, next to
// decoding the same pictures: turning (display matrix, 90 degrees, on the 32-bit picture),
// square pixels (1440 x 1080 HDV at 4:3 to 1920 x 1080), deinterlacing (1080i, bwdif) and HDR
// tone mapping (10-bit HEVC, PQ and HLG). The decode runs are FFmpeg's decoder alone on the clip;
// the transform runs feed pictures decoded beforehand to the program's PictureTransform (and
// TurnPicture), so neither includes the other.
// Clips are made once with the ffmpeg tool and kept in MOTTLECAST_BENCHDATA_DIR. Prints only.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "video/ff_decoder.h"
#include "video/picture_transform.h"
#include "video/presentation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 20;  // decoded once per clip and fed to the transform again and again

// Spawns through PATH with stdout and stderr discarded; returns -1 when spawning fails or the
// child does not exit normally.
int RunQuietly(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& one : argv) args.push_back(const_cast<char*>(one.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One benchmarked transform: the name used in benchmark names and the table, the clip's file name
// in the data folder, and the ffmpeg arguments that come before the output path.
struct Kind {
  const char* name;
  const char* file;
  std::vector<std::string> make;  // ffmpeg arguments; "{plain}" stands for the plain clip
};

// "plain" must stay first: ClipOf resolves "{plain}" as Kinds()[0], and main registers no
// transform benchmark for it. The turned clip copies the plain stream and only adds rotate
// metadata.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"plain", "transform-plain-1080p.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-pix_fmt", "yuv420p", "-c:v", "libx264",
        "-preset", "veryfast"}},
      {"turned", "transform-turned-1080p.mp4", {"-i", "{plain}", "-c", "copy", "-metadata:s:v:0", "rotate=90"}},
      {"square-pixels", "transform-hdv-1440x1080.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=1440x1080:rate=25:duration=2", "-vf", "setsar=4/3", "-pix_fmt", "yuv420p",
        "-c:v", "libx264", "-preset", "veryfast"}},
      {"deinterlace", "transform-1080i.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=50:duration=2", "-vf", "interlace=scan=tff,setfield=tff",
        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-flags", "+ildct+ilme"}},
      {"hdr-pq", "transform-pq-1080p.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-vf",
        "format=rgb24,format=gbrp,zscale=pin=bt709:tin=bt709:min=gbr:rin=pc:p=bt2020:t=linear:npl=203,"
        "format=gbrpf32le,zscale=t=smpte2084:npl=203:m=bt2020nc:r=tv,format=yuv420p10le",
        "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
        "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}},
      {"hdr-hlg", "transform-hlg-1080p.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=2", "-vf",
        "format=rgb24,format=gbrp,zscale=pin=bt709:tin=bt709:min=gbr:rin=pc:p=bt2020:t=linear:npl=203,"
        "format=gbrpf32le,zscale=t=arib-std-b67:npl=203:m=bt2020nc:r=tv,format=yuv420p10le",
        "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
        "-color_trc", "arib-std-b67", "-colorspace", "bt2020nc"}},
  };
  return kinds;
}

// Reuses an existing clip; otherwise it runs ffmpeg, first making the plain clip recursively when
// the arguments refer to it.
std::string ClipOf(const Kind& kind) {
  const fs::path folder = MOTTLECAST_BENCHDATA_DIR;
  fs::create_directories(folder);
  const fs::path clip = folder / kind.file;
  if (fs::exists(clip)) return clip.string();
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y"};
  for (const std::string& one : kind.make) argv.push_back(one == "{plain}" ? ClipOf(Kinds()[0]) : one);
  // The temporary name holds the process id and the file name, and the rename publishes the clip
  // only once ffmpeg has succeeded.
  const fs::path temp = folder / ("tmp-" + std::to_string(getpid()) + "-" + kind.file);
  argv.push_back(temp.string());
  std::fprintf(stderr, "making %s (once)...\n", clip.c_str());
  if (RunQuietly(argv) != 0) throw std::runtime_error(std::string("ffmpeg could not make ") + kind.file);
  fs::rename(temp, clip);
  return clip.string();
}

// The first video stream of a clip, opened for decoding as the program's decoder opens it.
struct Source {
  AVFormatContext* container = nullptr;
  AVCodecContext* codec = nullptr;
  // Source owns all three pointers and frees them in its destructor.
  AVPacket* packet = av_packet_alloc();
  int stream = -1;

  explicit Source(const std::string& path) {
    if (avformat_open_input(&container, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(container, nullptr) < 0)
      throw std::runtime_error("cannot open " + path);
    stream = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* video = container->streams[stream];
    codec = avcodec_alloc_context3(avcodec_find_decoder(video->codecpar->codec_id));
    avcodec_parameters_to_context(codec, video->codecpar);
    // Uses the same thread count as the transform (printed in the table heading), so the decode
    // and transform figures are comparable.
    codec->thread_count = video::DefaultDecoderThreads();
    codec->pkt_timebase = video->time_base;
    // Passing no codec here opens the one the context was allocated for.
    if (avcodec_open2(codec, nullptr, nullptr) < 0) throw std::runtime_error("cannot decode " + path);
  }
  ~Source() {
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&container);
  }
  // The next picture, false at the end.
  bool Next(AVFrame* picture) {
    // Receive first. When the decoder wants more input, read a packet; at the end of the file send
    // a null packet to drain, until receive reports AVERROR_EOF. Other streams' packets are just
    // released.
    for (;;) {
      const int status = avcodec_receive_frame(codec, picture);
      if (status >= 0) return true;
      if (status == AVERROR_EOF) return false;
      if (av_read_frame(container, packet) < 0) {
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }
};

// Each pass opens the clip anew, so the time includes opening and probing as well as decoding
// every picture.
void BM_Decode(benchmark::State& state, const Kind* kind) {
  const std::string path = ClipOf(*kind);
  AVFrame* picture = av_frame_alloc();
  std::int64_t pictures = 0;
  for (auto _ : state) {
    Source source(path);
    while (source.Next(picture)) {
      ++pictures;
      av_frame_unref(picture);
    }
  }
  av_frame_free(&picture);
  // Pictures / 1000 as an inverted rate gives milliseconds per picture: 50 pictures in 0.5 s is a
  // rate of 0.05 / 0.5 = 0.1, inverted to 10 ms.
  state.counters["ms/picture"] = benchmark::Counter(static_cast<double>(pictures) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Transform(benchmark::State& state, const Kind* kind) {
  const std::string path = ClipOf(*kind);
  Source source(path);
  const AVStream* stream = source.container->streams[source.stream];
  std::vector<AVFrame*> decoded;
  // Up to kPictures are decoded before timing; a shorter clip gives fewer.
  for (int i = 0; i < kPictures; ++i) {
    AVFrame* picture = av_frame_alloc();
    if (!source.Next(picture)) {
      av_frame_free(&picture);
      break;
    }
    decoded.push_back(picture);
  }
  const video::Presentation presentation = video::PresentationOf(*source.container, *stream);
  video::PictureTransform transform;
  transform.SetThreads(video::DefaultDecoderThreads());
  // Start takes the stream's presentation and time base, and it runs before any picture is put.
  transform.Start(presentation, stream->time_base);
  // The turn moves the pixels of the converted 32-bit picture (converting is no part of it).
  const bool turns = !(presentation.orientation == video::Orientation{});
  // Sized like the decoded pictures; only its pixels are moved by the turn, so its content does
  // not matter.
  platform::Picture converted(decoded.empty() ? 0 : decoded[0]->width, decoded.empty() ? 0 : decoded[0]->height, 32);
  platform::Picture turned;
  AVFrame* in = av_frame_alloc();
  AVFrame* out = av_frame_alloc();
  AVFrame* shown = av_frame_alloc();
  std::int64_t pictures = 0;
  std::int64_t pts = 0;
  bool transformed = false;
  // Every picture as the decoder treats a picture that is copied out: the sequence part as it is
  // decoded, then its shown form.
  const auto present = [&](AVFrame* picture) {
    // The shown form is made and then released at once; only its cost is measured.
    if (transform.Present(picture, shown)) transformed = true;
    av_frame_unref(shown);
    if (turns) {
      video::TurnPicture(converted, presentation.orientation, turned);
      transformed = true;
    }
    ++pictures;
  };
  for (auto _ : state) {
    // The graphs keep running across passes, as they do while a clip plays on.
    for (AVFrame* picture : decoded) {
      av_frame_ref(in, picture);
      // Timestamps keep rising across passes, so the running graphs never see a repeated or
      // backward pts.
      in->pts = pts++;
      // When Put does not take the picture, it is presented as decoded; otherwise every output the
      // transform has ready is taken until Take returns non-zero.
      if (!transform.Put(in)) {
        present(in);
        av_frame_unref(in);
        continue;
      }
      transformed = true;
      while (transform.Take(out) == 0) {
        present(out);
        av_frame_unref(out);
      }
    }
  }
  // Checked after timing: the run is marked failed when neither Put, Present nor the turn did
  // anything, with the transform's own failure text when it has one.
  if (!transformed) {
    state.SkipWithError(transform.FailureText().empty() ? "no transform for this clip" : transform.FailureText().c_str());
  }
  av_frame_free(&in);
  av_frame_free(&out);
  av_frame_free(&shown);
  for (AVFrame* picture : decoded) av_frame_free(&picture);
  state.counters["ms/picture"] = benchmark::Counter(static_cast<double>(pictures) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  // Colour output only on a terminal, so saved output stays plain.
  TableReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto found = run.counters.find("ms/picture");
      // Named without the run options ("BM_Decode/plain/min_time:2.000/real_time" is "BM_Decode/plain").
      std::string name = run.benchmark_name();
      const std::size_t options = name.find("/min_time");
      if (options != std::string::npos) name.erase(options);
      // Failed runs and runs without the counter store nothing, so their table cells show "-".
      if (!run.error_occurred && found != run.counters.end()) milliseconds[name] = found->second;
    }
  }
  std::map<std::string, double> milliseconds;
};

}  // namespace

int main(int argc, char** argv) {
  // Silences libav logging so messages do not mix with the benchmark output.
  av_log_set_level(AV_LOG_QUIET);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Benchmarks are registered at run time, one per kind. &kind points into the static vector,
  // which lives for the whole process.
  for (const Kind& kind : Kinds()) {
    ClipOf(kind);  // made before any timing starts
    benchmark::RegisterBenchmark((std::string("BM_Decode/") + kind.name).c_str(), BM_Decode, &kind)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    // The plain clip only serves as a decode baseline.
    if (std::string(kind.name) != "plain") {
      benchmark::RegisterBenchmark((std::string("BM_Transform/") + kind.name).c_str(), BM_Transform, &kind)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
    }
  }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nWall time per 1080p picture (%d decoder and filter threads):\n", video::DefaultDecoderThreads());
  std::printf("  %-14s %14s %16s %12s\n", "transform", "decode (ms)", "transform (ms)", "transform / decode");
  for (const Kind& kind : Kinds()) {
    const auto decode = reporter.milliseconds.find(std::string("BM_Decode/") + kind.name);
    const auto transform = reporter.milliseconds.find(std::string("BM_Transform/") + kind.name);
    // A kind whose decode run is missing (filtered out or failed) gets no row.
    if (decode == reporter.milliseconds.end()) continue;
    if (transform == reporter.milliseconds.end()) {
      std::printf("  %-14s %14.2f %16s %12s\n", kind.name, decode->second, "-", "-");
    } else {
      std::printf("  %-14s %14.2f %16.2f %11.2fx\n", kind.name, decode->second, transform->second,
                  transform->second / decode->second);
    }
  }
  return 0;
}
