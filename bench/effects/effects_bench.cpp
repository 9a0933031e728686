// How long each effect takes where the program runs it: once per shown preview frame
// (a decoded 1080p frame fitted into the 478 x 321 display) and once per output picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "effects/effect_filters.h"
#include "platform/picture.h"

namespace {

// A busy frame, so no filter meets a flat, cache-friendly picture by accident.
platform::Picture MakeFrame(int width, int height, int depth) {
  platform::Picture frame(width, height, depth);
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = frame.row(y);
    for (int i = 0; i < width * depth / 8; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<std::uint8_t>((i + y + (seed >> 28)) & 0xFF);
    }
  }
  return frame;
}

void BM_DrawFrameWithEffect1080p(benchmark::State& state) {
  const std::string_view effect = effects::kEffectNames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(effect));
  const platform::Picture decoded = MakeFrame(1920, 1080, 32);
  platform::Picture display(478, 321, 32);
  platform::Picture frame;
  for (auto _ : state) {
    // The preview fetches the frame anew from the decoder before every draw.
    state.PauseTiming();
    frame = decoded;
    state.ResumeTiming();
    effects::DrawFrameWithEffect(display, frame, effect);
    benchmark::DoNotOptimize(display.bits());
  }
}
BENCHMARK(BM_DrawFrameWithEffect1080p)->DenseRange(0, 11)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ApplyEffectInPlace(benchmark::State& state) {
  const std::string_view effect = effects::kEffectNames[static_cast<std::size_t>(state.range(0))];
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  state.SetLabel(std::string(effect));
  const platform::Picture source = MakeFrame(width, height, 24);
  platform::Picture working;
  for (auto _ : state) {
    state.PauseTiming();
    working = source;
    state.ResumeTiming();
    effects::ApplyEffectInPlace(working, effect);
    benchmark::DoNotOptimize(working.bits());
  }
}
BENCHMARK(BM_ApplyEffectInPlace)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {480}, {270}})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {1920}, {1080}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
