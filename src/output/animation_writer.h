// Animated WebP, APNG and animated AVIF: one streaming writer per format behind one interface,
// driven frame by frame like the GIF (begin, add frames, finish or abort).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/output_types.h"
#include "platform/picture.h"

namespace output {

class AnimationOutput;

enum class AnimationFormat { WebP = 0, Apng, Avif };
inline constexpr int kAnimationFormatCount = 3;

// How WebP frames are compressed: lossy (VP8), lossless (VP8L), or per frame whichever of the
// two is smaller.
enum class WebPCompression { Lossy = 0, Lossless, Mixed };

// The defaults an option of -1 stands for, chosen on the bench clips (bench/formats/run.sh, the
// same 50 frames for every encoder). WebP quality 65 gives about half the bytes of a
// best-quality GIF of those frames or less, at a brightness SSIM at least the GIF's: fine
// test-pattern detail 0.51x (SSIM 0.985 against 0.967), grain 0.45x (0.985 against 0.981),
// smooth gradients 0.04x (equal); 60 would miss the gradients' SSIM, 70 give 0.54x on the
// detail. Method 4 is libwebp's own balance (6 took 25 times as long for 3% less). AVIF quality
// 60 is quantizer 25, avifenc's own middle; speed 6 is libaom's fastest good-quality speed and
// avifenc's default (7 and up drop to libaom's real-time mode: 2.4 times the bytes on the detail clip).
inline constexpr int kDefaultWebPQuality = 65;
inline constexpr int kDefaultWebPMethod = 4;
inline constexpr int kDefaultAvifQuality = 60;
inline constexpr int kDefaultAvifSpeed = 6;

// The choices a writer is made with; CheckAnimationOptions says whether they are usable.
struct AnimationOptions {
  AnimationFormat Format = AnimationFormat::WebP;
  // WebP (lossy and the lossy half of mixed) and AVIF: 0 (smallest file) to 100 (best
  // picture); for lossless WebP how hard the encoder tries. -1: the format's default.
  int Quality = -1;
  WebPCompression Compression = WebPCompression::Lossy;
  // WebP: libwebp's method, 0 (fastest) to 6 (smallest file). -1: kDefaultWebPMethod.
  int Method = -1;
  // Lossy WebP: libwebp's sharp RGB to YUV conversion, for thin edges of saturated colour (text,
  // lines, cartoons): on the bench's detail clip +1.4 dB RGB PSNR for 15% more bytes and a third
  // more time, but a lower brightness SSIM; on video it only costs, so it is off by default.
  bool SharpColour = false;
  // AVIF: the AV1 encoder's speed, 0 (slowest, smallest file) to 10 (fastest). -1: kDefaultAvifSpeed.
  int Speed = -1;
  // AVIF: colour at full resolution (4:4:4) instead of a quarter (4:2:0).
  bool FullChroma = false;
  // Threads an encoder may use: 0 one per core, 1 none besides the caller's (AVIF uses at
  // least two, so that its bytes never depend on the machine).
  int Threads = 0;
};

// What each format can hold, for front ends to offer only what works.
struct AnimationFormatFacts {
  const char* Name;        // "Animated WebP"
  const char* Extension;   // "webp" (no dot)
  int MaxSide;             // the largest width or height the format or its encoder takes
  bool HasQuality;         // Quality means something
  bool HonoursPlays;       // the play count is written (else the file always repeats endlessly)
};
const AnimationFormatFacts& FactsOf(AnimationFormat format);

// Empty when the options are usable, else a message naming the value and its range.
std::string CheckAnimationOptions(const AnimationOptions& options);

// How many times an animation of these formats is shown for a Cycle choice: 0 endlessly, then
// 5, 2 and 1 (the GIF's LoopCount counts repeats after the first showing; these formats count showings).
std::uint16_t PlaysForCycle(CycleItem item);

// Every failure of a writer: a message the user can act on (the file, and the system's
// reason, such as "No space left on device").
class AnimationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One animation being written. Begin, then AddFrame for each frame in order, then Finish;
// Abort (or destruction) at any point before Finish leaves nothing behind. Memory stays that of
// a few frames plus whatever the format's encoder keeps of the frames already encoded (WebP and
// AVIF hold the compressed frames until Finish; APNG goes to the file as it comes).
class AnimationWriter {
 public:
  virtual ~AnimationWriter();
  AnimationWriter(const AnimationWriter&) = delete;
  AnimationWriter& operator=(const AnimationWriter&) = delete;

  // Starts an animation of width x height pixels shown `plays` times (0 endlessly) at `path`,
  // through a temporary file beside it (the target is untouched until Finish). An empty path
  // keeps the file in memory (Bytes() after Finish), for size estimates. mayReplace false keeps
  // a file that is at `path` by the time Finish renames. Throws AnimationError when the size is
  // outside the format's range or the folder cannot take a file.
  void Begin(int width, int height, std::uint16_t plays, const std::string& path, bool mayReplace = true);
  // Adds a frame (8 bits through its colour table, 24 or 32 bits; the fourth byte is not
  // alpha) shown for delayMs milliseconds (0 to kMaxDelayMs). Throws AnimationError for a frame
  // of another size, a bad delay, or an encoder or write failure; the writer is then aborted.
  void AddFrame(const platform::Picture& frame, int delayMs);
  // Completes the file and renames it into place; its size in bytes. Throws AnimationError
  // (after aborting) without frames or when the file cannot be completed.
  std::uint64_t Finish();
  // Drops everything written so far; the temporary file is removed. Safe at any time, twice too.
  void Abort();

  // The largest delay every format can store exactly enough (APNG's 16-bit fraction, libwebp's 24-bit count).
  static constexpr int kMaxDelayMs = 655350;

  AnimationFormat Format() const { return options_.Format; }
  const AnimationOptions& Options() const { return options_; }
  int FrameCount() const { return frames_; }
  // The finished file when Begin was given no path.
  const std::vector<std::uint8_t>& Bytes() const;

 protected:
  // `options` passed CheckAnimationOptions, with every -1 replaced by its default.
  explicit AnimationWriter(const AnimationOptions& options);

  // Format's own steps; each throws AnimationError (or anything, which becomes one).
  virtual void Started() = 0;
  virtual void Encode(const platform::Picture& frame, int delayMs) = 0;
  // Writes whatever is still to be written to Output(); the base class commits.
  virtual void Complete() = 0;
  // Frees the encoder's state after an abort.
  virtual void Dropped() {}

  AnimationOutput& Output() { return *output_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint16_t Plays() const { return plays_; }
  int EncoderThreads() const;

 private:
  enum class Stage { Idle, Writing, Finished, Aborted };
  void Fail(const std::string& message);

  AnimationOptions options_;
  Stage stage_ = Stage::Idle;
  int width_ = 0;
  int height_ = 0;
  std::uint16_t plays_ = 0;
  int frames_ = 0;
  std::unique_ptr<AnimationOutput> output_;
};

// A writer for options.Format; throws AnimationError when CheckAnimationOptions refuses the options.
std::unique_ptr<AnimationWriter> MakeAnimationWriter(const AnimationOptions& options);

}  // namespace output
