/*
 * Formats and redraws a one-line terminal progress bar. FormatProgressLine is a pure formatter.
 * ProgressBar keeps the current phase (label, unit, total, start time) and the time of its last
 * draw, so Begin must start each phase before Update counts are meaningful. Draw overwrites the
 * line with a carriage return and erase, and Clear wipes it and resets shown_ so the next Update
 * redraws.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace cli {

std::string FormatProgressLine(const std::string& label, std::int64_t done, std::int64_t total, double elapsedSeconds,
                               const std::string& unit, int barWidth) {
  // A negative total counts as zero, which gives an empty bar.
  total = std::max<std::int64_t>(total, 0);
  done = std::clamp<std::int64_t>(done, 0, total);
  // 12 of 50 at width 30 gives 360 / 50 = 7 hashes and 23 dots.
  const int filled = total > 0 ? static_cast<int>(done * barWidth / total) : 0;
  std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]";
  // Elapsed time is truncated to whole seconds and minutes are not wrapped into hours: 185.7 s
  // shows 03:05 and 3725 s shows 62:05.
  const long long seconds = static_cast<long long>(std::max(0.0, elapsedSeconds));
  char text[128];
  std::snprintf(text, sizeof text, "  %lld/%lld %s  %02lld:%02lld", static_cast<long long>(done),
                static_cast<long long>(total), unit.c_str(), seconds / 60, seconds % 60);
  line += text;
  if (elapsedSeconds >= 0.5 && unit != "%") {
    // The rate uses the clamped count, so 12 frames after 3.0 s shows 4.0 frames/s.
    std::snprintf(text, sizeof text, "  %.1f %s/s", static_cast<double>(done) / elapsedSeconds, unit.c_str());
    line += text;
  }
  return line;
}

void ProgressBar::Begin(const std::string& label, const std::string& unit, std::int64_t total) {
  label_ = label;
  unit_ = unit;
  total_ = total;
  done_ = 0;
  start_ = std::chrono::steady_clock::now();
  lastDraw_ = {};
  Draw();
}

void ProgressBar::Update(std::int64_t done) {
  // An unchanged count is redrawn only when nothing is on screen.
  if (done == done_ && shown_) return;
  // Crossing the total forces a draw even within 100 ms, so the final count is always shown.
  const bool reachedEnd = done >= total_ && done_ < total_;
  done_ = done;
  const auto now = std::chrono::steady_clock::now();
  if (!shown_ || reachedEnd || now - lastDraw_ >= std::chrono::milliseconds(100)) Draw();
}

void ProgressBar::Clear() {
  if (!enabled_ || !shown_) return;
  terminal_ << "\r\033[K" << std::flush;
  shown_ = false;
}

void ProgressBar::Draw() {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  lastDraw_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  terminal_ << "\r\033[K" << FormatProgressLine(label_, done_, total_, elapsed, unit_) << std::flush;
  shown_ = true;
}

}  // namespace cli
