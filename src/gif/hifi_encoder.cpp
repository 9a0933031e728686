#include "gif/hifi_encoder.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "gif/gif_exception.h"
#include "gif/optimize.h"
#include "palette/color_reduction.h"
#include "palette/hifi_quantizer.h"

namespace gif {

using palette::BuildHifiPalette;
using palette::CollectColourCells;
using palette::PaletteError;
using palette::TColourCell;
using palette::TNearestColour;
using palette::TrueColour;

namespace {

// Frames whose palettes are built together before the choices between them are made;
// bounds the colour cells held at once.
constexpr std::size_t kPaletteBatch = 32;
// Stripes of a frame dithered side by side: one per kStripeRows rows, at most kMaxStripes.
constexpr int kStripeRows = 24;
constexpr int kMaxStripes = 16;
// The most (squared distance) the lossy matching ever strays from a pixel's own colour.
constexpr double kMaxLossy = 4000;

// The pixel marker for "leave what is shown" while a frame is dithered; palettes of
// animation frames hold at most 255 entries, so it never names a colour.
constexpr std::uint8_t kKeep = 255;

int ThreadCount(const HifiSettings& settings, std::size_t jobs) {
  int threads = settings.threads > 0 ? settings.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, threads);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), std::max<std::size_t>(jobs, 1)));
}

// Runs job(i) for i in [0, count) on up to `threads` threads; the first exception is rethrown.
template <class Job>
void ParallelFor(std::size_t count, int threads, const Job& job) {
  if (threads <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (std::size_t i = next++; i < count && !failed.load(); i = next++) {
      try {
        job(i);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

int AnimationPaletteSize(int colours) { return std::max(1, std::clamp(colours, 2, 256) - 1); }

// Floyd-Steinberg over one frame in serpentine order, with the error scaled by the
// strength and limited per channel. When canvas holds what is shown so far (frame > 0),
// a pixel keeps it (index kKeep) where the wanted colour is within the change threshold
// of it, or where it is at least as near to the error-corrected colour as the best
// palette entry. canvas receives what is shown after the frame.
//
// Only rows first..last-1 are done, so stripes of a frame can be dithered side by side;
// the error starts from nothing at the top of each stripe. indices holds the whole frame.
//
// sent holds, per pixel and channel, the error the pixel passed on when it was last
// drawn. A kept pixel passes on that same error again rather than its new one, so below
// and beside a change the accumulated error settles back to what it was and the dither of
// unchanged areas does not shift (it would otherwise crawl away from every change).
void DiffuseRows(const platform::Picture& target, const platform::Picture* before,
                 const std::vector<platform::Rgb>& palette, const TNearestColour& nearest, bool haveCanvas,
                 platform::Picture& canvas,
                 std::vector<std::int16_t>& sent, const HifiSettings& settings, std::vector<std::uint8_t>& indices,
                 int first, int last) {
  const int width = target.width();
  const int bpp = target.bytesPerPixel();
  const int strength = std::clamp(settings.ditherPercent, 0, 100);
  const int threshold = std::max(settings.changeThreshold, 0);
  const int keepBias = std::max(settings.keepBias, 0);
  const int runBias = std::max(settings.runBias, 0);
  // Two rows of accumulated error (the pixel's row, then the one below) in
  // kHifiDiffusionUnit steps, laid out as SpreadError expects.
  const std::size_t cells = (static_cast<std::size_t>(width) + 4) * 3;
  std::vector<std::int32_t> rowA(cells, 0), rowB(cells, 0);
  std::int32_t* rows[2] = {rowA.data(), rowB.data()};

  for (int y = first; y < last; ++y) {
    const bool forward = (y % 2) == 0;
    const int d = forward ? 1 : -1;
    const std::uint8_t* in = target.row(y);
    std::uint8_t* shown = canvas.row(y);
    std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * width;
    int hint = -1;
    int previous = -1;  // the last colour drawn on this row
    for (int i = 0; i < width; ++i) {
      const int x = forward ? i : width - 1 - i;
      const std::uint8_t* px = in + x * bpp;
      const int tr = px[2], tg = px[1], tb = px[0];
      const std::int32_t* acc = rows[0] + (x + 2) * 3;
      const int vr = palette::HifiCorrect(tr, acc[0]);
      const int vg = palette::HifiCorrect(tg, acc[1]);
      const int vb = palette::HifiCorrect(tb, acc[2]);
      std::uint8_t* sp = shown + x * 3;
      int sr, sg, sb;
      bool keep = false;
      if (haveCanvas) {
        const int cr = sp[2], cg = sp[1], cb = sp[0];
        const int wr = tr - cr, wg = tg - cg, wb = tb - cb;
        keep = wr * wr + wg * wg + wb * wb <= threshold;
        // A pixel the source did not change shows what was chosen for it before.
        if (!keep && before != nullptr) {
          const std::uint8_t* old = before->row(y) + x * before->bytesPerPixel();
          keep = old[0] == px[0] && old[1] == px[1] && old[2] == px[2];
        }
      }
      int index = 0;
      if (!keep) {
        int distance = 0;
        index = nearest.Find(vr, vg, vb, distance, hint);
        hint = index;
        const int best = distance;
        if (runBias > 0 && previous >= 0 && previous != index) {
          const platform::Rgb& p = palette[static_cast<std::size_t>(previous)];
          const int pr = vr - p.r, pg = vg - p.g, pb = vb - p.b;
          const int d = pr * pr + pg * pg + pb * pb;
          if (d <= distance + runBias) {
            index = previous;
            distance = d;
          }
        }
        if (haveCanvas) {
          // What is shown stays when a run could have drawn it too.
          const int cr = vr - sp[2], cg = vg - sp[1], cb = vb - sp[0];
          keep = cr * cr + cg * cg + cb * cb <= best + std::max(keepBias, runBias);
        }
      }
      if (keep) {
        sr = sp[2], sg = sp[1], sb = sp[0];
        out[x] = kKeep;
      } else {
        const platform::Rgb& p = palette[static_cast<std::size_t>(index)];
        sr = p.r, sg = p.g, sb = p.b;
        out[x] = static_cast<std::uint8_t>(index);
        previous = index;
        sp[0] = p.b, sp[1] = p.g, sp[2] = p.r;
      }
      std::int16_t* memory = sent.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      if (!keep) {
        memory[0] = static_cast<std::int16_t>(std::clamp(vr - sr, -palette::kHifiErrorLimit, palette::kHifiErrorLimit));
        memory[1] = static_cast<std::int16_t>(std::clamp(vg - sg, -palette::kHifiErrorLimit, palette::kHifiErrorLimit));
        memory[2] = static_cast<std::int16_t>(std::clamp(vb - sb, -palette::kHifiErrorLimit, palette::kHifiErrorLimit));
      }
      if (strength > 0) {
        const int er = memory[0] * strength;
        const int eg = memory[1] * strength;
        const int eb = memory[2] * strength;
        if ((er | eg | eb) != 0) palette::SpreadError<palette::kFloydSteinbergKernel>(rows, x, d, er, eg, eb);
      }
    }
    std::fill(rows[0], rows[0] + cells, 0);
    std::swap(rows[0], rows[1]);
  }
}

// The smallest rectangle holding every pixel a frame changes (not kKeep); empty when none.
struct Rectangle {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  bool Empty() const { return right < left || bottom < top; }
};

Rectangle ChangedRectangle(const std::vector<std::uint8_t>& indices, int width, int height) {
  Rectangle r{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    int first = 0;
    while (first < width && row[first] == kKeep) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (row[last] == kKeep) --last;
    r.left = std::min(r.left, first);
    r.right = std::max(r.right, last);
    r.top = std::min(r.top, y);
    r.bottom = y;
  }
  return r;
}

// Lossy matching for LZW: walks the rectangle's pixels in the order the encoder reads them,
// following the string table LZW builds. Where the next pixel would end the string matched
// so far, but another colour would continue it and lies within `tolerance` (squared
// distance) of how near the pixel's own colour is to the wanted one, that colour is drawn
// instead: the strings grow longer and the codes fewer. Kept (transparent) pixels are never
// changed, nor changed into. canvas receives the colours drawn instead.
void LossyMatch(std::vector<std::uint8_t>& indices, int width, const Rectangle& r,
                const std::vector<platform::Rgb>& palette, const platform::Picture& target, platform::Picture& canvas,
                int tolerance) {
  constexpr int kCodes = 4096;
  constexpr int kFirstFree = 258;  // after 256 single colours, a clear and an end code
  // child[code * 256 + symbol]: the code of the string `code` followed by `symbol`, or -1.
  thread_local std::vector<std::int16_t> child(static_cast<std::size_t>(kCodes) * 256, -1);
  std::vector<std::int16_t> firstChild(kCodes, -1), nextSibling(kCodes, -1);
  std::vector<std::uint8_t> symbolOf(kCodes, 0);
  std::vector<std::uint32_t> used;  // child cells set, to clear them again
  int next = kFirstFree;
  auto clear = [&] {
    for (const std::uint32_t cell : used) child[cell] = -1;
    used.clear();
    std::fill(firstChild.begin(), firstChild.end(), -1);
    next = kFirstFree;
  };
  auto distance = [&](int index, const std::uint8_t* want) {
    const platform::Rgb& c = palette[static_cast<std::size_t>(index)];
    const int dr = c.r - want[2], dg = c.g - want[1], db = c.b - want[0];
    return dr * dr + dg * dg + db * db;
  };
  const int bpp = target.bytesPerPixel();
  int current = -1;
  for (int y = r.top; y <= r.bottom; ++y) {
    std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    const std::uint8_t* want = target.row(y);
    for (int x = r.left; x <= r.right; ++x) {
      int p = row[x];
      if (current < 0) {
        current = p;
        continue;
      }
      const std::int16_t found = child[static_cast<std::size_t>(current) * 256 + static_cast<std::size_t>(p)];
      if (found >= 0) {
        current = found;
        continue;
      }
      if (p != kKeep) {
        const std::uint8_t* w = want + x * bpp;
        const int limit = distance(p, w) + tolerance;
        int best = -1, bestDistance = limit + 1;
        for (int c = firstChild[static_cast<std::size_t>(current)]; c >= 0; c = nextSibling[static_cast<std::size_t>(c)]) {
          const int q = symbolOf[static_cast<std::size_t>(c)];
          if (q == kKeep) continue;
          const int d = distance(q, w);
          if (d < bestDistance || (d == bestDistance && c < best)) {
            bestDistance = d;
            best = c;
          }
        }
        if (best >= 0) {
          const int q = symbolOf[static_cast<std::size_t>(best)];
          row[x] = static_cast<std::uint8_t>(q);
          std::uint8_t* shown = canvas.row(y) + x * 3;
          const platform::Rgb& c = palette[static_cast<std::size_t>(q)];
          shown[0] = c.b, shown[1] = c.g, shown[2] = c.r;
          current = best;
          continue;
        }
      }
      if (next < kCodes - 1) {
        const std::uint32_t cell = static_cast<std::uint32_t>(current) * 256 + static_cast<std::uint32_t>(p);
        child[cell] = static_cast<std::int16_t>(next);
        used.push_back(cell);
        symbolOf[static_cast<std::size_t>(next)] = static_cast<std::uint8_t>(p);
        nextSibling[static_cast<std::size_t>(next)] = firstChild[static_cast<std::size_t>(current)];
        firstChild[static_cast<std::size_t>(current)] = static_cast<std::int16_t>(next);
        ++next;
      } else {
        clear();
      }
      current = p;
    }
  }
  clear();
}

// Adds one dithered frame to doc: cut to the rectangle of pixels it changes, with a local
// table of the colours it uses and a transparent entry when it keeps any pixel. A frame
// that changes nothing adds its delay to the frame before instead.
void AppendChangedFrame(TGIFImage& doc, const std::vector<std::uint8_t>& indices, int width, const Rectangle& r,
                        const std::vector<platform::Rgb>& palette, std::uint32_t delay,
                        std::optional<std::uint16_t> loopCount, TGIFGraphicControlExtension*& lastControl) {
  if (r.Empty()) {
    // Nothing changes: the frame before is shown longer.
    if (lastControl != nullptr)
      lastControl->SetDelay(AddDelays(static_cast<std::uint16_t>(lastControl->Delay()),
                                      static_cast<std::uint16_t>(std::min<std::uint32_t>(delay, 0xFFFF))));
    return;
  }
  const int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  const int w = right - left + 1;
  const int h = bottom - top + 1;

  // The colours the rectangle uses, in palette order, then the transparent entry.
  std::array<int, 256> remap;
  remap.fill(-1);
  bool keeps = false;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
    for (int x = left; x <= right; ++x) {
      if (row[x] == kKeep) keeps = true;
      else remap[row[x]] = 0;
    }
  }
  std::vector<platform::Rgb> table;
  for (std::size_t e = 0; e < palette.size(); ++e) {
    if (remap[e] < 0) continue;
    remap[e] = static_cast<int>(table.size());
    table.push_back(palette[e]);
  }
  const int transparent = keeps ? static_cast<int>(table.size()) : -1;
  if (keeps) table.push_back(platform::Rgb{0, 0, 0});
  remap[kKeep] = transparent;

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = indices.data() + static_cast<std::size_t>(top + y) * width + left;
    std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(remap[row[x]]);
  }

  auto frame = std::make_unique<TGIFSubImage>(&doc);
  TGIFSubImage* f = frame.get();
  f->SetPixels(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(w),
               static_cast<std::uint16_t>(h), std::move(pixels));
  f->ColorMap().Assign(table);
  doc.Images().Add(std::move(frame));
  if (doc.FrameCount() == 1 && loopCount.has_value()) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(f);
    loop->SetLoopCount(*loopCount);
    f->Extensions().Add(std::move(loop));
  }
  auto control = std::make_unique<TGIFGraphicControlExtension>(f);
  control->SetDisposal(1);
  control->SetDelay(delay);
  if (transparent >= 0) {
    control->SetTransparent(true);
    control->SetTransparentColorIndex(transparent);
  }
  lastControl = f->Extensions().Add(std::move(control));
}

}  // namespace

HifiPalettes PlanHifiPalettes(const std::vector<platform::Picture>& frames, const HifiSettings& settings) {
  HifiPalettes result;
  result.colours = settings.colours;
  result.perFrame.resize(frames.size());
  result.meanError.resize(frames.size());
  const int size = AnimationPaletteSize(settings.colours);
  const double keep = 1.0 + std::max(settings.paletteKeepPercent, 0) / 100.0;
  std::vector<std::vector<TColourCell>> cells(std::min(kPaletteBatch, frames.size()));
  for (std::size_t first = 0; first < frames.size(); first += kPaletteBatch) {
    const std::size_t count = std::min(kPaletteBatch, frames.size() - first);
    ParallelFor(count, ThreadCount(settings, count), [&](std::size_t k) {
      platform::Picture scratch;
      cells[k] = CollectColourCells(TrueColour(frames[first + k], scratch));
      result.perFrame[first + k] = BuildHifiPalette(cells[k], size);
      result.meanError[first + k] = PaletteError(cells[k], result.perFrame[first + k]);
    });
    // The frame before's palette is kept while it serves about as well: the dither of
    // unchanged areas then stays where it was.
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = first + k;
      if (i == 0) continue;
      const std::vector<platform::Rgb>& before = result.perFrame[i - 1];
      if (before == result.perFrame[i] || before.empty()) continue;
      const double kept = PaletteError(cells[k], before);
      if (kept <= result.meanError[i] * keep + 0.25) {
        result.perFrame[i] = before;
        result.meanError[i] = kept;
      }
    }
  }
  return result;
}

struct THifiPalettePlanner::Slot {
  bool done = false;
  std::vector<TColourCell> cells;  // kept until the frame's choice is made
};

THifiPalettePlanner::THifiPalettePlanner(const HifiSettings& settings)
    : settings_(settings),
      size_(AnimationPaletteSize(settings.colours)),
      keep_(1.0 + std::max(settings.paletteKeepPercent, 0) / 100.0) {
  result_.colours = settings.colours;
  const int threads = ThreadCount(settings, 1 << 20);
  for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

THifiPalettePlanner::~THifiPalettePlanner() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void THifiPalettePlanner::Add(const platform::Picture& frame) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    const std::size_t index = slots_.size();
    slots_.push_back(std::make_unique<Slot>());
    result_.perFrame.emplace_back();
    result_.meanError.push_back(0);
    queue_.emplace_back(index, frame);
    DecideReady();
  }
  wake_.notify_one();
}

void THifiPalettePlanner::Work() {
  for (;;) {
    std::pair<std::size_t, platform::Picture> job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    std::vector<TColourCell> cells;
    std::vector<platform::Rgb> palette;
    double error = 0;
    std::exception_ptr failure;
    try {
      platform::Picture scratch;
      cells = CollectColourCells(TrueColour(job.second, scratch));
      job.second = platform::Picture();
      palette = BuildHifiPalette(cells, size_);
      error = PaletteError(cells, palette);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      Slot& slot = *slots_[job.first];
      slot.cells = std::move(cells);
      result_.perFrame[job.first] = std::move(palette);
      result_.meanError[job.first] = error;
      slot.done = true;
      if (failure && !failure_) failure_ = failure;
    }
    done_.notify_all();
  }
}

void THifiPalettePlanner::DecideReady() {
  while (decided_ < slots_.size() && slots_[decided_]->done) {
    Decide(decided_);
    ++decided_;
  }
}

// As PlanHifiPalettes decides: the frame before's palette is kept while it serves about as well.
void THifiPalettePlanner::Decide(std::size_t i) {
  Slot& slot = *slots_[i];
  if (i > 0) {
    const std::vector<platform::Rgb>& before = result_.perFrame[i - 1];
    if (!(before == result_.perFrame[i]) && !before.empty()) {
      const double kept = PaletteError(slot.cells, before);
      if (kept <= result_.meanError[i] * keep_ + 0.25) {
        result_.perFrame[i] = before;
        result_.meanError[i] = kept;
      }
    }
  }
  slot.cells = std::vector<TColourCell>();
}

HifiPalettes THifiPalettePlanner::Finish() {
  std::unique_lock<std::mutex> guard(lock_);
  done_.wait(guard, [this] {
    DecideReady();
    return decided_ == slots_.size() || failure_ != nullptr;
  });
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

void EncodeHighFidelity(const std::vector<platform::Picture>& frames, const std::vector<std::uint32_t>& delays,
                        const HifiSettings& settings, TGIFImage& doc, std::optional<std::uint16_t> loopCount,
                        const HifiPalettes* palettes, std::vector<platform::Picture>* shown) {
  if (delays.size() != frames.size()) throw std::invalid_argument("one delay per frame is needed");
  if (shown != nullptr) shown->clear();
  if (frames.empty()) return;
  const int width = frames.front().width();
  const int height = frames.front().height();
  for (const platform::Picture& frame : frames)
    if (frame.width() != width || frame.height() != height)
      throw GIFException("The frames of an animation must all have the same size");
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    throw GIFException("A GIF frame must be 1 to 65535 pixels on each side");

  HifiPalettes planned;
  if (palettes == nullptr || palettes->colours != settings.colours || palettes->perFrame.size() != frames.size() ||
      palettes->meanError.size() != frames.size()) {
    planned = PlanHifiPalettes(frames, settings);
    palettes = &planned;
  }

  doc.Header().SetScreenWidth(static_cast<std::uint16_t>(width));
  doc.Header().SetScreenHeight(static_cast<std::uint16_t>(height));
  for (const std::vector<platform::Rgb>& palette : palettes->perFrame)
    if (palette.empty()) throw GIFException("A frame without colours cannot be encoded");

  // Each stripe of rows depends only on the same stripe of the frame before (through what
  // is shown there), so the stripes run side by side through a batch of frames.
  // The stripes are fixed by the height alone, so the file does not depend on the number of
  // threads that made it.
  const int stripes = std::clamp(height / kStripeRows, 1, kMaxStripes);
  const int threads = ThreadCount(settings, static_cast<std::size_t>(stripes));
  platform::Picture canvas(width, height, 24);
  std::vector<std::int16_t> sent(static_cast<std::size_t>(width) * height * 3, 0);
  TGIFGraphicControlExtension* lastControl = nullptr;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  platform::Picture previous;  // the frame before, as wanted
  if (shown != nullptr) shown->reserve(frames.size());

  for (std::size_t i = 0; i < frames.size(); ++i) {
    platform::Picture scratch;
    const platform::Picture& target = TrueColour(frames[i], scratch);
    const std::vector<platform::Rgb>& palette = palettes->perFrame[i];
    const TNearestColour nearest(palette);
    ParallelFor(static_cast<std::size_t>(stripes), threads, [&](std::size_t stripe) {
      const int first = static_cast<int>(static_cast<std::int64_t>(height) * static_cast<std::int64_t>(stripe) / stripes);
      const int last = static_cast<int>(static_cast<std::int64_t>(height) * static_cast<std::int64_t>(stripe + 1) / stripes);
      DiffuseRows(target, i > 0 ? &previous : nullptr, palette, nearest, i > 0, canvas, sent, settings, indices, first,
                  last);
    });
    const Rectangle changed = ChangedRectangle(indices, width, height);
    // The lossy matching strays more where the palette is far from the frame's colours anyway.
    const int tolerance = static_cast<int>(std::min(
        kMaxLossy, std::max(settings.lossy, 0) + palettes->meanError[i] * std::max(settings.lossyPercent, 0) / 100.0));
    if (!changed.Empty() && tolerance > 0) LossyMatch(indices, width, changed, palette, target, canvas, tolerance);
    if (shown != nullptr) shown->push_back(canvas);
    AppendChangedFrame(doc, indices, width, changed, palette, delays[i], loopCount, lastControl);
    previous = target;
  }
}

}  // namespace gif
