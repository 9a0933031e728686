// Decoding a 10 s 1080p H.264 clip: TFFDecoder (DecodeNextFrame + CopyFrameTo at 32 bits)
// against `ffmpeg -i clip -f null -` and `ffmpeg -i clip -pix_fmt bgra -f null -`, then the
// ratios. The clip is made once with the ffmpeg tool and kept in MOTTLECAST_BENCHDATA_DIR.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "video/ff_decoder.h"

// Passed to posix_spawnp so ffmpeg runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program without a shell, its output discarded; returns its exit status.
int RunQuietly(const std::vector<std::string>& argv) {
  // The child's stdout and stderr go to /dev/null; stdin is left as it is, and the callers pass
  // -nostdin to ffmpeg.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& one : argv) args.push_back(const_cast<char*>(one.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH for args[0]. A failed spawn and a child that does not exit normally
  // both give -1, so callers treat anything but 0 as failure.
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The static local is set up once per process, so the clip is checked or made at most once and
// every benchmark pass reuses its path.
const std::string& Clip() {
  static const std::string path = [] {
    const fs::path folder = MOTTLECAST_BENCHDATA_DIR;
    fs::create_directories(folder);
    const fs::path clip = folder / "bench-1080p-10s.mp4";
    if (!fs::exists(clip)) {
      // The clip is written under a name holding the process id and then renamed, so a
      // half-written file never takes the final name and an interrupted run makes it again.
      const fs::path temp = folder / ("tmp-" + std::to_string(getpid()) + ".mp4");
      std::fprintf(stderr, "making %s (once)...\n", clip.c_str());
      const int status = RunQuietly({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=1920x1080:rate=25:duration=10", "-pix_fmt", "yuv420p", "-c:v",
                                     "libx264", "-preset", "veryfast", "-threads", "3", temp.string()});
      if (status != 0) throw std::runtime_error("ffmpeg could not make the benchmark clip");
      fs::rename(temp, clip);
    }
    return clip.string();
  }();
  return path;
}

void BM_TFFDecoderDecodeAndCopy32(benchmark::State& state) {
  video::TFFDecoder decoder;
  platform::Picture picture;
  std::int64_t pictures = 0;
  // Each pass opens the file afresh and decodes all 250 pictures (10 s at 25 per second), copying
  // each into the same 32-bit picture.
  for (auto _ : state) {
    if (!decoder.OpenFile(Clip())) {
      state.SkipWithError(decoder.LastError().c_str());
      return;
    }
    decoder.SetOutputBits(32);
    while (decoder.DecodeNextFrame()) {
      decoder.CopyFrameTo(picture);
      ++pictures;
    }
    benchmark::DoNotOptimize(picture.bits());
  }
  // kIsRate divides the pictures counted over all passes by the elapsed time, giving pictures per
  // second.
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void RunFfmpeg(benchmark::State& state, const std::vector<std::string>& output) {
  // Each pass spawns a whole ffmpeg process, so its start-up and probing are part of the measured
  // time.
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-i", Clip()};
  argv.insert(argv.end(), output.begin(), output.end());
  for (auto _ : state) {
    if (RunQuietly(argv) != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
  }
}

void BM_FfmpegToolNull(benchmark::State& state) { RunFfmpeg(state, {"-f", "null", "-"}); }
void BM_FfmpegToolBgraNull(benchmark::State& state) { RunFfmpeg(state, {"-pix_fmt", "bgra", "-f", "null", "-"}); }

BENCHMARK(BM_TFFDecoderDecodeAndCopy32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FfmpegToolNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FfmpegToolBgraNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Prints as usual and remembers each benchmark's wall time per run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a saved run reads cleanly.
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
  // Prints the runs as usual, then stores wall seconds per iteration under each run's full name;
  // that name can carry options such as the minimum time, hence the prefix match in main.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred && run.iterations > 0) {
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Clip();  // made before any timing starts
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Returns the first stored time whose name starts with the prefix, or 0 when the benchmark was
  // filtered out or failed.
  const auto find = [&](const std::string& prefix) {
    for (const auto& [name, seconds] : reporter.seconds) {
      if (name.rfind(prefix, 0) == 0) return seconds;
    }
    return 0.0;
  };
  const double ours = find("BM_TFFDecoderDecodeAndCopy32");
  const double null = find("BM_FfmpegToolNull");
  const double bgra = find("BM_FfmpegToolBgraNull");
  // The ratios are printed only when all three benchmarks produced a time.
  if (ours > 0 && null > 0 && bgra > 0) {
    std::printf("\n1080p H.264, 10 s, 250 pictures (wall time per pass):\n");
    std::printf("  TFFDecoder decode + CopyFrameTo 32 bits : %8.1f ms\n", ours * 1e3);
    std::printf("  ffmpeg -f null -                        : %8.1f ms   ours / this = %.2fx\n", null * 1e3,
                ours / null);
    std::printf("  ffmpeg -pix_fmt bgra -f null -          : %8.1f ms   ours / this = %.2fx (target <= 1.20x)\n",
                bgra * 1e3, ours / bgra);
  }
  return 0;
}
