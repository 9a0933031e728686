/*
 * Estimates an animated GIF's byte size from a short run of frames. SampleEntries picks the entry
 * indices. SamplePictures supplies their pictures, either from what the entries already hold or by
 * seeking and decoding from the source. EstimateAnimatedGifSize encodes those pictures into a
 * throwaway GIF document and scales its per-frame bytes up to the full frame count.
 */
#include "output/gif_size_estimate.h"

#include <algorithm>

#include "gif/gif_image.h"
#include "gif/global_color_table.h"
#include "gif/hifi_fit.h"
#include "gif/optimize.h"
#include "output/picture_ops.h"
#include "palette/color_reduction.h"

namespace output {

namespace {

// Gives the frame a 10-hundredths delay, and the first frame a looping extension as well, so the
// trial document carries the extensions that the fixed part in EstimateAnimatedGifSize counts.
void AddDelay(gif::TGIFImage& doc, int index) {
  gif::TGIFSubImage& frame = doc.Frame(index);
  if (index == 0) frame.Extensions().Add(std::make_unique<gif::TGIFAppExtNSLoop>(&frame));
  frame.Extensions().Add(std::make_unique<gif::TGIFGraphicControlExtension>(&frame))->SetDelay(10);
}

}  // namespace

std::vector<std::size_t> SampleEntries(const FrameList& frames, const StripCounters& strip, std::size_t most) {
  std::vector<std::size_t> picks;
  // A negative LeadingExcluded starts the scan at entry 0.
  const std::size_t first = static_cast<std::size_t>(std::max<std::int64_t>(strip.LeadingExcluded, 0));
  for (std::size_t i = first; i < frames.size() && picks.size() < most; ++i) {
    if (frames[i].Included) {
      picks.push_back(i);
    } else if (!picks.empty()) {
      break;
    }
  }
  return picks;
}

std::vector<platform::Picture> SamplePictures(FrameSource& source, const FrameList& frames,
                                              const std::vector<std::size_t>& picks, const FrameLook& look) {
  std::vector<platform::Picture> sample;
  if (picks.empty()) return sample;
  // Prepared pictures are reused only when every pick has one of the same look; a single mismatch
  // makes all picks decode again.
  const bool kept = std::all_of(picks.begin(), picks.end(), [&](std::size_t i) {
    return frames[i].Prepared && frames[i].Prepared->Look == look;
  });
  if (kept) {
    for (const std::size_t i : picks) sample.push_back(frames[i].Prepared->Picture);
    return sample;
  }
  // Without a time for the first pick there is nothing to seek to, so the sample is empty and the
  // estimate becomes 0.
  if (frames[picks.front()].Time == platform::NoTimestamp) return sample;
  constexpr int kMostDecoded = 400;
  // From the key frame at or before the first entry: one after it would skip the entries.
  source.SeekAtOrBefore(frames[picks.front()].Time);
  platform::Picture decoded;
  std::size_t next = 0;
  // Every decoded frame counts toward the 400, matched or not, and picks are matched strictly in
  // order.
  for (int decodedCount = 0; next < picks.size() && decodedCount < kMostDecoded && source.DecodeNextFrame();
       ++decodedCount) {
    const platform::Microseconds target = frames[picks[next]].Time;
    const platform::Microseconds at = source.FrameTime();
    // A frame a millisecond or more before the entry's time is not the entry's picture yet.
    if (at != platform::NoTimestamp && target != platform::NoTimestamp && at + 1000 <= target) continue;
    // A failed copy stops decoding and returns the pictures prepared so far.
    if (!source.CopyFrameTo(decoded)) break;
    sample.push_back(PrepareFrame(decoded, look, target));
    ++next;
  }
  return sample;
}

std::uint64_t EstimateAnimatedGifSize(const std::vector<platform::Picture>& sample, std::int64_t totalFrames,
                                      GifQuality quality, bool dither) {
  if (sample.empty() || totalFrames <= 0) return 0;
  // High Fidelity is estimated by the gif module's own routine, not by the trial document below.
  if (quality == GifQuality::HighFidelity) return gif::EstimateHighFidelitySize(sample, totalFrames);

  gif::TGIFImage doc;
  if (quality == GifQuality::BestQuality) {
    // One octree palette over the frames stacked into a strip, as generation chooses it.
    const int width = sample.front().width();
    const int height = sample.front().height();
    // Four 100x50 frames make a 100x200 strip; of a smaller frame only its overlap with the first
    // frame's size is copied.
    platform::Picture strip(width, height * static_cast<int>(sample.size()), 24);
    for (std::size_t i = 0; i < sample.size(); ++i)
      for (int y = 0; y < std::min(height, sample[i].height()); ++y)
        for (int x = 0; x < std::min(width, sample[i].width()); ++x)
          strip.setPixel(x, static_cast<int>(i) * height + y, sample[i].pixel(x, y));
    const platform::Picture reduced =
        palette::ReducePicture(strip, palette::ReductionMode::ReduceOptimized, palette::DitherKind::DitherNone, 8);
    // Each band is cut back out of the reduced strip and takes its colour table, so every frame
    // uses the one palette.
    platform::Picture band(width, height, 8);
    band.colorTable() = reduced.colorTable();
    for (std::size_t i = 0; i < sample.size(); ++i) {
      for (int y = 0; y < height; ++y)
        std::copy_n(reduced.row(static_cast<int>(i) * height + y), static_cast<std::size_t>(width), band.row(y));
      AddDelay(doc, doc.AppendFrame(band));
    }
    gif::OptimizeFrames(doc, gif::kOptimizeBestQuality);
  } else {
    // Here each frame is reduced on its own with the quality's reduction, and the global table is
    // built after optimizing, so the fixed part may include it.
    const palette::DitherKind kind = dither ? palette::DitherKind::DitherFloydSteinberg : palette::DitherKind::DitherNone;
    for (const platform::Picture& picture : sample)
      AddDelay(doc, doc.AppendFrame(palette::IndexedPicture(picture, ReductionFor(quality), kind)));
    gif::OptimizeFrames(doc, gif::kOptimizeAll);
    gif::BuildGlobalColorTable(doc);
  }
  const std::uint64_t bytes = gif::EncodedSize(doc);
  // Header, screen descriptor, looping extension and any global table are paid once.
  const std::uint64_t fixed = 6 + 7 + 19 + 1 + 3 * (doc.GlobalColorMap().Empty() ? 0 : (std::uint64_t{1} << doc.GlobalColorMap().BitsPerPixel()));
  const std::uint64_t perFrames = bytes > fixed ? bytes - fixed : 0;
  // 20000 per-frame bytes from 8 sampled frames with totalFrames 100 scale to 250000; the + 0.5
  // rounds to the nearest byte.
  const long double scaled =
      static_cast<long double>(perFrames) * static_cast<long double>(totalFrames) / static_cast<long double>(sample.size());
  return fixed + static_cast<std::uint64_t>(scaled + 0.5L);
}

}  // namespace output
