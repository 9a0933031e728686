// The terminal progress bar of `convert`.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace cli {

// One line of the bar: "Converting [#######......]  12/50 frames  00:03  4.0 frames/s".
// done is clamped to [0, total]; the rate is left out until half a second has passed, and
// for percentages.
std::string FormatProgressLine(const std::string& label, std::int64_t done, std::int64_t total, double elapsedSeconds,
                               const std::string& unit = "frames", int barWidth = 30);

// Draws the bar in place on a terminal (carriage return, erase line), at most ten times a
// second; does nothing when disabled.
class ProgressBar {
 public:
  ProgressBar(std::ostream& terminal, bool enabled) : terminal_(terminal), enabled_(enabled) {}
  // Starts a phase: its label, unit and total; elapsed time and rate restart.
  void Begin(const std::string& label, const std::string& unit, std::int64_t total);
  // Records the count reached; redraws when it changed, at most every 100 ms but always at the end.
  void Update(std::int64_t done);
  // Removes the bar so another line can be printed; the next Update draws it again.
  void Clear();

 private:
  void Draw();

  std::ostream& terminal_;
  bool enabled_;
  bool shown_ = false;
  std::string label_;
  std::string unit_;
  std::int64_t total_ = 0;
  std::int64_t done_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace cli
