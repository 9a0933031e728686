/*
 * Builds a ladder of ever cheaper high-fidelity settings and searches it by halving for the first
 * step whose GIF fits a byte limit. File sizes come from saving a document into a sink that only
 * counts bytes. During the search, palettes are cached per colour count and encodings per ladder
 * step, so no step is encoded twice. The size estimate encodes a sample, takes off the fixed
 * bytes, and scales the rest linearly to the full frame count.
 */
#include "gif/hifi_fit.h"

#include <algorithm>
#include <map>

#include "gif/byte_sink.h"

namespace gif {

namespace {

// Counts the bytes written without keeping them.
class CountingSink : public ByteSink {
 public:
  void Write(const std::uint8_t*, std::size_t count) override { bytes_ += count; }
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::uint64_t bytes_ = 0;
};

}  // namespace

std::vector<HifiSettings> HifiQualityLadder(const HifiSettings& best) {
  std::vector<HifiSettings> ladder{best};
  HifiSettings s = best;
  auto push = [&] {
    // Because each step takes the larger of the current and the step's value, a step can equal the
    // one before, for example when `best` already exceeds it; such duplicates are skipped.
    if (!(s == ladder.back())) ladder.push_back(s);
  };
  // Pixels that change little are left as they are, and LZW strings run on through
  // colours farther from the wanted ones.
  struct Step {
    int threshold, lossy, lossyPercent;
  };
  const Step steps[] = {{60, 120, 200}, {150, 200, 400}, {300, 350, 800}, {600, 600, 1500}, {1200, 1000, 3000}, {2400, 2000, 6000}};
  for (const Step& step : steps) {
    s.changeThreshold = std::max(s.changeThreshold, step.threshold);
    s.lossy = std::max(s.lossy, step.lossy);
    s.lossyPercent = std::max(s.lossyPercent, step.lossyPercent);
    push();
  }
  // The dither fades out.
  for (int percent : {25, 0}) {
    // With the default 20%, 25 is skipped and only 0 is added. With the default settings the
    // ladder has 1 + 6 + 1 + 14 = 22 steps.
    if (percent >= s.ditherPercent) continue;
    s.ditherPercent = percent;
    push();
  }
  // Fewer colours.
  for (int colours : {192, 128, 96, 64, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2}) {
    if (colours >= s.colours) continue;
    s.colours = colours;
    push();
  }
  return ladder;
}

std::string DescribeHifiSettings(const HifiSettings& s) {
  return std::to_string(s.colours) + " colours, dither " + std::to_string(s.ditherPercent) + "%, change threshold " +
         std::to_string(s.changeThreshold) + ", lossy " + std::to_string(s.lossy) + " + " +
         std::to_string(s.lossyPercent) + "% of the palette error";
}

std::uint64_t EncodedSize(const TGIFImage& doc) {
  CountingSink sink;
  doc.SaveToStream(sink);
  return sink.Bytes();
}

HifiFit FitHighFidelity(const std::vector<platform::Picture>& frames, const std::vector<std::uint32_t>& delays,
                        std::optional<std::uint16_t> loopCount, std::uint64_t maxBytes, const HifiSettings& best,
                        const std::function<bool()>& cancelled, const HifiPalettes* planned) {
  HifiFit fit;
  const std::vector<HifiSettings> ladder = HifiQualityLadder(best);
  // Palettes depend only on the colour count: steps that share it share them.
  std::map<int, HifiPalettes> palettes;
  // Planned palettes are used only when they cover exactly these frames.
  if (planned != nullptr && planned->perFrame.size() == frames.size()) palettes.emplace(planned->colours, *planned);
  struct Tried {
    std::uint64_t bytes;
    std::unique_ptr<TGIFImage> doc;
  };
  std::map<int, Tried> tried;
  // The returned reference points into `tried` and stays valid until the erase loop below removes
  // that step.
  auto encode = [&](int step) -> Tried& {
    auto found = tried.find(step);
    if (found != tried.end()) return found->second;
    const HifiSettings& s = ladder[static_cast<std::size_t>(step)];
    auto plan = palettes.find(s.colours);
    if (plan == palettes.end()) plan = palettes.emplace(s.colours, PlanHifiPalettes(frames, s)).first;
    auto doc = std::make_unique<TGIFImage>();
    EncodeHighFidelity(frames, delays, s, *doc, loopCount, &plan->second);
    ++fit.encodings;
    const std::uint64_t bytes = EncodedSize(*doc);
    return tried.emplace(step, Tried{bytes, std::move(doc)}).first->second;
  };
  auto stop = [&] { return cancelled && cancelled(); };

  const int last = static_cast<int>(ladder.size()) - 1;
  // The best step fits: nothing is lost.
  if (encode(0).bytes <= maxBytes) {
    fit.step = 0;
  } else {
    // Cancellation is checked only between encodings; returning here leaves fits false, step -1
    // and no document.
    if (stop()) return fit;
    Tried& lowest = encode(last);
    // Even the cheapest step is too large: its size is reported as the smallest possible, with
    // fits false and no document.
    if (lowest.bytes > maxBytes) {
      fit.step = last;
      fit.settings = ladder[static_cast<std::size_t>(last)];
      fit.bytes = fit.smallestBytes = lowest.bytes;
      return fit;
    }
    // Step `bad` is too large, step `good` fits; halve the steps between.
    int bad = 0, good = last;
    // The invariant is that step `bad` exceeds maxBytes and step `good` fits. With 22 steps this
    // takes about 5 encodings after the two end points.
    while (good - bad > 1) {
      if (stop()) return fit;
      const int middle = bad + (good - bad) / 2;
      if (encode(middle).bytes <= maxBytes) good = middle;
      else bad = middle;
      // Encodings that can no longer be chosen are let go.
      for (auto it = tried.begin(); it != tried.end();) it = (it->first != good) ? tried.erase(it) : std::next(it);
    }
    fit.step = good;
  }
  // Found in `tried` (step 0, or the `good` kept by the erase loop), so nothing is encoded again.
  Tried& chosen = encode(fit.step);
  fit.fits = true;
  fit.settings = ladder[static_cast<std::size_t>(fit.step)];
  fit.bytes = chosen.bytes;
  fit.document = std::move(chosen.doc);
  return fit;
}

std::uint64_t EstimateHighFidelitySize(const std::vector<platform::Picture>& sample, std::int64_t totalFrames,
                                       const HifiSettings& settings) {
  if (sample.empty() || totalFrames <= 0) return 0;
  TGIFImage doc;
  // A loop count is passed so the sample carries the looping extension that kHifiFixedBytes
  // includes.
  EncodeHighFidelity(sample, std::vector<std::uint32_t>(sample.size(), 10), settings, doc, std::uint16_t{0});
  const std::uint64_t bytes = EncodedSize(doc);
  const std::uint64_t perFrames = bytes > kHifiFixedBytes ? bytes - kHifiFixedBytes : 0;
  // Example: a 4-frame sample of 4033 bytes gives 4000 per-frame bytes; for 100 frames, 4000 × 100
  // / 4 = 100000, plus 33 makes 100033.
  const long double scaled = static_cast<long double>(perFrames) * static_cast<long double>(totalFrames) /
                             static_cast<long double>(sample.size());
  return kHifiFixedBytes + static_cast<std::uint64_t>(scaled + 0.5L);
}

}  // namespace gif
