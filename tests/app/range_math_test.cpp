// The stretch's arithmetic on its own: handle positions and times, drags, time fields and
// the proportion caption.
#include "app/range_math.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace app::range;

// The expected rows treat the bar as running from left 282 to 489, 207 pixels for the whole clip.
// The frame is (left − 282) × frameCount / 207, rounded to the nearest frame, and the time is that
// rounded frame × 1'000'000 / frameRate microseconds. For example, 385 gives 103 × 250 / 207 ≈
// 124.4, so frame 124, which is 124 / 25 s = 4'960'000.
TEST(RangeMath, HandlePositionsBecomeFramesAndTimes) {
  struct Case {
    int left;
    std::int64_t frameCount;
    int frameRate;
    std::int64_t frame;
    std::int64_t time;
  };
  const Case cases[] = {
      {282, 250, 25, 0, 0},                 // the bar's origin is time 0 (the release clamps it)
      {489, 250, 25, 250, 10'000'000},      // the far end is frameCount / frameRate seconds
      {283, 250, 25, 1, 40'000},            // 1 / 0.828 = 1.21 frames
      {385, 250, 25, 124, 4'960'000},       // 103 / 0.828 = 124.4 frames
      {283, 207, 128, 1, 7'812},            // 7812.5 microseconds: halves go to the even neighbour
      {285, 207, 128, 3, 23'438},           // 23437.5 -> 23438
      {489, 90'000, 25, 90'000, 3'600'000'000},  // an hour: 435 frames per pixel
      {488, 90'000, 25, 89'565, 3'582'600'000},  // 206 x 434.78 = 89565.2
      {282, 1, 1, 0, 0},
      {489, 1, 1, 1, 1'000'000},
      {280, 250, 25, -2, -80'000},          // left of the origin (never reached by a drag)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "left " << c.left << " count " << c.frameCount << " rate " << c.frameRate);
    const HandleTime at = TimeAtHandle(c.left, c.frameCount, c.frameRate);
    EXPECT_EQ(at.frame, c.frame);
    EXPECT_EQ(at.time, c.time);
  }
}

// This is the opposite direction. The frame is time × frameRate / 1'000'000 with halves going to
// the even neighbour. The left is then 282 + frame × 207 / frameCount, rounded the same way.
// Nothing holds it to the bar, so 20 s on a 10 s clip lands at 696, while the last row caps it at
// 16777215.
TEST(RangeMath, TimesBecomeFramesAndHandlePositions) {
  struct Case {
    std::int64_t time;
    std::int64_t frameCount;
    int frameRate;
    std::int64_t frame;
    int left;
  };
  const Case cases[] = {
      {0, 250, 25, 0, 282},
      {10'000'000, 250, 25, 250, 489},
      {4'960'000, 250, 25, 124, 385},      // 124 x 0.828 = 102.67
      {1'250'000, 10, 2, 2, 323},          // 2.5 frames -> 2; 2 x 20.7 = 41.4
      {1'750'000, 10, 2, 4, 365},          // 3.5 frames -> 4; 4 x 20.7 = 82.8
      {1'000'000, 414, 1, 1, 282},         // 1 x 0.5 = 0.5 -> 0
      {3'000'000, 414, 1, 3, 284},         // 1.5 -> 2
      {500'000, 10, 1, 0, 282},            // half a frame -> 0
      {1'500'000, 10, 1, 2, 323},          // 1.5 -> 2 frames; 2 x 20.7 = 41.4
      {20'000'000, 250, 25, 500, 696},     // past the clip's end: beyond the bar, as computed
      {1'000'000'000'000'000, 1, 1000, 1'000'000'000'000'000 / 1000, 16777215},  // kept a widget coordinate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << " count " << c.frameCount << " rate " << c.frameRate);
    const HandlePlace place = HandleAtTime(c.time, c.frameCount, c.frameRate);
    EXPECT_EQ(place.frame, c.frame);
    EXPECT_EQ(place.left, c.left);
    // FrameAtTime must agree with the frame HandleAtTime reports, with no frameCount involved.
    EXPECT_EQ(FrameAtTime(c.time, c.frameRate), c.frame);
  }
}

TEST(RangeMath, ReleasedTimesStayStrictlyInsideTheClip) {
  struct Case {
    std::int64_t time;
    std::int64_t duration;
    std::int64_t expected;
  };
  // Released times are held to the range 1 to duration − 1 microseconds. Zero and negative times
  // go to 1, and the duration or anything past it goes to duration − 1.
  const Case cases[] = {
      {0, 10'000'000, 1},
      {-80'000, 10'000'000, 1},
      {1, 10'000'000, 1},
      {40'000, 10'000'000, 40'000},
      {9'999'999, 10'000'000, 9'999'999},
      {10'000'000, 10'000'000, 9'999'999},
      {10'040'000, 10'000'000, 9'999'999},
      {5, 1, 1},  // a one-microsecond clip: the end clamp gives 0, the start clamp 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReleasedTime(c.time, c.duration), c.expected) << c.time << " in " << c.duration;
  }
}

TEST(RangeMath, DragsStopAtTheBarsEndsAndOnePixelFromTheOtherHandle) {
  struct Case {
    const char* what;
    bool startHandle;
    int left;
    int dx;
    int otherLeft;
    int expected;
  };
  // The start handle ranges from 282 to one pixel left of the end handle. The end handle ranges
  // from one pixel right of the start handle to 489. dx is added first and the sum then clamped,
  // so 300 + 500 with the end handle at 420 gives 419.
  const Case cases[] = {
      {"start moves right", true, 282, 30, 489, 312},
      {"start moves left", true, 350, -20, 489, 330},
      {"start stops at the origin", true, 290, -50, 489, 282},
      {"start stops a pixel before the end handle", true, 300, 500, 420, 419},
      {"start onto the end handle", true, 400, 20, 420, 419},
      {"start stands still", true, 300, 0, 489, 300},
      {"end moves left", false, 489, -40, 282, 449},
      {"end stops at the bar's end", false, 470, 60, 282, 489},
      {"end stops a pixel after the start handle", false, 400, -300, 350, 351},
      {"end onto the start handle", false, 360, -10, 350, 351},
      {"end stops a pixel after a start at the origin", false, 300, -100, 282, 283},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int got = c.startHandle ? DraggedStartLeft(c.left, c.dx, c.otherLeft) : DraggedEndLeft(c.left, c.dx, c.otherLeft);
    EXPECT_EQ(got, c.expected);
  }
  // The expected bar starts 11 pixels right of the start handle and is exactly as wide as the
  // distance between the handles. Handles at 282 and 489 give 293 and 207, and handles one pixel
  // apart give a width of 1.
  const BarSpan whole = SelectionBar(282, 489);
  EXPECT_EQ(whole.left, 293);
  EXPECT_EQ(whole.width, 207);
  const BarSpan narrow = SelectionBar(419, 420);
  EXPECT_EQ(narrow.left, 430);
  EXPECT_EQ(narrow.width, 1);
}

TEST(RangeMath, TimeFieldsCountOnlyAsciiDigits) {
  struct Case {
    const char16_t* text;
    int expected;
  };
  // Only plain runs of ASCII digits count. A sign, a space at either end, any letter, a non-ASCII
  // digit or an empty field all give 0, and so does a digit run too long for an int.
  const Case cases[] = {
      {u"00", 0},  {u"07", 7},  {u"75", 75}, {u"99", 99}, {u"5", 5},
      {u"", 0},    {u"-1", 0},  {u"+5", 0},  {u" 5", 0},  {u"5 ", 0},
      {u"1a", 0},  {u"0x", 0},  {u"$A", 0},
      {u"\uFF11\uFF12", 0},   // full-width digits
      {u"\u0663", 0},         // an Arabic-Indic digit
      {u"123456789012", 0},   // longer than any field holds, and past an int
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(FieldNumber(text), c.expected) << text.toStdString();
  }
}

TEST(RangeMath, FieldsMakeTimes) {
  struct FieldsCase {
    int h, m, s;
    std::int64_t time;
  };
  // The fields combine as (h × 3600 + m × 60 + s) × 1'000'000 microseconds, so 1:02:03 gives 3'723
  // s. Minutes and seconds above 59 are taken as they stand.
  const FieldsCase fields[] = {
      {0, 0, 0, 0},
      {1, 2, 3, 3'723'000'000},
      {0, 0, 75, 75'000'000},                // no range check on seconds
      {0, 75, 0, 4'500'000'000},
      {99, 99, 99, (99LL * 3600 + 99 * 60 + 99) * 1'000'000},
  };
  for (const FieldsCase& c : fields) EXPECT_EQ(FieldsTime(c.h, c.m, c.s), c.time) << c.h << ":" << c.m << ":" << c.s;
}

TEST(RangeMath, ConstrainCaptionShowsTheKeptRatio) {
  struct Case {
    bool checked;
    double ratio;
    const char* caption;
  };
  // The ratio shows at most two decimals, with trailing zeros dropped and no zero before the
  // point. So 1280 / 720 = 1.777… shows as 1.78, 1.0 as 1, and 0.75 as .75. Unchecked, the caption
  // carries no ratio.
  const Case cases[] = {
      {true, 1280.0 / 720.0, "  Constrain Proportion  1.78 : 1"},
      {true, 1.5, "  Constrain Proportion  1.5 : 1"},
      {true, 1.0, "  Constrain Proportion  1 : 1"},
      {true, 0.75, "  Constrain Proportion  .75 : 1"},
      {true, 4.0 / 3.0, "  Constrain Proportion  1.33 : 1"},
      {false, 1.5, "  Constrain Proportion"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConstrainCaption(c.checked, c.ratio), QLatin1String(c.caption));
}

}  // namespace
