// The palette of the high-fidelity colour mode: Wu's variance-minimising box split over a
// colour histogram, refined by weighted k-means, and an exact nearest-colour search.
// Distances are squared differences of the gamma-encoded sRGB values: the space in which
// the picture is stored and shown, roughly even to the eye, and the one PSNR measures in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "palette/dither.h"
#include "platform/picture.h"

namespace palette {

// One occupied bucket of a colour histogram: how many pixels fell in it and their mean.
struct TColourCell {
  float r = 0;
  float g = 0;
  float b = 0;
  float count = 0;
};

// The colours of a 24- or 32-bit picture (8-bit ones through their colour table) bucketed
// at 6 bits a channel, each bucket keeping the exact mean of its pixels. Empty buckets are
// left out; the order is the bucket order, so equal pictures give equal lists.
std::vector<TColourCell> CollectColourCells(const platform::Picture& picture);

// A palette of at most `colours` (1..256) entries for the cells: Wu's split of the colour
// cube into boxes of least variance, then `refinements` rounds of k-means that move each
// entry to the mean of the cells nearest to it. Fewer entries when there are fewer
// distinct cells. Deterministic: the same cells give the same palette.
std::vector<platform::Rgb> BuildHifiPalette(const std::vector<TColourCell>& cells, int colours, int refinements = 4);

// Mean squared error per pixel (summed over the three channels) of showing every cell as
// its nearest palette entry. 0 for no cells; a large value for an empty palette.
double PaletteError(const std::vector<TColourCell>& cells, const std::vector<platform::Rgb>& palette);

// Exact nearest palette entry by squared distance. Entries are sorted by r + g + b and
// searched outward from the query's sum; (dr + dg + db)^2 <= 3 (dr^2 + dg^2 + db^2) bounds
// how far the search must go. A hint (an entry likely to be near, such as the answer for
// the pixel before) tightens that bound from the start.
class TNearestColour {
 public:
  explicit TNearestColour(const std::vector<platform::Rgb>& palette);
  bool Empty() const { return entries_.empty(); }
  // Index (in the palette given) of the nearest entry; distance receives its squared
  // distance. The lowest index wins ties. The palette must not be empty; hint, when it is
  // a valid index, only speeds the search up.
  int Find(int r, int g, int b, int& distance, int hint = -1) const;

 private:
  struct Entry {
    int sum;
    int r, g, b;
    int index;
  };
  std::vector<Entry> entries_;
  std::vector<platform::Rgb> palette_;
};

// The High Fidelity diffusion: Floyd-Steinberg's weights, each pixel's error limited per
// channel and scaled by a strength in percent. A bright dot in a dark area would otherwise
// drag a trail of wrong colours behind it.
inline constexpr int kHifiErrorLimit = 96;
// Accumulated errors are kept in units of 1 / (divisor * 100), so weights and strength
// need no division until the error is used.
inline constexpr int kHifiDiffusionUnit = kFloydSteinbergKernel.divisor * 100;

// value plus an accumulated error (in kHifiDiffusionUnit steps) rounded half away from
// zero, clamped to 0..255.
inline int HifiCorrect(int value, std::int32_t accumulated) {
  const int delta = accumulated >= 0 ? (accumulated + kHifiDiffusionUnit / 2) / kHifiDiffusionUnit
                                     : -((-accumulated + kHifiDiffusionUnit / 2) / kHifiDiffusionUnit);
  return std::clamp(value + delta, 0, 255);
}

// One picture in the High Fidelity mode: an 8-bit picture of the source's size whose
// colour table is BuildHifiPalette's for its colours (2^paletteBits entries, paletteBits
// clamped to 1..8, unused entries black), pixels chosen by the High Fidelity diffusion at
// ditherPercent strength in serpentine order.
platform::Picture ReduceHighFidelityPicture(const platform::Picture& source, unsigned paletteBits,
                                            int ditherPercent = 20);

}  // namespace palette
