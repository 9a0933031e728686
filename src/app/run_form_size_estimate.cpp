// The output window's estimate of the animated GIF's file size.
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "app/main_form.h"
#include "app/run_form.h"
#include "output/gif_size_estimate.h"
#include "output/picture_ops.h"

namespace app {
namespace {

// The first run of consecutive included entries, at most kSizeSampleFrames of them.
std::vector<std::size_t> SampleEntries(const output::FrameList& frames, const output::StripCounters& strip) {
  std::vector<std::size_t> picks;
  const std::size_t first = static_cast<std::size_t>(std::max<std::int64_t>(strip.LeadingExcluded, 0));
  for (std::size_t i = first; i < frames.size() && picks.size() < kSizeSampleFrames; ++i) {
    if (frames[i].Included) {
      picks.push_back(i);
    } else if (!picks.empty()) {
      break;
    }
  }
  return picks;
}

// Decodes the picked entries again from their times and prepares them with look. Gives up
// (returning what it has) after a bounded number of decoded frames, so the window never waits
// long; nothing when the entries carry no times.
std::vector<platform::Picture> DecodeSample(video::TFFDecoder* probe, const output::FrameList& frames,
                                            const std::vector<std::size_t>& picks, const output::FrameLook& look) {
  std::vector<platform::Picture> sample;
  if (!probe || picks.empty() || frames[picks.front()].Time == platform::NoTimestamp) return sample;
  constexpr int kMostDecoded = 400;
  probe->Seek(frames[picks.front()].Time);
  probe->SetOutputBits(32);
  platform::Picture decoded;
  std::size_t next = 0;
  for (int decodedCount = 0; next < picks.size() && decodedCount < kMostDecoded && probe->DecodeNextFrame();
       ++decodedCount) {
    const platform::Microseconds target = frames[picks[next]].Time;
    const platform::Microseconds at = probe->FrameTime();
    // A frame a millisecond or more before the entry's time is not the entry's picture yet.
    if (at != platform::NoTimestamp && target != platform::NoTimestamp && at + 1000 <= target) continue;
    if (!probe->CopyFrameTo(decoded)) break;
    sample.push_back(output::PrepareFrame(decoded, look));
    ++next;
  }
  return sample;
}

}  // namespace

QString AboutSizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kKilo = 1024;
  constexpr std::uint64_t kMega = kKilo * kKilo;
  if (bytes < kKilo) return QStringLiteral("about %1 bytes").arg(bytes);
  if (bytes < kMega) {
    const std::uint64_t kilobytes = (bytes + kKilo / 2) / kKilo;
    if (kilobytes < kKilo) return QStringLiteral("about %1 KB").arg(kilobytes);
  }
  return QStringLiteral("about %1 MB").arg(static_cast<double>(bytes) / static_cast<double>(kMega), 0, 'f', 1);
}

void TRUN_FORM::ScheduleSizeEstimate() { SizeTimer->start(); }

void TRUN_FORM::UpdateSizeEstimate() {
  // A run drives the decoder and pumps events: the estimate waits until it is over.
  if (Generation.GenerationRunning) {
    SizeTimer->start();
    return;
  }
  SizeEstimate.reset();
  gif_size->clear();
  gif_size->hide();
  // Only for the window on screen: once it is closed the main window owns the decoder again.
  if (!isVisible()) return;
  const output::GenerationSettings settings = CollectSettings();
  if (settings.Format != output::OutputFormat::AnimatedGif || settings.TvWall || Strip.IncludedCount <= 0) return;
  const output::FrameList& frames = main_->State.FrameList;
  const output::FrameLook look = output::LookOf(settings);
  if (look.Width <= 0 || look.Height <= 0) return;
  const std::vector<std::size_t> picks = SampleEntries(frames, Strip);
  if (picks.empty()) return;

  std::uint64_t bytes = 0;
  try {
    std::vector<platform::Picture> sample;
    const bool kept = std::all_of(picks.begin(), picks.end(), [&](std::size_t i) {
      return frames[i].Prepared && frames[i].Prepared->Look == look;
    });
    if (kept) {
      for (std::size_t i : picks) sample.push_back(frames[i].Prepared->Picture);
    } else {
      sample = DecodeSample(main_->Player.FAVProbe.get(), frames, picks, look);
    }
    bytes = output::EstimateAnimatedGifSize(sample, Strip.IncludedCount, settings.Quality, settings.DitherColor);
  } catch (const std::exception&) {
    return;  // a frame that cannot be prepared gives no estimate, and the window goes on
  }
  if (bytes == 0) return;
  SizeEstimate = bytes;
  gif_size->setText(AboutSizeText(bytes));
  gif_size->show();
}

}  // namespace app
