// The two commands of mottlecast-cli: `probe` and `convert`, over the conversion engine.
#pragma once

#include <atomic>
#include <iosfwd>
#include <optional>
#include <string>

#include "output/clip_facts.h"
#include "cli/command_line.h"
#include "output/extraction.h"
#include "output/generation.h"

namespace video {
class TFFDecoder;
}

namespace cli {

using output::ClipFacts;
using output::ConstrainedSize;
using output::DeriveClipFacts;
using output::FormatLongTime;
using output::OutputSize;
using output::ProbeLines;

// A clip opened as the main window's load opens it, or why that failed.
struct LoadedClip {
  std::optional<ClipFacts> facts;  // empty when the load failed
  int videoStreams = -1;           // the decoder's VideoStreamCount
  int exitCode = kExitDone;        // kExitInput when the load failed
  std::string message;             // one line for standard error when it failed
};

// Opens path in decoder and derives the clip facts. A missing file, a file FFmpeg cannot
// open or probe, and a clip whose values cannot be derived all fail with exit status 2.
LoadedClip LoadClip(video::TFFDecoder& decoder, const std::string& path);

// The stretch, the output size and everything else a conversion hands to the engine, as
// the windows would hold them for the same choices. Throws UsageError for a stretch that
// does not fit the clip.
struct ConversionPlan {
  output::ExtractionSettings extraction;
  output::GenerationSettings generation;
};
ConversionPlan PlanConversion(const ConvertOptions& options, const ClipFacts& facts, const std::string& videoPath);

// Where a command reads and writes, and what it may do there.
struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool progress = false;     // draw the progress bar on err
  bool interactive = false;  // in is a terminal: existing files may be asked about
};

// `probe VIDEO`: the five information lines on out (with json, one JSON object of the clip's
// facts instead); the exit status.
int RunProbe(const std::string& path, Console& console, bool json = false);

// `convert VIDEO ...`: extraction and generation with the options; each written file's path
// on out. interrupted is polled throughout (set it from a signal handler to stop cleanly).
int RunConvert(const ConvertOptions& options, Console& console, const std::atomic<bool>& interrupted);

}  // namespace cli
