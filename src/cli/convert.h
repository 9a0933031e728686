// The two commands of mottlecast-cli: `probe` and `convert`, over the conversion engine.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "output/clip_facts.h"
#include "output/conversion_plan.h"
#include "output/destination_presets.h"

namespace cli {

// Sets the plan from the options, word for word as the windows would hold the same choices.
// Throws UsageError, naming the option, for a value the plan refuses (a stretch that does not
// fit the clip, a size that collapses, a value out of range). --crop auto asks detectCrop
// (Conversion::DetectCrop) for the rectangle, once the stretch is set. presets: the destination
// presets --preset names one of (the built-in ones and the user's).
using CropDetector = std::function<std::optional<output::CropRect>()>;
void ApplyOptions(const ConvertOptions& options, output::ConversionPlan& plan, const CropDetector& detectCrop = {},
                  const std::vector<output::DestinationPreset>& presets = output::BuiltInPresets());

// The user's own destination presets file: destinations.ini in the settings folder the
// installed program keeps ($XDG_CONFIG_HOME/mottlecast, or ~/.config/mottlecast); empty when
// neither variable is set.
std::string UserPresetFile();

// Where a command reads and writes, and what it may do there.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool progress = false;     // draw the progress bar on err
  bool interactive = false;  // in is a terminal: existing files may be asked about
};

// `probe VIDEO`: the five information lines on out (with json, one JSON object of the clip's
// facts instead); the exit status. interrupted, when given, is polled while the file is read
// (a pipe with no data coming is left at Ctrl-C, exit 4).
// inputFormat names FFmpeg's format to read the file as (empty: found from the file).
int RunProbe(const std::string& path, Console& console, bool json = false,
             const std::atomic<bool>* interrupted = nullptr, const std::string& inputFormat = {});

// `convert VIDEO ...`: extraction and generation with the options; each written file's path
// on out, or with --report json one JSON object, however the run ends (its exit status, the
// files, what was said on err). interrupted is polled throughout (set it from a signal
// handler to stop cleanly).
int RunConvert(const ConvertOptions& options, Console& console, const std::atomic<bool>& interrupted);

// The --report json object of a run that ended before any conversion (the command line could
// not be read, memory ran out): the exit status, no files, the message.
std::string FailureReport(int exitCode, const std::string& message);

}  // namespace cli
