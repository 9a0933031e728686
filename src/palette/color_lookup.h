// Mapping an RGB value to a palette index and that entry's colour.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/picture.h"

namespace palette {

// A colour lookup for one palette. Lookup returns the index and writes the palette colour
// that error diffusion subtracts. Each kind also has a non-virtual Find with the same
// contract, which the reduction loop calls directly.
class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  // Number of palette colours.
  virtual int Colors() const = 0;
  // Index for (r, g, b) (each 0..255); colour receives the entry's colour.
  virtual std::uint8_t Lookup(int r, int g, int b, platform::Rgb& colour) = 0;
};

// Nearest colour by sum of absolute differences, cached per 15-bit bucket
// (r >> 3) + 32 (g >> 3) + 1024 (b >> 3). The cache is filled first by the palette itself
// (lowest index wins a bucket) and then by the first search in a bucket; a cached answer is
// returned without search even when another entry is closer, so only the first colour
// looked up in a bucket (and any palette colour owning its bucket) is sure to get its
// nearest entry.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(const std::vector<platform::Rgb>& palette);
  int Colors() const override { return static_cast<int>(palette_.size()); }
  std::uint8_t Lookup(int r, int g, int b, platform::Rgb& colour) override { return Find(r, g, b, colour); }

  std::uint8_t Find(int r, int g, int b, platform::Rgb& colour) {
    const int key = (r >> 3) + ((g >> 3) << 5) + ((b >> 3) << 10);
    int index = cache_[key];
    if (index < 0) {
      index = Search(r, g, b);
      cache_[key] = static_cast<std::int16_t>(index);
    }
    colour = palette_[index];
    return static_cast<std::uint8_t>(index);
  }
  // Full search: lowest index among the entries of smallest |dr| + |dg| + |db|.
  int Search(int r, int g, int b) const;

 private:
  std::vector<platform::Rgb> palette_;
  std::array<std::int16_t, 32768> cache_;
};

// Black or white by luminance 77 R + 150 G + 29 B: above 32512 is white (index 1).
// (127,127,127) is black, (128,128,128) white.
class TMonochromeLookup : public TColorLookup {
 public:
  int Colors() const override { return 2; }
  std::uint8_t Lookup(int r, int g, int b, platform::Rgb& colour) override { return Find(r, g, b, colour); }
  static std::uint8_t Find(int r, int g, int b, platform::Rgb& colour) {
    if (77 * r + 150 * g + 29 * b > 32512) {
      colour = {255, 255, 255};
      return 1;
    }
    colour = {0, 0, 0};
    return 0;
  }
};

// Grey (77 R + 150 G + 29 B) >> 8; the index is the grey level.
class TGrayScaleLookup : public TColorLookup {
 public:
  int Colors() const override { return 256; }
  std::uint8_t Lookup(int r, int g, int b, platform::Rgb& colour) override { return Find(r, g, b, colour); }
  static std::uint8_t Find(int r, int g, int b, platform::Rgb& colour) {
    const auto gray = static_cast<std::uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
    colour = {gray, gray, gray};
    return gray;
  }
};

// Web-safe cube: level (v + 3) div 51 per channel, so levels change at 48, 99, 150, 201
// and 252 rather than at the midpoints; index 36r + 6g + b.
class TNetscapeColorLookup : public TColorLookup {
 public:
  int Colors() const override { return 216; }
  std::uint8_t Lookup(int r, int g, int b, platform::Rgb& colour) override { return Find(r, g, b, colour); }
  static std::uint8_t Find(int r, int g, int b, platform::Rgb& colour) {
    const int lr = (r + 3) / 51, lg = (g + 3) / 51, lb = (b + 3) / 51;
    colour = {static_cast<std::uint8_t>(51 * lr), static_cast<std::uint8_t>(51 * lg),
              static_cast<std::uint8_t>(51 * lb)};
    return static_cast<std::uint8_t>(36 * lr + 6 * lg + lb);
  }
};

}  // namespace palette
