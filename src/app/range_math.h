// The arithmetic of the stretch: range handle positions and times, handle drags, the six
// time fields and the proportion caption. Plain functions, so they are tested on their own.
#pragma once

#include <QString>
#include <cstdint>

namespace app::range {

// Geometry of the bar under the preview, in main-window pixels.
inline constexpr int kBarOrigin = 282;                    // start handle's left at time 0
inline constexpr int kBarLength = 207;
inline constexpr int kBarEnd = kBarOrigin + kBarLength;   // end handle's left at most
inline constexpr int kHandleWidth = 11;

struct HandleTime {
  std::int64_t frame = 0;  // PreviewFrame
  std::int64_t time = 0;   // microseconds
};

// A handle's left edge as a frame and a time:
// frame = round((left - 282) / (207 / frameCount)), time = round(frame / frameRate x 1 000 000).
// frameCount and frameRate must be positive.
HandleTime TimeAtHandle(int handleLeft, std::int64_t frameCount, double frameRate);

struct HandlePlace {
  std::int64_t frame = 0;  // PreviewFrame
  int left = 0;            // the handle's left edge
};

// A time as a frame and a handle's left edge:
// frame = round(time / 1 000 000 x frameRate), left = round(frame x (207 / frameCount)) + 282,
// kept within the range of a widget coordinate. frameCount must be positive.
HandlePlace HandleAtTime(std::int64_t time, std::int64_t frameCount, double frameRate);

// round(time / 1 000 000 x frameRate).
std::int64_t FrameAtTime(std::int64_t time, double frameRate);

// A time taken from a released handle, kept strictly inside the clip: at or past the end
// it becomes duration - 1, at or before 0 it becomes 1.
std::int64_t ReleasedTime(std::int64_t time, std::int64_t duration);

// The start handle's left after a drag step of dx pixels: not before the bar's origin and
// at least one pixel before the end handle.
int DraggedStartLeft(int left, int dx, int endLeft);
// The end handle's left after a drag step of dx pixels: not past the bar's end and at least
// one pixel after the start handle.
int DraggedEndLeft(int left, int dx, int startLeft);

// The selection bar between the handles: left = start + 11, width = end - start.
struct BarSpan {
  int left = 0;
  int width = 0;
};
BarSpan SelectionBar(int startLeft, int endLeft);

// The number a time field holds: its value when it holds ASCII digits only, else 0 (an
// empty field, a sign, a space or any other character).
int FieldNumber(const QString& text);

// (hours x 3600 + minutes x 60 + seconds) x 1 000 000, in 64 bits.
std::int64_t FieldsTime(int hours, int minutes, int seconds);

// The caption of the "Constrain Proportion" box: two leading spaces, then, when checked, two
// spaces, the ratio in "#.##" form and " : 1" ("  Constrain Proportion  1.78 : 1").
QString ConstrainCaption(bool checked, double ratio);

}  // namespace app::range
