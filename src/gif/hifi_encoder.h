// The high-fidelity colour mode for animations: a palette per frame (Wu's split refined by
// k-means, kept from the previous frame while it still serves as well), error diffusion
// with a strength limit that prefers what the viewer already shows, pixels that need no
// change left transparent and cropped away, and lossy matching that lets LZW strings run
// on through colours nearly as good.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gif/gif_image.h"
#include "platform/picture.h"

namespace gif {

// The knobs of the mode. The defaults give its best pictures; the size search of
// output/fit_size lowers them step by step.
struct HifiSettings {
  // Palette entries per frame, 2..256 (one of them goes to transparency after frame 0).
  int colours = 256;
  // Share of each pixel's error that diffusion passes on, 0 (none) to 100 percent. Full
  // strength scatters noise that costs bytes and, measured, fidelity too; a part of it
  // still breaks up the bands of smooth gradients.
  int ditherPercent = 20;
  // A pixel whose wanted colour lies within this squared sRGB distance (summed over the
  // channels) of what the viewer already shows there is left as it is (transparent).
  // 0: only where the shown colour is at least as near as any palette entry.
  int changeThreshold = 12;
  // How much nearer (squared distance) the best palette entry must be than what is shown
  // before a pixel is changed: a little inertia keeps the dither of still areas still, and
  // in a slow pan across gradients it keeps most of each frame as it was (measured: 0.85x
  // the bytes of 24 at 0.5 dB less, still ahead of gifski in both).
  int keepBias = 40;
  // How much nearer (squared distance) the best palette entry must be than the colour drawn
  // just before on the row to be drawn instead: runs of one index cost LZW little.
  int runBias = 0;
  // Lossy matching for LZW: a colour that continues the string LZW has matched so far is
  // drawn instead of the pixel's own when it is farther from the wanted colour by at most
  // `lossy` (squared distance) plus `lossyPercent` percent of the frame's mean squared
  // palette error: a little everywhere, more in grain and fine detail where the palette
  // is far from the picture anyway. Both 0 draw every pixel as dithered.
  int lossy = 30;
  int lossyPercent = 100;
  // How much a frame's palette may lose against a fresh one and still be kept for the
  // next frame, in percent of the fresh palette's error. Keeping it keeps the dither still.
  int paletteKeepPercent = 4;
  // Worker threads for the palettes; 0 picks the machine's count.
  int threads = 0;

  friend bool operator==(const HifiSettings&, const HifiSettings&) = default;
};

// The palettes of a run of frames for one colour count: the expensive half of the
// encoding, kept so several encodings of the same frames (the size search) share it.
struct HifiPalettes {
  int colours = 0;
  std::vector<std::vector<platform::Rgb>> perFrame;
  // Per frame: the mean squared error (per pixel, summed over the channels) of showing its
  // colours through its palette, before dithering.
  std::vector<double> meanError;
};

// Builds the palette of every frame (in parallel), choosing for each frame after the first
// between its own palette and the one the frame before used.
HifiPalettes PlanHifiPalettes(const std::vector<platform::Picture>& frames, const HifiSettings& settings);

// The same planning as PlanHifiPalettes, done while the frames are still coming: each added
// frame's colours and fresh palette are worked out on worker threads at once (so the work
// overlaps whatever makes the frames, such as decoding), and the choices between palettes
// are made in frame order as results arrive. Finish gives exactly what PlanHifiPalettes
// would give for the same frames and settings. One caller thread.
class THifiPalettePlanner {
 public:
  explicit THifiPalettePlanner(const HifiSettings& settings);
  // Stops the workers (waiting for the frame each is on).
  ~THifiPalettePlanner();
  THifiPalettePlanner(const THifiPalettePlanner&) = delete;
  THifiPalettePlanner& operator=(const THifiPalettePlanner&) = delete;

  // Queues a copy of frame (24- or 32-bit; 8-bit through its colour table).
  void Add(const platform::Picture& frame);
  // Waits for every frame queued and returns the palettes. Rethrows a worker's failure.
  HifiPalettes Finish();

 private:
  struct Slot;
  void Work();
  void DecideReady();  // under lock_
  void Decide(std::size_t i);

  HifiSettings settings_;
  int size_;
  double keep_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::pair<std::size_t, platform::Picture>> queue_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::size_t decided_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  HifiPalettes result_;
  std::vector<std::thread> workers_;
};

// Encodes the frames (24- or 32-bit, all of one size) into doc, which must be empty: frame
// 0 whole, each later frame cut to the rectangle of pixels it changes, with a local colour
// table of the colours it uses plus a transparent entry when it keeps any pixel. A frame
// that changes nothing is not written; its delay goes to the frame before. Every frame
// gets a graphic control extension (delay in hundredths, disposal 1: leave in place);
// frame 0 gets a looping extension first when loopCount has a value. delays has one entry
// per frame. palettes may come from PlanHifiPalettes for the same frames and colour count;
// when null they are planned here. shown, when given, receives what a viewer displays
// after each source frame (24-bit), one picture per source frame.
void EncodeHighFidelity(const std::vector<platform::Picture>& frames, const std::vector<std::uint32_t>& delays,
                        const HifiSettings& settings, TGIFImage& doc, std::optional<std::uint16_t> loopCount,
                        const HifiPalettes* palettes = nullptr, std::vector<platform::Picture>* shown = nullptr);

}  // namespace gif
