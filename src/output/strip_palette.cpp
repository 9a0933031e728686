#include "output/strip_palette.h"

#include <sys/statvfs.h>

#include <stdexcept>

#include "palette/color_lookup.h"

namespace output {

namespace {

// The bucket of the nearest-colour lookup's cache that a colour falls in.
inline int Bucket(int r, int g, int b) { return (r >> 3) + ((g >> 3) << 5) + ((b >> 3) << 10); }
constexpr int kBuckets = 32768;

}  // namespace

StripPalette::StripPalette(int width, int height)
    : width_(width),
      height_(height),
      quantizer_(std::make_unique<palette::TColorQuantizer>(256, 8)),
      firstColour_(kBuckets, -1) {}

StripPalette::~StripPalette() = default;

void StripPalette::CheckFrame(const platform::Picture& frame) const {
  if (frame.width() != width_ || frame.height() != height_ || (frame.depth() != 24 && frame.depth() != 32))
    throw std::invalid_argument("A frame of the palette has another size or depth");
}

void StripPalette::Add(const platform::Picture& frame) {
  CheckFrame(frame);
  if (settled_) throw std::logic_error("A frame was added to a settled palette");
  quantizer_->AddPicture(frame);
  // The lookup caches, per bucket, the entry found for the first colour looked up in it, and
  // gives that entry to every later colour of the bucket. Walking the strip row by row in
  // serpentine order, the first colour of each bucket decides.
  const int bpp = frame.bytesPerPixel();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = frame.row(y);
    // Row 0 of the strip goes left to right, the next right to left, and so on.
    const bool forward = ((static_cast<std::int64_t>(frames_) * height_ + y) & 1) == 0;
    for (int i = 0; i < width_; ++i) {
      const int x = forward ? i : width_ - 1 - i;
      const std::uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * bpp;
      std::int32_t& slot = firstColour_[static_cast<std::size_t>(Bucket(px[2], px[1], px[0]))];
      if (slot < 0) slot = (px[2] << 16) | (px[1] << 8) | px[0];
    }
  }
  ++frames_;
}

void StripPalette::Settle() {
  if (settled_) return;
  palette_ = quantizer_->Palette();
  // Entries after the last leaf stay black, as a reduction of one picture leaves them.
  palette_.resize(256, platform::Rgb{0, 0, 0});
  palette::TFastColorLookup lookup(palette_);
  entry_.assign(kBuckets, 0);
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const std::int32_t colour = firstColour_[static_cast<std::size_t>(bucket)];
    if (colour < 0) continue;
    platform::Rgb found;
    entry_[static_cast<std::size_t>(bucket)] = lookup.Find((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, found);
  }
  quantizer_.reset();
  settled_ = true;
}

platform::Picture StripPalette::Map(const platform::Picture& frame) const {
  CheckFrame(frame);
  if (!settled_) throw std::logic_error("A frame was mapped before the palette was settled");
  platform::Picture out(width_, height_, 8);
  out.colorTable() = palette_;
  const int bpp = frame.bytesPerPixel();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* px = frame.row(y);
    std::uint8_t* index = out.row(y);
    for (int x = 0; x < width_; ++x, px += bpp) index[x] = entry_[static_cast<std::size_t>(Bucket(px[2], px[1], px[0]))];
  }
  return out;
}

void StripPalette::Buckets(const platform::Picture& frame, std::uint16_t* out) const {
  CheckFrame(frame);
  const int bpp = frame.bytesPerPixel();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* px = frame.row(y);
    for (int x = 0; x < width_; ++x, px += bpp) *out++ = static_cast<std::uint16_t>(Bucket(px[2], px[1], px[0]));
  }
}

platform::Picture StripPalette::MapBuckets(const std::uint16_t* codes) const {
  if (!settled_) throw std::logic_error("A frame was mapped before the palette was settled");
  platform::Picture out(width_, height_, 8);
  out.colorTable() = palette_;
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* index = out.row(y);
    for (int x = 0; x < width_; ++x) index[x] = entry_[*codes++ & (kBuckets - 1)];
  }
  return out;
}

std::int64_t FreeSpaceBytes(const std::string& folder) {
  struct statvfs facts {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &facts) != 0) return -1;
  return static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_frsize);
}

}  // namespace output
