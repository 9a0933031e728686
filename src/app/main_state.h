// The main window's working state: single values that the other windows read and change.
#pragma once

#include <QString>
#include <cstdint>

namespace app {

// One instance lives in the main window (TForm1::State); the preview player and the other
// windows are handed a reference. Times are microseconds. Values are those of a fresh start:
// no video.
struct MainState {
  QString AppDir;                       // the program's folder, ending with exactly one '/'
  std::int64_t ClipDuration = 0;
  double ClipFrameRate = 0;             // the stream's exact frames per second (29.97...), above 0 once loaded
  std::int64_t ClipFrameCount = 0;      // 0 means no video is loaded
  std::int64_t FrameStep = 0;
  int ClipWidth = 0;
  int ClipHeight = 0;
  std::int64_t RangeStart = 0;
  std::int64_t RangeEnd = 0;
  double RangeSeconds = 0.0;
  std::int32_t RangeFrameCount = 0;
  std::int64_t PreviewTime = 0;
  std::int64_t PreviewFrame = 0;
  std::int64_t EstimatedPosition = 0;
  double ProportionRatio = 0.0;
  bool ConstrainActive = true;
  bool PlaybackStopped = true;
  bool SuppressTimeEdits = false;
  bool EscapeHeld = false;
  bool PickerDocked = false;
  QString LastOutputPath;               // the last file written by a generation run
  QString SelectedEffect = QStringLiteral("None");
};

}  // namespace app
