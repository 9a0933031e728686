#include "output/strip_palette.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "output/frame_pipeline.h"
#include "palette/color_lookup.h"

namespace output {

namespace {

// The bucket of the nearest-colour lookup's cache that a colour falls in.
inline int Bucket(int r, int g, int b) { return (r >> 3) + ((g >> 3) << 5) + ((b >> 3) << 10); }
constexpr int kBuckets = 32768;

// Frames [begin, end) of a run, split evenly into `parts` pieces.
struct Span {
  int begin;
  int end;
};
Span PartOf(int count, int parts, int part) {
  return {static_cast<int>(static_cast<std::int64_t>(count) * part / parts),
          static_cast<int>(static_cast<std::int64_t>(count) * (part + 1) / parts)};
}

bool Rethrow(std::exception_ptr error) {
  if (error) std::rethrow_exception(error);
  return true;
}

}  // namespace

StripPalette::StripPalette(int width, int height)
    : width_(width), height_(height), quantizer_(std::make_unique<palette::TColorQuantizer>(256, 8)) {}

StripPalette::~StripPalette() = default;

void StripPalette::Add(const platform::Picture& frame) {
  if (frame.width() != width_ || frame.height() != height_ || (frame.depth() != 24 && frame.depth() != 32))
    throw std::invalid_argument("A frame of the palette has another size or depth");
  quantizer_->AddPicture(frame);
  frames_.push_back(&frame);
}

std::vector<platform::Picture> StripPalette::Map(int threads, const std::function<void()>& letEventsRun) {
  std::vector<platform::Rgb> palette = quantizer_->Palette();
  // Entries after the last leaf stay black, as a reduction of one picture leaves them.
  palette.resize(256, platform::Rgb{0, 0, 0});
  const int count = Frames();
  std::vector<platform::Picture> mapped(static_cast<std::size_t>(count));
  if (count == 0 || width_ <= 0 || height_ <= 0) {
    for (platform::Picture& picture : mapped) {
      picture = platform::Picture(width_, height_, 8);
      picture.colorTable() = palette;
    }
    return mapped;
  }

  // The lookup caches, per bucket, the entry found for the first colour looked up in it, and
  // gives that entry to every later colour of the bucket. Walking the strip row by row in
  // serpentine order, the first colour of each bucket decides; so each part of the frames
  // notes its first colour per bucket, the parts are then settled in order, and every pixel
  // becomes the entry of its bucket.
  const int parts = std::max(1, std::min(count, threads));
  std::vector<std::vector<std::int32_t>> firstColour(static_cast<std::size_t>(parts));
  {
    FramePipeline pipeline(threads, letEventsRun);
    for (int part = 0; part < parts; ++part) {
      pipeline.Submit(
          [this, part, parts, count, &firstColour] {
            std::vector<std::int32_t>& first = firstColour[static_cast<std::size_t>(part)];
            first.assign(kBuckets, -1);
            const Span span = PartOf(count, parts, part);
            for (int f = span.begin; f < span.end; ++f) {
              const platform::Picture& frame = *frames_[static_cast<std::size_t>(f)];
              const int bpp = frame.bytesPerPixel();
              for (int y = 0; y < height_; ++y) {
                const std::uint8_t* row = frame.row(y);
                // Row 0 of the strip goes left to right, the next right to left, and so on.
                const bool forward = ((static_cast<std::int64_t>(f) * height_ + y) & 1) == 0;
                for (int i = 0; i < width_; ++i) {
                  const int x = forward ? i : width_ - 1 - i;
                  const std::uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * bpp;
                  std::int32_t& slot = first[static_cast<std::size_t>(Bucket(px[2], px[1], px[0]))];
                  if (slot < 0) slot = (px[2] << 16) | (px[1] << 8) | px[0];
                }
              }
            }
          },
          Rethrow);
    }
    pipeline.Finish();
  }

  palette::TFastColorLookup lookup(palette);
  std::vector<std::uint8_t> entry(kBuckets, 0);
  std::vector<bool> settled(kBuckets, false);
  for (const std::vector<std::int32_t>& first : firstColour) {
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
      const std::int32_t colour = first[static_cast<std::size_t>(bucket)];
      if (colour < 0 || settled[static_cast<std::size_t>(bucket)]) continue;
      platform::Rgb found;
      entry[static_cast<std::size_t>(bucket)] = lookup.Find((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, found);
      settled[static_cast<std::size_t>(bucket)] = true;
    }
  }
  firstColour.clear();

  FramePipeline pipeline(threads, letEventsRun);
  for (int part = 0; part < parts; ++part) {
    pipeline.Submit(
        [this, part, parts, count, &entry, &palette, &mapped] {
          const Span span = PartOf(count, parts, part);
          for (int f = span.begin; f < span.end; ++f) {
            const platform::Picture& frame = *frames_[static_cast<std::size_t>(f)];
            platform::Picture& out = mapped[static_cast<std::size_t>(f)];
            out = platform::Picture(width_, height_, 8);
            out.colorTable() = palette;
            const int bpp = frame.bytesPerPixel();
            for (int y = 0; y < height_; ++y) {
              const std::uint8_t* px = frame.row(y);
              std::uint8_t* index = out.row(y);
              for (int x = 0; x < width_; ++x, px += bpp) index[x] = entry[static_cast<std::size_t>(Bucket(px[2], px[1], px[0]))];
            }
          }
        },
        Rethrow);
  }
  pipeline.Finish();
  return mapped;
}

std::int64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize;
}

std::int64_t DefaultStripBudgetBytes() {
  const std::int64_t memory = PhysicalMemoryBytes();
  return memory > 0 ? memory / 2 : platform::Picture::kMaxPixels * 3;
}

}  // namespace output
