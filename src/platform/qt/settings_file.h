// Setup.ini: the program's few settings, in section "Setup" of an INI file beside the program.
#pragma once

#include <QString>

namespace platform {

// The three keys of section "Setup", with the values a missing file or key reads as.
struct SetupSettings {
  QString OutputDir;      // a folder path; empty when absent
  int OutputOption = 0;   // 0: "Original Image Folder", 1: "To Folder " (OutputDir)
  int OutputFormat = 0;   // index into the output window's format list
  friend bool operator==(const SetupSettings&, const SetupSettings&) = default;
};

// The output window's choices for animated WebP, APNG and AVIF, in section "Animation" of the
// same file (beside "Setup", which keeps its three keys). Each is a whole number as the window
// has it (a list's row, a check box's 0 or 1); -1 when the key is missing or not a number, for
// the window's own default. The window checks the ranges.
struct AnimationSettings {
  int WebPQuality = -1;
  int WebPMode = -1;
  int WebPEffort = -1;
  int WebPSharpColor = -1;
  int ApngColors = -1;
  int ApngDither = -1;
  int AvifQuality = -1;
  int AvifEffort = -1;
  int AvifFullColor = -1;
  friend bool operator==(const AnimationSettings&, const AnimationSettings&) = default;
};

// `appDir` + "Setup.ini".
QString SetupIniPath(const QString& appDir);

// Reads the keys from `iniPath`, opened and closed for this call. A missing file or key
// gives the default; any OutputOption other than "0" reads as 1; an OutputFormat that is
// not a decimal number reads as 0. Never creates the file.
SetupSettings ReadSetupSettings(const QString& iniPath);

// Writes all three keys (OutputOption as "0" or "1"), keeping the file's other sections and
// keys. Returns false, and leaves the old file in place, when the file cannot be written.
bool WriteSetupSettings(const QString& iniPath, const SetupSettings& settings);

// Reads section "Animation"; never creates the file.
AnimationSettings ReadAnimationSettings(const QString& iniPath);
// Writes section "Animation" (keys of -1 are left out), keeping the file's other sections and
// keys; false, with the old file in place, when it cannot be written.
bool WriteAnimationSettings(const QString& iniPath, const AnimationSettings& settings);

}  // namespace platform
