// The size search on a real clip: for each stretch length and each built-in destination
// preset, the GIF trial encoder's search on a sample of the stretch, then the full encode of
// its choice (with the step down when the full file misses). Prints the choice, the trials,
// the predicted and the real bytes, the SSIM the trials predicted and the full file's own, and
// the times: collecting the sample, the search, and the full encode (decoding, resizing and
// encoding the stretch once, what a plain conversion at the chosen setting costs). Measures
// only; nothing passes or fails.
//
// Usage: fit_bench <clip> [--start SECONDS] [--trials N] [--runs N] [--run-length N] [--preset KEY]
//                  [--verbose] SECONDS...
//   --preset: only that built-in preset; --verbose: every trial with its time; --runs and
//   --run-length: the sample's shape (3 runs of 6 pictures unless told).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/hifi_encoder.h"
#include "gif/hifi_fit.h"
#include "output/clip_facts.h"
#include "output/decoder_frame_source.h"
#include "output/destination_presets.h"
#include "output/fit_search.h"
#include "output/frame_stepping.h"
#include "output/gif_trial_encoder.h"
#include "output/picture_metrics.h"
#include "output/picture_ops.h"
#include "output/real_time_delays.h"
#include "video/ff_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
// Returns the seconds elapsed since `start` on the steady clock, which never jumps with wall-clock
// changes, so every timing printed below is a plain difference.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Holds the open decoder together with the facts derived from its stream; ReadStretch needs both,
// the decoder for the pictures and the facts for the exact frame rate the stepping is planned
// from.
struct Clip {
  video::TFFDecoder decoder;
  output::ClipFacts facts;
};

// Reads the stretch [start, start + seconds] at `rate` as generation steps it; picture n (from
// 0) is handed to `take` when wanted(n), resized to width x height (24-bit).
void ReadStretch(Clip& clip, double start, double seconds, double rate, int width, int height,
                 const std::function<bool(std::int64_t)>& wanted,
                 const std::function<void(std::int64_t, platform::Picture)>& take) {
  // Stretch bounds in whole microseconds, truncated toward zero; for example start 2.5 and seconds
  // 4 give from 2,500,000 and to 6,500,000.
  const auto from = static_cast<platform::Microseconds>(start * 1e6);
  const auto to = static_cast<platform::Microseconds>((start + seconds) * 1e6);
  // The reader and the stepper follow this same plan from the clip's exact rate to `rate`, so the
  // pictures kept here are the ones generation would keep.
  const output::SteppingPlan plan = output::PlanStepping(from, to, clip.facts.exactFrameRate, rate);
  output::DecoderFrameSource source(clip.decoder);
  output::StretchReader reader(source, plan, output::StretchReader::Start::AtStretch);
  output::StretchStepper stepper(plan);
  std::int64_t index = 0;
  platform::Picture frame;
  // Each decoded frame goes through the stepper in order. Reading stops at the first frame past
  // the stretch, and frames the stepper does not keep or include are skipped without advancing
  // `index`, so `index` counts generated pictures only.
  while (reader.Next()) {
    const output::StretchStepper::Verdict verdict = stepper.Next(source.FrameTime());
    if (stepper.LastPastEnd()) break;
    if (verdict != output::StretchStepper::Verdict::Keep || !stepper.LastIncluded()) continue;
    // A picture already at the target size is only converted to 24-bit; any other goes through
    // smooth resizing. When a wanted copy fails nothing is handed on, but `index` still advances,
    // so numbering stays that of the stepping.
    if (wanted(index) && source.CopyFrameTo(frame))
      take(index, frame.width() == width && frame.height() == height
                      ? output::ToDepth24(frame)
                      : output::ResizePicture(frame, width, height, output::ResizeFilter::Smooth));
    ++index;
  }
}

// Result of one full encode: the file's bytes, the SSIM of the shown pictures against the resized
// inputs, and how many pictures the stretch gave.
struct Full {
  std::uint64_t bytes = 0;
  double ssim = 0;
  std::size_t pictures = 0;
};

// The whole stretch at the candidate's size and rate, encoded as the file would be.
Full EncodeFull(Clip& clip, double start, double seconds, const output::FitCandidate& c,
                const output::GifTrialEncoder& encoder) {
  // Every picture of the stretch stays in memory at once, because EncodeHighFidelity takes the
  // whole sequence.
  std::vector<platform::Picture> frames;
  ReadStretch(clip, start, seconds, c.imagesPerSecond, c.width, c.height, [](std::int64_t) { return true; },
              [&](std::int64_t, platform::Picture p) { frames.push_back(std::move(p)); });
  // One delay per picture, so that frames.size() pictures at the candidate's rate span `seconds`;
  // the delays are widened to uint32 for the encoder below.
  const std::vector<int> real = output::RealTimeDelays(static_cast<std::int64_t>(frames.size()), c.imagesPerSecond, seconds);
  gif::TGIFImage doc;
  std::vector<platform::Picture> shown;
  // The settings come from the same trial encoder's level, so the full file is encoded as a trial
  // at that level was; `shown` receives the encoder's shown pictures for the SSIM tally.
  gif::EncodeHighFidelity(frames, std::vector<std::uint32_t>(real.begin(), real.end()), encoder.Settings(c.level), doc,
                          std::uint16_t{0}, nullptr, &shown);
  output::FidelityTally tally;
  // Pairs inputs with shown pictures by index, so `shown` must hold one picture per input frame.
  for (std::size_t i = 0; i < frames.size(); ++i) tally.Add(frames[i], shown[i]);
  return Full{gif::EncodedSize(doc), tally.Ssim(), frames.size()};
}

// Passes trials on to the GIF's encoder, printing each with its time when asked.
class TimedTrials : public output::TrialEncoder {
 public:
  // Wraps another trial encoder: every call except Try is forwarded unchanged, and Try is timed
  // around the wrapped call.
  TimedTrials(output::TrialEncoder& encoder, bool verbose) : encoder_(encoder), verbose_(verbose) {}
  output::AnimatedFormat Format() const override { return encoder_.Format(); }
  int Levels() const override { return encoder_.Levels(); }
  std::string DescribeLevel(int level) const override { return encoder_.DescribeLevel(level); }
  void StartSample(const output::FitSample& sample) override { encoder_.StartSample(sample); }
  // The result is returned as the wrapped encoder gave it, so the search decides exactly as it
  // would without the wrapper; only the print depends on `verbose_`.
  output::TrialResult Try(const output::FitCandidate& c, const output::FitSample& sample) override {
    const Clock::time_point start = Clock::now();
    const output::TrialResult result = encoder_.Try(c, sample);
    if (verbose_)
      std::printf("    trial %d x %d, %s images/s, level %d: %llu bytes, SSIM %.4f, %.2f s\n", c.width, c.height,
                  output::RateText(c.imagesPerSecond).c_str(), c.level, static_cast<unsigned long long>(result.bytes),
                  result.ssim, SecondsSince(start));
    return result;
  }

 private:
  output::TrialEncoder& encoder_;
  bool verbose_;
};

// Prints the usage line to standard error and gives exit status 2, which main returns as is.
int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s <clip> [--start SECONDS] [--trials N] [--runs N] [--run-length N] [--preset KEY] [--verbose] "
               "SECONDS...\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  const std::string path = argv[1];
  double start = 0;
  // The default trial count is read from a default FitRequest, so without --trials the bench
  // searches with the same limit the search uses on its own.
  int trials = output::FitRequest{}.maxTrials, runs = 3, runLength = 6;
  std::string only;
  bool verbose = false;
  std::vector<double> lengths;
  // An option that takes a value is matched only when a value follows it. Any argument that parses
  // as a positive number becomes a stretch length, and anything else shows usage; for example a
  // trailing "--start" fails every option test, atof gives 0, and usage follows.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--start") start = std::atof(argv[++i]);
    else if (i + 1 < argc && arg == "--trials") trials = std::atoi(argv[++i]);
    else if (i + 1 < argc && arg == "--runs") runs = std::atoi(argv[++i]);
    else if (i + 1 < argc && arg == "--run-length") runLength = std::atoi(argv[++i]);
    else if (i + 1 < argc && arg == "--preset") only = argv[++i];
    else if (arg == "--verbose") verbose = true;
    else if (std::atof(arg.c_str()) > 0) lengths.push_back(std::atof(arg.c_str()));
    else return Usage(argv[0]);
  }
  if (lengths.empty()) return Usage(argv[0]);
  try {
    Clip clip;
    // Opening failures throw, and the catch at the end prints the message and returns 1, as do
    // failures in the steps that follow.
    if (!clip.decoder.OpenFile(path)) throw std::runtime_error(path + ": " + clip.decoder.LastError());
    video::TFileStreamInfo file;
    video::TVideoStreamInfo stream;
    clip.decoder.GetFileInfo(file);
    clip.decoder.GetVideoStreamInfo(stream);
    // Gives no value when the stream's duration, size or rate cannot be used, and that case throws
    // below.
    const std::optional<output::ClipFacts> facts =
        output::DeriveClipFacts(file.Duration, stream.Width, stream.Height, stream.FrameRateNum, stream.FrameRateDen);
    if (!facts) throw std::runtime_error(path + ": not a video Mottlecast can read");
    clip.facts = *facts;
    std::printf("%s: %d x %d, %.3f pictures a second, %.1f s; at most %d trials\n", path.c_str(), facts->width,
                facts->height, facts->exactFrameRate, facts->duration / 1e6, trials);

    for (double seconds : lengths) {
      // Times here are in microseconds, and the extra 1e5 (0.1 s) lets a stretch end slightly past
      // the reported duration: with a duration of 10,000,000, a start of 0 and 10.05 seconds,
      // 10,050,000 ≤ 10,100,000, so the stretch runs.
      if ((start + seconds) * 1e6 > static_cast<double>(facts->duration) + 1e5) {
        std::printf("\n%.0f s from %.1f s: longer than the clip, skipped\n", seconds, start);
        continue;
      }
      // Each preset gets its own plan, sample, search and full encodes; --preset keeps only the
      // one whose key matches.
      for (const output::DestinationPreset& preset : output::BuiltInPresets()) {
        if (!only.empty() && preset.key != only) continue;
        std::printf("\n%s, %.0f s of the clip from %.1f s\n", preset.name.c_str(), seconds, start);
        output::FitRequest request;
        request.preset = preset;
        request.clipWidth = facts->width;
        request.clipHeight = facts->height;
        request.stretchSeconds = seconds;
        request.clipRate = facts->exactFrameRate;
        request.maxTrials = trials;
        // A non-empty `problem` means no plan exists for this preset and stretch, so nothing is
        // sampled.
        const output::FitPlan plan = output::PlanFit(request);
        if (!plan.problem.empty()) {
          std::printf("  cannot fit: %s\n", plan.problem.c_str());
          continue;
        }

        // The sample: runs of the stretch at the largest size and highest rate.
        Clock::time_point t0 = Clock::now();
        output::FitSample sample;
        sample.imagesPerSecond = plan.HighestRate();
        sample.stretchSeconds = seconds;
        // SampleRuns gives inclusive index ranges of pictures at the highest rate, `runs` ranges
        // of `runLength` pictures each; runOf below maps an index to its range, or -1 if none
        // holds it.
        const auto taken = output::SampleRuns(output::PicturesInStretch(seconds, plan.HighestRate()), runs, runLength);
        sample.runs.resize(taken.size());
        const auto runOf = [&](std::int64_t n) -> int {
          for (std::size_t r = 0; r < taken.size(); ++r)
            if (n >= taken[r].first && n <= taken[r].second) return static_cast<int>(r);
          return -1;
        };
        // Only pictures inside a run are copied and resized, but ReadStretch still decodes until
        // it passes the stretch's end, so sampleSeconds includes decoding the whole stretch.
        ReadStretch(clip, start, seconds, plan.HighestRate(), plan.LargestSize().width, plan.LargestSize().height,
                    [&](std::int64_t n) { return runOf(n) >= 0; },
                    [&](std::int64_t n, platform::Picture p) { sample.runs[static_cast<std::size_t>(runOf(n))].push_back(std::move(p)); });
        const double sampleSeconds = SecondsSince(t0);

        t0 = Clock::now();
        // The same encoder serves the trials and every full encode, so levels and their settings
        // agree between prediction and file.
        output::GifTrialEncoder gif;
        TimedTrials timed(gif, verbose);
        const output::FitResult result = output::SearchFit(request, plan, sample, {&timed});
        const double searchSeconds = SecondsSince(t0);
        std::printf("  sample: %zu pictures in %zu runs, %d x %d, in %.2f s; search: %zu trials in %.2f s\n",
                    sample.Pictures(), sample.runs.size(), plan.LargestSize().width, plan.LargestSize().height,
                    sampleSeconds, result.trials.size(), searchSeconds);
        if (!result.problem.empty()) {
          std::printf("  cannot fit: %s\n", result.problem.c_str());
          continue;
        }
        std::printf("  %s: %s\n", result.fits ? "chose" : "nothing fits; smallest tried",
                    output::DescribeFit(result.choice, result.qualityText, result.predicted.bytes).c_str());
        // Without a fitting choice there is nothing to encode in full.
        if (!result.fits) continue;

        // The full encode, stepped down while it misses.
        std::vector<output::FullEncode> fulls;
        // Each pass encodes the candidate in full, compares it with its trial if there was one,
        // and asks CorrectAfterFull what to do next; `fulls` keeps every encode so the correction
        // sees all earlier misses.
        output::FitCandidate candidate = result.choice;
        double fullSeconds = 0;
        Full full;
        for (;;) {
          t0 = Clock::now();
          full = EncodeFull(clip, start, seconds, candidate, gif);
          const double took = SecondsSince(t0);
          fullSeconds += took;
          fulls.push_back({candidate, full.bytes});
          // Looks up the trial of the same candidate; if several match, the last one counts.
          const output::FitTrial* trial = nullptr;
          for (const output::FitTrial& t : result.trials)
            if (t.candidate == candidate) trial = &t;
          if (trial != nullptr) {
            // The deviation is full over predicted minus one: 1,100,000 bytes against a predicted
            // 1,000,000 prints +10.0%.
            std::printf("  full: %zu pictures, %llu bytes (predicted %llu, %+.1f%%), SSIM %.4f at its own size (trials "
                        "predicted %.4f against the unreduced sample), %.2f s\n",
                        full.pictures, static_cast<unsigned long long>(full.bytes),
                        static_cast<unsigned long long>(trial->result.bytes),
                        100.0 * (static_cast<double>(full.bytes) / static_cast<double>(trial->result.bytes) - 1), full.ssim,
                        trial->result.ssim, took);
          } else {
            std::printf("  full: %zu pictures, %llu bytes (not tried on the sample), SSIM %.4f at its own size, %.2f s\n",
                        full.pictures, static_cast<unsigned long long>(full.bytes), full.ssim, took);
          }
          // Decides from the search result, the plan, the level count of each format (only the GIF
          // encoder's here) and all full encodes so far: Fits and NothingSmaller end the loop, and
          // otherwise a smaller candidate is given.
          const output::FitCorrection correction =
              output::CorrectAfterFull(result, plan, [&](output::AnimatedFormat) { return gif.Levels(); }, fulls);
          if (correction.kind == output::FitCorrection::Kind::Fits) break;
          if (correction.kind == output::FitCorrection::Kind::NothingSmaller) {
            std::printf("  nothing smaller to encode\n");
            break;
          }
          candidate = correction.candidate;
          std::printf("  missed the limit: stepping down to GIF, %d x %d, %s images/s, %s\n", candidate.width,
                      candidate.height, output::RateText(candidate.imagesPerSecond).c_str(),
                      gif.DescribeLevel(candidate.level).c_str());
        }
        // "OVER" appears when the last file still exceeds the limit, which happens after
        // NothingSmaller. The factor divides the total by the mean full encode: sample 1 s, search
        // 4 s and two full encodes of 3 s together give 8 s / 1.5 s = 5.33x.
        std::printf("  result: %s, %s the %llu-byte limit in %zu full encode(s); total %.2f s = %.2fx the last full encode\n",
                    output::ByteSizeText(full.bytes).c_str(), full.bytes <= preset.maxBytes ? "within" : "OVER",
                    static_cast<unsigned long long>(preset.maxBytes), fulls.size(),
                    sampleSeconds + searchSeconds + fullSeconds,
                    (sampleSeconds + searchSeconds + fullSeconds) / std::max(1e-9, fullSeconds / fulls.size()));
      }
    }
    return 0;
  } catch (const std::exception& e) {
    // Any exception from opening, decoding or encoding ends the whole run with status 1, without
    // the remaining presets or lengths.
    std::fprintf(stderr, "fit_bench: %s\n", e.what());
    return 1;
  }
}
