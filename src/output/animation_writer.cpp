/*
 * Checks animation options, fills in their defaults and makes the writer for the chosen format,
 * then runs the stages every writer shares around the format's own steps. Begin checks the size
 * against the format's facts, opens the output (a file, or memory for an empty path) and calls
 * Started; AddFrame checks the frame's size and delay and calls Encode; Finish calls Complete and
 * commits the output. A std::exception from any format step goes through Fail, which aborts the
 * writer (Dropped, then discarding the output) before throwing AnimationError, so a failed writer
 * leaves no file behind.
 */
#include "output/animation_writer.h"

#include <exception>
#include <new>
#include <thread>

#include "output/animation_output.h"
#include "output/apng_writer.h"
#include "output/avif_writer.h"
#include "output/webp_writer.h"

namespace output {
namespace {

// WebP stores sides in 14 bits; libavif's AV1 encoder (libaom) takes up to 65536 but browsers
// refuse AVIF sequences past 16384, and APNG's limit is the engine's own picture limit.
constexpr AnimationFormatFacts kFacts[kAnimationFormatCount] = {
    {"Animated WebP", "webp", 16383, true, true},
    {"Animated PNG", "png", 16384, false, true},
    // Debian 12's libavif (0.11) writes no repetition count: browsers repeat such files endlessly.
    {"Animated AVIF", "avif", 16384, true, false},
};

// Builds the range message, e.g. ("Quality", 120, 0, 100) gives "Quality 120 is outside 0 to 100".
std::string RangeText(const char* what, int value, int low, int high) {
  return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + " to " +
         std::to_string(high);
}

// Replaces each -1 that CheckAnimationOptions let through; Method and Speed are set whatever the
// format, and Quality takes AVIF's default only for AVIF, else WebP's.
AnimationOptions WithDefaults(AnimationOptions options) {
  const bool avif = options.Format == AnimationFormat::Avif;
  if (options.Quality < 0) options.Quality = avif ? kDefaultAvifQuality : kDefaultWebPQuality;
  if (options.Method < 0) options.Method = kDefaultWebPMethod;
  if (options.Speed < 0) options.Speed = kDefaultAvifSpeed;
  return options;
}

}  // namespace

// Indexes kFacts by the enum's value without a range check, so kFacts must stay in the enum's
// order (WebP, Apng, Avif).
const AnimationFormatFacts& FactsOf(AnimationFormat format) { return kFacts[static_cast<int>(format)]; }

std::string CheckAnimationOptions(const AnimationOptions& options) {
  const int format = static_cast<int>(options.Format);
  // Checked first because FactsOf and the writer switch trust the format value.
  if (format < 0 || format >= kAnimationFormatCount) return "Unknown animation format " + std::to_string(format);
  // -1 is let through as "use the default", while the message states the usable range.
  if (options.Quality < -1 || options.Quality > 100) return RangeText("Quality", options.Quality, 0, 100);
  if (options.Method < -1 || options.Method > 6) return RangeText("WebP method", options.Method, 0, 6);
  if (options.Speed < -1 || options.Speed > 10) return RangeText("AVIF speed", options.Speed, 0, 10);
  const int compression = static_cast<int>(options.Compression);
  // The range 0 to 2 follows WebPCompression's three values.
  if (compression < 0 || compression > 2) return "Unknown WebP compression " + std::to_string(compression);
  if (options.Threads < 0 || options.Threads > 256) return RangeText("Threads", options.Threads, 0, 256);
  return "";
}

std::uint16_t PlaysForCycle(CycleItem item) {
  switch (item) {
    case CycleItem::AlwaysCycling: return 0;
    case CycleItem::FiveTimes: return 5;
    case CycleItem::TwoTimes: return 2;
    case CycleItem::OneTime: return 1;
  }
  // Reached only for a value outside the enumerators, which plays endlessly.
  return 0;
}

AnimationWriter::AnimationWriter(const AnimationOptions& options) : options_(options) {}

AnimationWriter::~AnimationWriter() {
  // Derived encoders are gone by now; only the output is left to drop.
  if (output_ != nullptr && stage_ != Stage::Finished) output_->Discard();
}

int AnimationWriter::EncoderThreads() const {
  if (options_.Threads > 0) return options_.Threads;
  // hardware_concurrency may report 0 when the count is unknown; one thread is used then.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(cores);
}

// Aborts before throwing, so the temporary file is gone by the time the caller sees the error; it
// never returns.
void AnimationWriter::Fail(const std::string& message) {
  Abort();
  throw AnimationError(message);
}

void AnimationWriter::Begin(int width, int height, std::uint16_t plays, const std::string& path, bool mayReplace) {
  // A writer runs once: after Finish or Abort, Begin refuses too.
  if (stage_ != Stage::Idle) throw AnimationError("This animation was already begun");
  const AnimationFormatFacts& facts = FactsOf(options_.Format);
  if (width < 1 || height < 1 || width > facts.MaxSide || height > facts.MaxSide ||
      static_cast<std::int64_t>(width) * height > platform::Picture::kMaxPixels) {
    throw AnimationError(std::string(facts.Name) + " cannot hold " + SizeText(width, height) + " pixels: at most " +
                         SizeText(facts.MaxSide, facts.MaxSide));
  }
  width_ = width;
  height_ = height;
  plays_ = plays;
  output_ = path.empty() ? std::make_unique<AnimationOutput>() : std::make_unique<AnimationOutput>(path, mayReplace);
  // Writing is set before Started so that a failure there goes through Fail to Abort, which calls
  // Dropped and discards the output just opened.
  stage_ = Stage::Writing;
  try {
    Started();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void AnimationWriter::AddFrame(const platform::Picture& frame, int delayMs) {
  if (stage_ != Stage::Writing) throw AnimationError("No animation is being written");
  if (frame.width() != width_ || frame.height() != height_) {
    // frames_ + 1 is the one-based number of the frame being refused.
    Fail("Frame " + std::to_string(frames_ + 1) + " is " + SizeText(frame.width(), frame.height()) +
         " pixels, the animation " + SizeText(width_, height_));
  }
  if (delayMs < 0 || delayMs > kMaxDelayMs) Fail(RangeText("A delay of", delayMs, 0, kMaxDelayMs) + " milliseconds");
  try {
    Encode(frame, delayMs);
  } catch (const std::bad_alloc&) {
    Fail("Not enough memory to encode frame " + std::to_string(frames_ + 1));
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  // Counted only after Encode returns, so during the first Encode FrameCount() is still 0.
  ++frames_;
}

std::uint64_t AnimationWriter::Finish() {
  if (stage_ != Stage::Writing) throw AnimationError("No animation is being written");
  if (frames_ == 0) Fail("An animation needs at least one frame");
  try {
    Complete();
    // Complete must have written every byte before Commit puts the file in place.
    output_->Commit();
  } catch (const std::bad_alloc&) {
    Fail("Not enough memory to complete the animation");
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  // Finished is set before Dropped so that neither Abort nor the destructor discards the committed
  // output.
  stage_ = Stage::Finished;
  Dropped();
  return output_->Size();
}

void AnimationWriter::Abort() {
  // Repeated calls, and calls after Finish, do nothing.
  if (stage_ == Stage::Finished || stage_ == Stage::Aborted) return;
  // Only a writer that began has encoder state to free.
  if (stage_ == Stage::Writing) Dropped();
  if (output_ != nullptr) output_->Discard();
  stage_ = Stage::Aborted;
}

const std::vector<std::uint8_t>& AnimationWriter::Bytes() const {
  // A static empty vector lets the reference stay valid before Begin.
  static const std::vector<std::uint8_t> none;
  return output_ != nullptr ? output_->Bytes() : none;
}

std::unique_ptr<AnimationWriter> MakeAnimationWriter(const AnimationOptions& options) {
  const std::string problem = CheckAnimationOptions(options);
  if (!problem.empty()) throw AnimationError(problem);
  // The raw options are checked first, where -1 is still allowed; defaults are applied only to
  // options that passed.
  const AnimationOptions full = WithDefaults(options);
  switch (full.Format) {
    case AnimationFormat::WebP: return std::make_unique<WebPWriter>(full);
    case AnimationFormat::Apng: return std::make_unique<ApngWriter>(full);
    case AnimationFormat::Avif: return std::make_unique<AvifWriter>(full);
  }
  throw AnimationError("Unknown animation format");
}

}  // namespace output
