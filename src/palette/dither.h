// Dithering engines: the scan order of a reduction and, for the error-diffusion kinds, the
// spreading of each pixel's quantisation error over its unvisited neighbours.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "palette/color_lookup.h"

namespace palette {

// The base engine, also the engine of DitherNone: serpentine scan, each pixel mapped by
// the lookup as it is. Rows alternate direction, starting left to right.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}
  virtual ~TDitherEngine() = default;

  int Width() const { return width_; }
  // +1 (left to right) or -1.
  int Direction() const { return direction_; }
  // The column of the next pixel; outside 0..Width()-1 once the row is done.
  int Column() const { return column_; }

  // Index for the pixel at Column() through the engine's lookup; colour receives the
  // palette colour. Moves the column on by the direction.
  virtual std::uint8_t Dither(int r, int g, int b, platform::Rgb& colour) {
    const std::uint8_t index = lookup_.Lookup(r, g, b, colour);
    column_ += direction_;
    return index;
  }
  // Same with a lookup of a known kind, so the reduction loop needs no virtual calls.
  template <class Lookup>
  std::uint8_t DitherWith(Lookup& lookup, int r, int g, int b) {
    platform::Rgb colour;
    const std::uint8_t index = lookup.Find(r, g, b, colour);
    column_ += direction_;
    return index;
  }
  // Ends a row: flips the direction and puts the column at the new row's first pixel.
  virtual void NextLine() { Flip(); }

 protected:
  void Flip() {
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
  }
  TColorLookup& lookup_;
  int width_;
  int direction_ = 1;
  int column_ = 0;
};

// An error-diffusion kernel: weights for the current row (only ahead of the pixel) and
// up to two rows below, at offsets -2..+2 in the scan direction, and the divisor.
struct DiffusionKernel {
  int divisor;
  int rows;
  std::array<std::array<int, 5>, 3> weights;
};

inline constexpr DiffusionKernel kFloydSteinbergKernel{16, 2, {{{0, 0, 0, 7, 0}, {0, 3, 5, 1, 0}, {0, 0, 0, 0, 0}}}};
inline constexpr DiffusionKernel kStuckiKernel{42, 3, {{{0, 0, 0, 8, 4}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}}}};

// Adds the error (er, eg, eb) times each weight of the kernel to the accumulator rows:
// rows[0] is the row of the pixel at column x, rows[k] the k-th row below, d the scan
// direction (+1 or -1). Every row holds three channels a cell and two spare cells on each
// side, so contributions outside the picture land there. Every diffusion loop spreads its
// error through here, so the kernels are written once.
template <const DiffusionKernel& Kernel>
inline void SpreadError(std::int32_t* const* rows, int x, int d, int er, int eg, int eb) {
  for (int k = 0; k < Kernel.rows; ++k) {
    std::int32_t* row = rows[k];
    for (int o = 0; o < 5; ++o) {
      const int w = Kernel.weights[k][o];
      if (w == 0) continue;
      std::int32_t* cell = row + (x + (o - 2) * d + 2) * 3;
      cell[0] += er * w;
      cell[1] += eg * w;
      cell[2] += eb * w;
    }
  }
}

// Error diffusion with a fixed kernel. Each pixel's accumulated error (the weighted errors
// that reached it) is divided once, (sum + divisor / 2) / divisor truncating toward zero,
// and added to the pixel; the result is clamped to 0..255 before the lookup and the error
// passed on is measured from the clamped value. Accumulator rows have two spare cells on
// each side, so contributions that fall outside the picture land there and are never read.
template <const DiffusionKernel& Kernel>
class TErrorDiffusionDitherer : public TDitherEngine {
 public:
  TErrorDiffusionDitherer(int width, TColorLookup& lookup) : TDitherEngine(width, lookup) {
    const std::size_t cells = (static_cast<std::size_t>(width) + 4) * 3;
    for (int k = 0; k < Kernel.rows; ++k) {
      storage_[k].assign(cells, 0);
      rows_[k] = storage_[k].data();
    }
  }

  std::uint8_t Dither(int r, int g, int b, platform::Rgb& colour) override {
    return Diffuse(lookup_, r, g, b, colour);
  }
  template <class Lookup>
  std::uint8_t DitherWith(Lookup& lookup, int r, int g, int b) {
    platform::Rgb colour;
    return Diffuse(lookup, r, g, b, colour);
  }

  // Zeroes the finished row and makes it the last one; the others move up.
  void NextLine() override {
    std::fill_n(rows_[0], (static_cast<std::size_t>(width_) + 4) * 3, 0);
    std::int32_t* done = rows_[0];
    for (int k = 0; k + 1 < Kernel.rows; ++k) rows_[k] = rows_[k + 1];
    rows_[Kernel.rows - 1] = done;
    Flip();
  }

 private:
  static int Correct(int value, std::int32_t accumulated) {
    // C++ division truncates toward zero, as the rounding rule requires.
    const int corrected = value + (accumulated + Kernel.divisor / 2) / Kernel.divisor;
    return std::clamp(corrected, 0, 255);
  }

  template <class Lookup>
  std::uint8_t Diffuse(Lookup& lookup, int r, int g, int b, platform::Rgb& colour) {
    const int x = column_;
    const int d = direction_;
    const std::int32_t* acc = rows_[0] + (x + 2) * 3;
    const int cr = Correct(r, acc[0]);
    const int cg = Correct(g, acc[1]);
    const int cb = Correct(b, acc[2]);
    std::uint8_t index;
    if constexpr (std::is_same_v<Lookup, TColorLookup>) {
      index = lookup.Lookup(cr, cg, cb, colour);
    } else {
      index = lookup.Find(cr, cg, cb, colour);
    }
    const int er = cr - colour.r;
    const int eg = cg - colour.g;
    const int eb = cb - colour.b;
    if ((er | eg | eb) != 0) SpreadError<Kernel>(rows_.data(), x, d, er, eg, eb);
    column_ += d;
    return index;
  }

  std::array<std::vector<std::int32_t>, 3> storage_;
  std::array<std::int32_t*, 3> rows_{};
};

// Floyd-Steinberg: 7 ahead; 3, 5, 1 below (behind, under, ahead); divisor 16.
class TFloydSteinbergDitherer final : public TErrorDiffusionDitherer<kFloydSteinbergKernel> {
 public:
  using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

// Base of the 5-wide, 3-row kernels.
template <const DiffusionKernel& Kernel>
class T5by3Ditherer : public TErrorDiffusionDitherer<Kernel> {
 public:
  static_assert(Kernel.rows == 3);
  using TErrorDiffusionDitherer<Kernel>::TErrorDiffusionDitherer;
};

// Stucki: 8, 4 ahead; 2 4 8 4 2 and 1 2 4 2 1 on the two rows below; divisor 42.
class TStuckiDitherer final : public T5by3Ditherer<kStuckiKernel> {
 public:
  using T5by3Ditherer::T5by3Ditherer;
};

}  // namespace palette
