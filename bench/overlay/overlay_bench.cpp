// What text costs per output picture: a caption or a subtitle drawn into a 1080p frame, as
// generation draws it into every picture that shows it, and the start-up of an overlay
// (libass and fontconfig) that each conversion pays once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "overlay/caption.h"
#include "overlay/subtitle_overlay.h"
#include "platform/picture.h"

namespace {

platform::Picture MakeFrame(int width, int height) {
  platform::Picture frame(width, height, 24);
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.row(y);
    for (int i = 0; i < width * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>((i + y + (seed >> 28)) & 0xFF);
    }
  }
  return frame;
}

overlay::Caption BottomCaption() {
  overlay::Caption caption;
  caption.Text = "When the light fades, the city wakes \xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  caption.Size = 64;
  caption.Outline = 3;
  caption.From = 0;
  caption.To = 3'600'000'000;
  return caption;
}

// A caption drawn into every frame; state.range(0) lines of text.
void BM_Caption1080p(benchmark::State& state) {
  overlay::Caption caption = BottomCaption();
  for (int i = 1; i < state.range(0); ++i) caption.Text += "\nand one more line of the caption";
  overlay::CaptionOverlay captions({caption});
  const platform::Picture source = MakeFrame(1920, 1080);
  platform::Picture frame = source;
  captions.Draw(frame, 0);  // the first draw lays out the text; generation pays that once
  for (auto _ : state) {
    state.PauseTiming();
    frame = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(captions.Draw(frame, 0));
  }
}
BENCHMARK(BM_Caption1080p)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A picture outside the caption's times: what every other picture pays.
void BM_CaptionNotShown1080p(benchmark::State& state) {
  overlay::Caption caption = BottomCaption();
  caption.From = 1'000'000;
  caption.To = 2'000'000;
  overlay::CaptionOverlay captions({caption});
  platform::Picture frame = MakeFrame(1920, 1080);
  for (auto _ : state) benchmark::DoNotOptimize(captions.Draw(frame, 5'000'000));
}
BENCHMARK(BM_CaptionNotShown1080p)->Unit(benchmark::kMicrosecond);

// Subtitles from an .srt file, changing from one line to the next every other picture.
void BM_Subtitles1080p(benchmark::State& state) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "mottlecast-bench-subtitles.srt";
  std::ofstream(file) << "1\n00:00:00,000 --> 00:00:01,000\nThe first line of the subtitles\n\n"
                         "2\n00:00:01,000 --> 00:00:02,000\nAnd a second one,\nover two lines\n";
  overlay::SubtitleOverlay::Loaded loaded = overlay::SubtitleOverlay::FromFile(file.string());
  std::filesystem::remove(file);
  if (!loaded.Overlay) {
    state.SkipWithError(loaded.Message.c_str());
    return;
  }
  const platform::Picture source = MakeFrame(1920, 1080);
  platform::Picture frame = source;
  std::int64_t picture = 0;
  for (auto _ : state) {
    state.PauseTiming();
    frame = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(loaded.Overlay->Draw(frame, (picture++ % 2) * 1'500'000 + 500'000));
  }
}
BENCHMARK(BM_Subtitles1080p)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A new caption overlay and its first picture: the renderer, the font look-up and the layout.
void BM_CaptionFirstPicture1080p(benchmark::State& state) {
  const platform::Picture source = MakeFrame(1920, 1080);
  platform::Picture frame = source;
  for (auto _ : state) {
    state.PauseTiming();
    frame = source;
    state.ResumeTiming();
    overlay::CaptionOverlay captions({BottomCaption()});
    benchmark::DoNotOptimize(captions.Draw(frame, 0));
  }
}
BENCHMARK(BM_CaptionFirstPicture1080p)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
