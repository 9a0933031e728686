// Destination presets: where an animation is going (a chat program, a code host, an emoji
// slot) and what it must keep to there, read from a small text file so that changed limits
// are a change of data. The file's form is described at the top of the built-in file,
// resources/presets/destinations.ini, which is compiled into the program and installed beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/animated_format.h"

namespace output {

struct DestinationPreset {
  std::string name;             // as the lists show it: "Discord (10 MB)"
  std::string key;              // on the command line: "discord"; empty for Custom size
  std::uint64_t maxBytes = 0;   // the largest file, at least 1
  int maxWidth = 0;             // the largest picture; both 0 for no limit
  int maxHeight = 0;
  int maxFrames = 0;            // the most pictures; 0 for no limit
  std::vector<AnimatedFormat> formats;  // the formats the place plays, preferred first; never empty
  double imagesPerSecond = 15;  // the rate to start from
  int line = 0;                 // the line of its section in the file it came from; 0 when made in code

  friend bool operator==(const DestinationPreset&, const DestinationPreset&) = default;
};

// A line of a preset file that could not be used, and why. Line 0 is the file as a whole.
struct PresetError {
  std::string file;
  int line = 0;
  std::string reason;
  // "destinations.ini, line 7: ..." (without a line for line 0).
  std::string Text() const;
};

// The presets of a file and the errors met in it. A section with an error is left out whole;
// the other sections are kept.
struct PresetFile {
  std::vector<DestinationPreset> presets;
  std::vector<PresetError> errors;
};

// The name of the preset made from a limit the user types in; no file may use it.
inline constexpr std::string_view kCustomSizeName = "Custom size…";
// The file name of the user's own presets, in the settings folder.
inline constexpr std::string_view kUserPresetFileName = "destinations.ini";
// Rates a preset may start from.
inline constexpr double kLeastPresetRate = 0.1;
inline constexpr double kMostPresetRate = 50;

// Reads presets from the text of a file; fileName is only for the errors.
PresetFile ParsePresets(std::string_view text, const std::string& fileName);

// Reads the presets of the file at path (UTF-8 text); a file that cannot be read gives one
// error for line 0 and no presets.
PresetFile ReadPresetFile(const std::string& path);

// The text of the built-in presets file, as compiled into the program.
std::string_view BuiltInPresetText();

// The built-in presets: "Discord (10 MB)", "GitHub (10 MB)", "X / Twitter (15 MB)" and
// "Slack emoji (128 KB)", in that order.
std::vector<DestinationPreset> BuiltInPresets();

// `base` with `extra` laid over it: a preset of extra with the name or the key of one in base
// takes its place (in base's order); the others follow in their own order. A preset of extra
// whose name is one preset's and key another's is left out, with an error in `errors` (its
// line, in extraFile).
std::vector<DestinationPreset> MergePresets(const std::vector<DestinationPreset>& base,
                                            const std::vector<DestinationPreset>& extra, const std::string& extraFile,
                                            std::vector<PresetError>& errors);

// The built-in presets with the user's file at userFile laid over them. A missing user file is
// no error; errors in it are returned with the presets that could be used, and the built-in
// presets always stay.
PresetFile LoadDestinationPresets(const std::string& userFile);

// The preset called `nameOrKey` (its key exactly, or its name without regard to case), or
// null.
const DestinationPreset* FindPreset(const std::vector<DestinationPreset>& presets, std::string_view nameOrKey);

// "Custom size…": the limit the user typed, the formats to choose among and the rate to start
// from, with no other limit. Throws std::invalid_argument for 0 bytes, no formats, or a rate
// outside kLeastPresetRate..kMostPresetRate.
DestinationPreset CustomSizePreset(std::uint64_t maxBytes, std::vector<AnimatedFormat> formats,
                                   double imagesPerSecond = 15);

// A size in bytes as the program shows it, in powers of 1000 with one decimal from 1000
// bytes on, rounded down so that a file within a limit never reads as more: "950 bytes",
// "128.0 KB", "9.6 MB" (for 9 699 999 bytes), "1.2 GB".
std::string ByteSizeText(std::uint64_t bytes);

}  // namespace output
