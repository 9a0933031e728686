// The cross-fade arithmetic of the image button: a table of level-weighted differences.
#pragma once

#include <array>
#include <cstdint>

class QImage;

namespace controls {

// For every fade level 0..255 and colour difference -255..255, the byte
// (level * difference) >> 8. The shift is arithmetic, so a negative product rounds
// towards minus infinity, and only the low 8 bits are kept: a negative step is stored
// as its two's-complement byte and works by wrapping around when added to a colour byte.
class TBlendTable {
 public:
  TBlendTable();

  // The stored byte for `level` (0..255) and `difference` (-255..255).
  std::uint8_t at(int level, int difference) const { return cells_[level * kDifferences + difference + 255]; }

  // normal + floor(level * (hover - normal) / 256), added with byte wrap-around.
  std::uint8_t blend(std::uint8_t normal, std::uint8_t hover, int level) const {
    return static_cast<std::uint8_t>(normal + at(level, int{hover} - int{normal}));
  }

  // The one table all buttons share.
  static const TBlendTable& instance();

 private:
  static constexpr int kDifferences = 511;
  std::array<std::uint8_t, 256 * kDifferences> cells_{};
};

// Blends `hover` into `normal` in place at `level` (0..255), colour byte by colour byte.
// Both must be Format_RGB888 of the same size; anything else leaves `normal` unchanged.
void BlendInPlace(QImage& normal, const QImage& hover, int level);

}  // namespace controls
