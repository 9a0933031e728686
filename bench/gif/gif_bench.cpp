// LZW compression, ours against giflib's EGifPutLine on identical 8-bit frames, and
// ReducePicture throughput. Prints Google Benchmark's table and then a side-by-side
// summary with time ratios (ours / giflib; below 1.0 means ours is faster).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gif/lzw_encoder.h"
#include "palette/color_reduction.h"

// The process environment, passed to posix_spawnp so ffmpeg runs with the same variables as the
// benchmark.
extern char** environ;

namespace {

// Palette-index frames of one shared size, one byte per pixel, each frame's rows packed back to
// back with no padding.
struct Frames {
  int width = 0;
  int height = 0;
  std::vector<std::vector<std::uint8_t>> indices;  // one 8-bit frame each
};

// Raw BGR frames of an ffmpeg test source (moving test pattern), read through a file in
// the temporary folder; no shell involved.
std::vector<platform::Picture> SourceFrames(int width, int height, int count) {
  // The file name carries the process id and the width, so concurrent runs and the differently
  // sized requests from Reduce never share a file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("mc-bench-" + std::to_string(::getpid()) + "-" + std::to_string(width) + ".bgr"))
                               .string();
  const std::string size = "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=25";
  // ffmpeg renders `count` frames of its lavfi test pattern at 25 a second and writes them as raw
  // bgr24; the arguments go straight to the spawned process, so no quoting is needed.
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", size,
                                   "-frames:v", std::to_string(count), "-f", "rawvideo", "-pix_fmt", "bgr24", path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::vector<platform::Picture> pictures;
  // If spawning fails the vector comes back empty, and every caller turns an empty result into
  // SkipWithError.
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return pictures;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(path, std::ios::binary);
  // Each raw frame is width * height * 3 packed bytes, copied row by row through row(y). Reading
  // stops at `count` pictures or at the first short read, so a truncated last frame is dropped.
  std::vector<char> frame(static_cast<std::size_t>(width) * height * 3);
  while (static_cast<int>(pictures.size()) < count && in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
    platform::Picture p(width, height, 24);
    for (int y = 0; y < height; ++y)
      std::memcpy(p.row(y), frame.data() + static_cast<std::size_t>(y) * width * 3, static_cast<std::size_t>(width) * 3);
    pictures.push_back(std::move(p));
  }
  std::filesystem::remove(path);
  return pictures;
}

// Reduces each picture with the given mode and dither, then copies `width` bytes per row, one
// index per pixel, into the packed frame; width and height are those of the reduced pictures.
Frames FromPictures(const std::vector<platform::Picture>& pictures, palette::ReductionMode mode, palette::DitherKind dither) {
  Frames f;
  for (const auto& p : pictures) {
    const platform::Picture reduced = palette::ReducePicture(p, mode, dither);
    f.width = reduced.width();
    f.height = reduced.height();
    std::vector<std::uint8_t> idx(static_cast<std::size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y) std::memcpy(idx.data() + static_cast<std::size_t>(y) * f.width, reduced.row(y), f.width);
    f.indices.push_back(std::move(idx));
  }
  return f;
}

// The function-local static runs ffmpeg and the reduction once; because the BENCHMARK_CAPTURE
// registrations below call this during static initialisation, that work happens before main, and
// Ours and Giflib get the same frames.
const Frames& ClipFrames() {
  static const Frames frames = FromPictures(SourceFrames(480, 270, 100), palette::ReductionMode::ReduceOptimized,
                                            palette::DitherKind::DitherFloydSteinberg);
  return frames;
}

// Uniform random indices from the fixed seed 1: the same data on every run, and data LZW can
// hardly compress, the opposite of the clip frames.
const Frames& RandomFrames() {
  static const Frames frames = [] {
    Frames f;
    f.width = 480;
    f.height = 270;
    std::mt19937 rng(1);
    for (int i = 0; i < 20; ++i) {
      std::vector<std::uint8_t> idx(static_cast<std::size_t>(f.width) * f.height);
      for (auto& p : idx) p = static_cast<std::uint8_t>(rng());
      f.indices.push_back(std::move(idx));
    }
    return f;
  }();
  return frames;
}

// Counts bytes and keeps the last ones, as a file would take them.
class CountingSink : public gif::ByteSink {
 public:
  // `last` keeps the final byte written so that DoNotOptimize has a value that depends on the
  // compressor's output.
  void Write(const std::uint8_t* data, std::size_t count) override {
    bytes += count;
    last = data[count - 1];
  }
  std::size_t bytes = 0;
  std::uint8_t last = 0;
};

// Each iteration compresses every frame into one fresh sink; `bytes` reports the last iteration's
// total. The MP/s counter is pixels per iteration turned into a rate: 100 frames of 480 x 270 are
// 12.96 megapixels each iteration.
void Ours(benchmark::State& state, const Frames& frames) {
  if (frames.indices.empty()) {
    state.SkipWithError("no frames (is ffmpeg installed?)");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    gif::TLZWEncoder encoder;
    for (const auto& f : frames.indices) encoder.Compress(sink, f.data(), frames.width, frames.height, 256, 8);
    bytes = sink.bytes;
    benchmark::DoNotOptimize(sink.last);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(frames.indices.size()) * frames.width * frames.height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// giflib's output callback: UserData is the sink passed to EGifOpen, and returning `length` tells
// giflib every byte was written.
int CountingOutput(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<CountingSink*>(gif->UserData);
  sink->Write(data, static_cast<std::size_t>(length));
  return length;
}

// Each iteration writes a complete GIF into a fresh sink: one screen descriptor, then for each
// frame an image descriptor carrying the same 256-entry map, then its lines. The map is made once
// outside the timed loop and freed after it.
void Giflib(benchmark::State& state, const Frames& frames) {
  if (frames.indices.empty()) {
    state.SkipWithError("no frames (is ffmpeg installed?)");
    return;
  }
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(frames.width));
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, CountingOutput, &error);
    EGifPutScreenDesc(gif, frames.width, frames.height, 8, 0, nullptr);
    for (const auto& f : frames.indices) {
      EGifPutImageDesc(gif, 0, 0, frames.width, frames.height, false, map);
      for (int y = 0; y < frames.height; ++y) {
        // EGifPutLine may mask the line in place, so it gets a copy as a caller's row buffer.
        std::memcpy(row.data(), f.data() + static_cast<std::size_t>(y) * frames.width, row.size());
        EGifPutLine(gif, row.data(), frames.width);
      }
    }
    EGifCloseFile(gif, &error);
    bytes = sink.bytes;
    benchmark::DoNotOptimize(sink.last);
  }
  GifFreeMapObject(map);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(frames.indices.size()) * frames.width * frames.height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The cache is keyed by width alone, so each size is rendered by ffmpeg once; the untimed
// rendering happens before the loop. Iterations cycle through the three pictures, so consecutive
// reductions see different frames.
void Reduce(benchmark::State& state, int width, int height, palette::ReductionMode mode) {
  static std::map<int, std::vector<platform::Picture>> cache;
  auto& pictures = cache[width];
  if (pictures.empty()) pictures = SourceFrames(width, height, 3);
  if (pictures.empty()) {
    state.SkipWithError("no frames (is ffmpeg installed?)");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    platform::Picture out = palette::ReducePicture(pictures[i++ % pictures.size()], mode, palette::DitherKind::DitherFloydSteinberg);
    benchmark::DoNotOptimize(out.bits());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(Ours, clip_100x480x270, ClipFrames())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Giflib, clip_100x480x270, ClipFrames())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, random_20x480x270, RandomFrames())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Giflib, random_20x480x270, RandomFrames())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, optimized_fs_1920x1080, 1920, 1080, palette::ReductionMode::ReduceOptimized)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, halftone256_fs_1920x1080, 1920, 1080, palette::ReductionMode::ReduceHalftone256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, optimized_fs_480x270, 480, 270, palette::ReductionMode::ReduceOptimized)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reduce, halftone256_fs_480x270, 480, 270, palette::ReductionMode::ReduceHalftone256)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's times and counters for the summary: the median when run with
// repetitions, else the single run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Times are adjusted to the benchmark's unit, milliseconds here; `mps` and `bytes` stay 0 when a
  // benchmark has no such counter.
  struct Result {
    double realMs = 0, cpuMs = 0, mps = 0, bytes = 0;
    bool fromMedian = false;
  };
  std::map<std::string, Result> results;

  // Prints as ConsoleReporter does, then stores each result under a name without its aggregate
  // suffix: "Ours/clip_100x480x270/repeats:5_median" loses "_median" and then "/repeats:5", so a
  // median and a single run land under the same key. Errored runs and aggregates other than the
  // median are skipped, and once a median is stored no single run replaces it.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = run.benchmark_name();
      for (const std::string suffix : {"_median"}) {
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          name.resize(name.size() - suffix.size());
      }
      if (const auto at = name.find("/repeats:"); at != std::string::npos) name.resize(at);
      Result& r = results[name];
      if (r.fromMedian && !median) continue;
      r.fromMedian = median;
      r.realMs = run.GetAdjustedRealTime();
      r.cpuMs = run.GetAdjustedCPUTime();
      if (const auto mp = run.counters.find("MP/s"); mp != run.counters.end()) r.mps = mp->second.value;
      if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end()) r.bytes = bytes->second.value;
    }
  }
};

}  // namespace

// Initialize takes the library's own flags out of argv; the reporter prints the usual table while
// collecting the results that the summary tables below are built from.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nLZW compression, ours vs giflib EGifPutLine (same 8-bit frames; ratio = ours / giflib)\n");
  std::printf("%-20s %9s %9s %7s %9s %9s %7s %12s %12s\n", "data", "ours ms", "giflib ms", "ratio", "ours cpu",
              "giflib cpu", "ratio", "ours bytes", "giflib bytes");
  // A row appears only when both sides have a result; a filtered-out benchmark or one skipped with
  // an error leaves its row out.
  for (const char* data : {"clip_100x480x270", "random_20x480x270"}) {
    const auto ours = reporter.results.find(std::string("Ours/") + data);
    const auto theirs = reporter.results.find(std::string("Giflib/") + data);
    if (ours == reporter.results.end() || theirs == reporter.results.end()) continue;
    const auto& o = ours->second;
    const auto& t = theirs->second;
    std::printf("%-20s %9.2f %9.2f %7.3f %9.2f %9.2f %7.3f %12.0f %12.0f\n", data, o.realMs, t.realMs,
                o.realMs / t.realMs, o.cpuMs, t.cpuMs, o.cpuMs / t.cpuMs, o.bytes, t.bytes);
  }
  std::printf("(giflib's bytes include its screen descriptor, image descriptors and 768-byte colour tables.)\n");
  std::printf("\nReducePicture with Floyd-Steinberg\n%-30s %10s %10s\n", "case", "ms", "MP/s");
  // The map is sorted by name, so Reduce rows print in name order; the offset 7 skips the
  // "Reduce/" prefix matched just before it.
  for (const auto& [name, r] : reporter.results)
    if (name.rfind("Reduce/", 0) == 0) std::printf("%-30s %10.2f %10.1f\n", name.c_str() + 7, r.realMs, r.mps);
  benchmark::Shutdown();
  return 0;
}
