/*
 * Checks the single text line the progress display draws and that ProgressBar writes nothing
 * unless it was built enabled. FormatProgressLine takes a label, the count done, the total,
 * elapsed seconds, a unit and the bar width in cells, and shows a rate only after time has passed.
 */
#include "cli/progress_bar.h"

#include <sstream>

#include <gtest/gtest.h>

namespace {

TEST(ProgressBar, ShowsCountTimeAndRate) {
  EXPECT_EQ(cli::FormatProgressLine("Converting", 0, 50, 0.0, "frames", 10), "Converting [..........]  0/50 frames  00:00");
  // 25 of 50 fills half of the 10 cells with '#'. The rate is 25 frames over 5 seconds, or 5.0
  // frames/s.
  EXPECT_EQ(cli::FormatProgressLine("Converting", 25, 50, 5.0, "frames", 10),
            "Converting [#####.....]  25/50 frames  00:05  5.0 frames/s");
  // 50 frames over 125 seconds prints as 02:05 and 50/125 = 0.4 frames/s.
  EXPECT_EQ(cli::FormatProgressLine("Reading", 50, 50, 125.0, "frames", 10),
            "Reading [##########]  50/50 frames  02:05  0.4 frames/s");
  // Out-of-range counts stay inside the bar.
  EXPECT_EQ(cli::FormatProgressLine("Writing", 170, 100, 1.0, "%", 10), "Writing [##########]  100/100 %  00:01");
  // A total of 0 shows the count as 0/0 with an empty bar, and the rate is computed from that
  // clamped 0.
  EXPECT_EQ(cli::FormatProgressLine("Converting", 3, 0, 1.0, "frames", 4), "Converting [....]  0/0 frames  00:01  0.0 frames/s");
}

TEST(ProgressBar, DrawsOnlyWhenEnabled) {
  std::ostringstream off;
  cli::ProgressBar hidden(off, false);
  hidden.Begin("Converting", "frames", 10);
  hidden.Update(10);
  hidden.Clear();
  EXPECT_EQ(off.str(), "");

  std::ostringstream on;
  cli::ProgressBar shown(on, true);
  shown.Begin("Converting", "frames", 10);
  shown.Update(10);  // the last step is always drawn
  shown.Clear();
  const std::string text = on.str();
  EXPECT_NE(text.find("10/10 frames"), std::string::npos) << text;
  // Clear leaves the output ending with a carriage return and the ANSI erase-to-end-of-line
  // sequence, so the cursor sits at the start of a blank line.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
}

}  // namespace
