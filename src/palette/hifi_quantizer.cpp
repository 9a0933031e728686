/*
 * Builds an indexed palette for a picture and maps the picture onto it. CollectColourCells buckets
 * pixels into a 64-level-per-channel histogram. BuildHifiPalette passes those cells to WuPalette,
 * which builds cumulative moments on a coarser lattice and cuts it into boxes through Split,
 * Maximize, Bottom and Top; it then adds entries for the worst-served cells and refines the
 * palette by k-means. TNearestColour answers every nearest-entry query, both in refinement and in
 * ReduceHighFidelityPicture, which spreads clamped, strength-scaled Floyd-Steinberg errors through
 * two rotating accumulator rows in serpentine order.
 */
#include "palette/hifi_quantizer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "palette/color_reduction.h"

namespace palette {

namespace {

// ---- Histogram -------------------------------------------------------------------------

constexpr int kCellBits = 6;
// 64 buckets per channel, so the histogram has 64^3 = 262144 buckets, addressed by an 18-bit key.
constexpr int kCellSide = 1 << kCellBits;
// Dropping the low two bits of a channel gives its bucket: channel 200 lands in bucket 50.
constexpr int kCellShift = 8 - kCellBits;

// Running totals for one bucket; count == 0 marks a bucket not yet touched by the current picture,
// which CollectColourCells relies on.
struct CellSums {
  std::uint32_t count = 0;
  std::uint32_t r = 0, g = 0, b = 0;
};

// ---- Wu's split ------------------------------------------------------------------------
// Moments over a 32-step lattice per channel, indices 1..32 (0 is the zero plane), made
// cumulative so the sums over any box come from eight corners.

constexpr int kWuSide = 33;

// w holds pixel weights, r, g and b the weighted channel sums, and m2 the weighted sums of r^2 +
// g^2 + b^2, each on a 33^3 lattice.
struct WuMoments {
  std::vector<double> w, r, g, b, m2;
  WuMoments() : w(kWuSide * kWuSide * kWuSide), r(w.size()), g(w.size()), b(w.size()), m2(w.size()) {}
  // Red-major flattening: (1, 0, 0) is 33 * 33 = 1089 and (0, 0, 1) is 1.
  static std::size_t At(int ri, int gi, int bi) {
    return (static_cast<std::size_t>(ri) * kWuSide + static_cast<std::size_t>(gi)) * kWuSide + static_cast<std::size_t>(bi);
  }
};

// With exclusive lower bounds, the whole cube is 0..32 on every axis and covers lattice indices
// 1..32.
struct Box {
  int r0, r1, g0, g1, b0, b1;  // lower bounds exclusive, upper bounds inclusive
  // The number of lattice cells in the box, used only to tell single-cell boxes, which cannot be
  // cut, from the rest.
  double volume;
};

enum Axis { kRed, kGreen, kBlue };

// Inclusion-exclusion over the eight corners of a cumulative table gives the sum over the box's
// cells.
double Volume(const Box& c, const std::vector<double>& m) {
  return m[WuMoments::At(c.r1, c.g1, c.b1)] - m[WuMoments::At(c.r1, c.g1, c.b0)] - m[WuMoments::At(c.r1, c.g0, c.b1)] +
         m[WuMoments::At(c.r1, c.g0, c.b0)] - m[WuMoments::At(c.r0, c.g1, c.b1)] + m[WuMoments::At(c.r0, c.g1, c.b0)] +
         m[WuMoments::At(c.r0, c.g0, c.b1)] - m[WuMoments::At(c.r0, c.g0, c.b0)];
}

// The part of Volume that does not depend on the position of a cut along `axis`.
double Bottom(const Box& c, Axis axis, const std::vector<double>& m) {
  // Sums the four corner terms at the box's lower bound on the axis; adding Top at a cut position
  // gives the sum over the sub-box from the lower bound up to and including the cut.
  switch (axis) {
    case kRed:
      return -m[WuMoments::At(c.r0, c.g1, c.b1)] + m[WuMoments::At(c.r0, c.g1, c.b0)] +
             m[WuMoments::At(c.r0, c.g0, c.b1)] - m[WuMoments::At(c.r0, c.g0, c.b0)];
    case kGreen:
      return -m[WuMoments::At(c.r1, c.g0, c.b1)] + m[WuMoments::At(c.r1, c.g0, c.b0)] +
             m[WuMoments::At(c.r0, c.g0, c.b1)] - m[WuMoments::At(c.r0, c.g0, c.b0)];
    case kBlue:
      return -m[WuMoments::At(c.r1, c.g1, c.b0)] + m[WuMoments::At(c.r1, c.g0, c.b0)] +
             m[WuMoments::At(c.r0, c.g1, c.b0)] - m[WuMoments::At(c.r0, c.g0, c.b0)];
  }
  return 0;
}

// The rest of Volume for a cut at `position` along `axis`.
double Top(const Box& c, Axis axis, int position, const std::vector<double>& m) {
  switch (axis) {
    case kRed:
      return m[WuMoments::At(position, c.g1, c.b1)] - m[WuMoments::At(position, c.g1, c.b0)] -
             m[WuMoments::At(position, c.g0, c.b1)] + m[WuMoments::At(position, c.g0, c.b0)];
    case kGreen:
      return m[WuMoments::At(c.r1, position, c.b1)] - m[WuMoments::At(c.r1, position, c.b0)] -
             m[WuMoments::At(c.r0, position, c.b1)] + m[WuMoments::At(c.r0, position, c.b0)];
    case kBlue:
      return m[WuMoments::At(c.r1, c.g1, position)] - m[WuMoments::At(c.r1, c.g0, position)] -
             m[WuMoments::At(c.r0, c.g1, position)] + m[WuMoments::At(c.r0, c.g0, position)];
  }
  return 0;
}

// Weighted sum of squared distances from the box mean: m2 minus |sum|^2 / weight, a total rather
// than a per-pixel figure. A box with no weight counts as 0.
double Variance(const Box& c, const WuMoments& m) {
  const double w = Volume(c, m.w);
  if (w <= 0) return 0;
  const double r = Volume(c, m.r), g = Volume(c, m.g), b = Volume(c, m.b);
  return Volume(c, m.m2) - (r * r + g * g + b * b) / w;
}

// The best cut of box c along axis: the position that maximises the sum over both halves
// of |sum|^2 / weight (which minimises the summed variance). cut receives -1 when no cut
// leaves weight on both sides.
double Maximize(const Box& c, Axis axis, int first, int last, int& cut, double wholeR, double wholeG, double wholeB,
                double wholeW, const WuMoments& m) {
  // The fixed corner terms are computed once per axis, so each candidate cut costs only four Top
  // lookups per table.
  const double baseR = Bottom(c, axis, m.r), baseG = Bottom(c, axis, m.g), baseB = Bottom(c, axis, m.b);
  const double baseW = Bottom(c, axis, m.w);
  double best = 0;
  cut = -1;
  // Cut i leaves (lower, i] in the first half and (i, upper] in the second; first = lower + 1 and
  // last = upper, so both halves span at least one lattice step.
  for (int i = first; i < last; ++i) {
    double halfR = baseR + Top(c, axis, i, m.r);
    double halfG = baseG + Top(c, axis, i, m.g);
    double halfB = baseB + Top(c, axis, i, m.b);
    double halfW = baseW + Top(c, axis, i, m.w);
    // A half with no pixels would divide by zero and adds nothing to distinguish cuts, so such
    // positions are skipped on either side.
    if (halfW <= 0) continue;
    double value = (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
    halfR = wholeR - halfR;
    halfG = wholeG - halfG;
    halfB = wholeB - halfB;
    halfW = wholeW - halfW;
    if (halfW <= 0) continue;
    value += (halfR * halfR + halfG * halfG + halfB * halfB) / halfW;
    // Strict comparison: among equal values, the lowest position wins; best starts at 0, so a cut
    // is chosen only if it gives a positive value.
    if (value > best) {
      best = value;
      cut = i;
    }
  }
  return best;
}

bool Split(Box& one, Box& two, const WuMoments& m) {
  const double wholeR = Volume(one, m.r), wholeG = Volume(one, m.g), wholeB = Volume(one, m.b);
  const double wholeW = Volume(one, m.w);
  int cutR = -1, cutG = -1, cutB = -1;
  const double maxR = Maximize(one, kRed, one.r0 + 1, one.r1, cutR, wholeR, wholeG, wholeB, wholeW, m);
  const double maxG = Maximize(one, kGreen, one.g0 + 1, one.g1, cutG, wholeR, wholeG, wholeB, wholeW, m);
  const double maxB = Maximize(one, kBlue, one.b0 + 1, one.b1, cutB, wholeR, wholeG, wholeB, wholeW, m);
  Axis axis;
  // Ties between axes favour red, then green. The chosen axis's cut may still be -1, in which case
  // the box is left whole and false is returned.
  if (maxR >= maxG && maxR >= maxB) {
    axis = kRed;
    if (cutR < 0) return false;
  } else if (maxG >= maxR && maxG >= maxB) {
    axis = kGreen;
  } else {
    axis = kBlue;
  }
  // Copied before the cut, so two keeps one's bounds on the other two axes and both boxes share
  // the cut plane as one's upper and two's lower bound.
  two = one;
  switch (axis) {
    case kRed:
      two.r0 = one.r1 = cutR;
      break;
    case kGreen:
      if (cutG < 0) return false;
      two.g0 = one.g1 = cutG;
      break;
    case kBlue:
      if (cutB < 0) return false;
      two.b0 = one.b1 = cutB;
      break;
  }
  one.volume = static_cast<double>(one.r1 - one.r0) * (one.g1 - one.g0) * (one.b1 - one.b0);
  two.volume = static_cast<double>(two.r1 - two.r0) * (two.g1 - two.g0) * (two.b1 - two.b0);
  return true;
}

std::vector<platform::Rgb> WuPalette(const std::vector<TColourCell>& cells, int colours) {
  WuMoments m;
  for (const TColourCell& cell : cells) {
    // Dividing a 0..255 mean by 8 and adding 1 gives lattice index 1..32; a mean of 255 lands at
    // 32 and 7.9 at 1. Plane 0 stays zero.
    const int ri = static_cast<int>(cell.r) / 8 + 1;
    const int gi = static_cast<int>(cell.g) / 8 + 1;
    const int bi = static_cast<int>(cell.b) / 8 + 1;
    const std::size_t at = WuMoments::At(ri, gi, bi);
    const double n = cell.count;
    m.w[at] += n;
    m.r[at] += n * cell.r;
    m.g[at] += n * cell.g;
    m.b[at] += n * cell.b;
    m.m2[at] += n * (static_cast<double>(cell.r) * cell.r + static_cast<double>(cell.g) * cell.g +
                     static_cast<double>(cell.b) * cell.b);
  }
  // Cumulative moments.
  for (std::vector<double>* table : {&m.w, &m.r, &m.g, &m.b, &m.m2}) {
    std::vector<double>& t = *table;
    for (int r = 1; r < kWuSide; ++r) {
      std::array<double, kWuSide> area{};
      for (int g = 1; g < kWuSide; ++g) {
        double line = 0;
        for (int b = 1; b < kWuSide; ++b) {
          line += t[WuMoments::At(r, g, b)];
          area[b] += line;
          t[WuMoments::At(r, g, b)] = t[WuMoments::At(r - 1, g, b)] + area[b];
        }
      }
    }
  }

  // At most colours boxes; a slot is filled only when a split succeeds.
  std::vector<Box> boxes(static_cast<std::size_t>(colours));
  std::vector<double> variance(static_cast<std::size_t>(colours), 0.0);
  // The whole cube; its variance is never computed, since it is always split first.
  boxes[0] = {0, kWuSide - 1, 0, kWuSide - 1, 0, kWuSide - 1, 0};
  int count = 1;
  int next = 0;
  while (count < colours) {
    if (Split(boxes[static_cast<std::size_t>(next)], boxes[static_cast<std::size_t>(count)], m)) {
      const Box& a = boxes[static_cast<std::size_t>(next)];
      const Box& b = boxes[static_cast<std::size_t>(count)];
      // Single-cell boxes get variance 0, so they are never picked for a split again.
      variance[static_cast<std::size_t>(next)] = a.volume > 1 ? Variance(a, m) : 0;
      variance[static_cast<std::size_t>(count)] = b.volume > 1 ? Variance(b, m) : 0;
      ++count;
    } else {
      // A box that could not be cut gets variance 0, so the loop moves on to another box instead
      // of retrying it.
      variance[static_cast<std::size_t>(next)] = 0;
    }
    // The next box to cut is the one with the largest variance, the lowest index winning ties;
    // when none has positive variance, no split can help, and the loop ends with fewer than
    // colours boxes.
    next = 0;
    double most = variance[0];
    for (int k = 1; k < count; ++k) {
      if (variance[static_cast<std::size_t>(k)] > most) {
        most = variance[static_cast<std::size_t>(k)];
        next = k;
      }
    }
    if (most <= 0) break;
  }

  std::vector<platform::Rgb> palette;
  palette.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const Box& box = boxes[static_cast<std::size_t>(k)];
    const double w = Volume(box, m.w);
    // Boxes with no pixels are dropped, so the palette can be shorter than count.
    if (w <= 0) continue;
    auto channel = [&](const std::vector<double>& t) {
      // The entry is the weighted mean colour of the box's pixels, rounded and kept within 0..255.
      return static_cast<std::uint8_t>(std::clamp(std::lround(Volume(box, t) / w), 0L, 255L));
    };
    palette.push_back({channel(m.r), channel(m.g), channel(m.b)});
  }
  return palette;
}

}  // namespace

// Reads 8-bit pictures through pixel(), and otherwise reads bytes as blue, green, red at
// bytesPerPixel steps.
std::vector<TColourCell> CollectColourCells(const platform::Picture& picture) {
  // One table per thread, kept between pictures; only the buckets a picture touched are
  // read back and cleared.
  thread_local std::vector<CellSums> sums(static_cast<std::size_t>(kCellSide) * kCellSide * kCellSide);
  std::vector<std::uint32_t> touched;
  const int bpp = picture.bytesPerPixel();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.row(y);
    for (int x = 0; x < picture.width(); ++x) {
      int r, g, b;
      if (picture.depth() == 8) {
        const platform::Rgb c = picture.pixel(x, y);
        r = c.r, g = c.g, b = c.b;
      } else {
        const std::uint8_t* px = row + x * bpp;
        r = px[2], g = px[1], b = px[0];
      }
      // Key packs red, green and blue buckets into 6-bit fields: (200, 100, 4) gives buckets (50,
      // 25, 1) and key 50 * 4096 + 25 * 64 + 1.
      const std::uint32_t key = (static_cast<std::uint32_t>(r >> kCellShift) << (2 * kCellBits)) |
                                (static_cast<std::uint32_t>(g >> kCellShift) << kCellBits) |
                                static_cast<std::uint32_t>(b >> kCellShift);
      CellSums& cell = sums[key];
      // Recorded on first hit only, so touched holds each key once.
      if (cell.count == 0) touched.push_back(key);
      ++cell.count;
      cell.r += static_cast<std::uint32_t>(r);
      cell.g += static_cast<std::uint32_t>(g);
      cell.b += static_cast<std::uint32_t>(b);
    }
  }
  // Bucket order, so equal pictures give equal lists whatever order their pixels came in.
  std::sort(touched.begin(), touched.end());
  std::vector<TColourCell> cells;
  cells.reserve(touched.size());
  for (const std::uint32_t key : touched) {
    CellSums& s = sums[key];
    const float n = static_cast<float>(s.count);
    // Each cell stores its exact mean colour, not the bucket centre, with the pixel count as its
    // weight.
    cells.push_back({static_cast<float>(s.r) / n, static_cast<float>(s.g) / n, static_cast<float>(s.b) / n, n});
    // Resetting the bucket keeps the thread's table zero for the next picture.
    s = CellSums{};
  }
  return cells;
}

// Returns an empty palette for no cells; colours outside 1..256 are clamped first.
std::vector<platform::Rgb> BuildHifiPalette(const std::vector<TColourCell>& cells, int colours, int refinements) {
  colours = std::clamp(colours, 1, 256);
  if (cells.empty()) return {};
  std::vector<platform::Rgb> palette = WuPalette(cells, colours);

  // Wu's lattice has 32 steps a channel, so close colours can share a box. Free places go
  // to the cells the palette serves worst (most pixels times squared error), distinct ones.
  if (static_cast<int>(palette.size()) < colours && !palette.empty()) {
    // Error measured against the Wu palette as it stands; entries added in the loop below do not
    // change the ranking.
    const TNearestColour nearest(palette);
    std::vector<std::pair<double, std::size_t>> worst;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TColourCell& cell = cells[i];
      int distance = 0;
      const int k = nearest.Find(static_cast<int>(std::lround(cell.r)), static_cast<int>(std::lround(cell.g)),
                                 static_cast<int>(std::lround(cell.b)), distance);
      const platform::Rgb& p = palette[static_cast<std::size_t>(k)];
      const double dr = cell.r - p.r, dg = cell.g - p.g, db = cell.b - p.b;
      const double error = (dr * dr + dg * dg + db * db) * cell.count;
      // Cells served exactly are not candidates. The error is negated so the ascending sort puts
      // the largest error first, with the lower cell index breaking ties.
      if (error > 0) worst.emplace_back(-error, i);
    }
    std::sort(worst.begin(), worst.end());
    for (const auto& [error, i] : worst) {
      if (static_cast<int>(palette.size()) >= colours) break;
      const TColourCell& cell = cells[i];
      const platform::Rgb colour{static_cast<std::uint8_t>(std::lround(cell.r)), static_cast<std::uint8_t>(std::lround(cell.g)),
                                 static_cast<std::uint8_t>(std::lround(cell.b))};
      // A colour already present is skipped, so the palette never gains a duplicate here and may
      // still end below colours.
      if (std::find(palette.begin(), palette.end(), colour) == palette.end()) palette.push_back(colour);
    }
  }

  // k-means: each entry moves to the weighted mean of the cells nearest to it. An entry no
  // cell chose keeps its place.
  std::vector<double> sr(palette.size()), sg(palette.size()), sb(palette.size()), sw(palette.size());
  std::vector<int> assigned(cells.size(), -1);
  // Cell means are rounded once, since every round queries the same points.
  std::vector<std::array<int, 3>> rounded(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    rounded[i] = {static_cast<int>(std::lround(cells[i].r)), static_cast<int>(std::lround(cells[i].g)),
                  static_cast<int>(std::lround(cells[i].b))};
  for (int round = 0; round < refinements && !palette.empty(); ++round) {
    std::fill(sr.begin(), sr.end(), 0.0);
    std::fill(sg.begin(), sg.end(), 0.0);
    std::fill(sb.begin(), sb.end(), 0.0);
    std::fill(sw.begin(), sw.end(), 0.0);
    // Rebuilt every round because TNearestColour keeps its own copy of the palette, which moves
    // below.
    const TNearestColour nearest(palette);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TColourCell& cell = cells[i];
      int distance = 0;
      // The cell's previous assignment is passed as the hint; it is usually still nearest after a
      // small move.
      const int k = nearest.Find(rounded[i][0], rounded[i][1], rounded[i][2], distance, assigned[i]);
      assigned[i] = k;
      const auto at = static_cast<std::size_t>(k);
      sr[at] += static_cast<double>(cell.r) * cell.count;
      sg[at] += static_cast<double>(cell.g) * cell.count;
      sb[at] += static_cast<double>(cell.b) * cell.count;
      sw[at] += cell.count;
    }
    bool moved = false;
    for (std::size_t k = 0; k < palette.size(); ++k) {
      if (sw[k] <= 0) continue;
      const platform::Rgb mean{static_cast<std::uint8_t>(std::clamp(std::lround(sr[k] / sw[k]), 0L, 255L)),
                               static_cast<std::uint8_t>(std::clamp(std::lround(sg[k] / sw[k]), 0L, 255L)),
                               static_cast<std::uint8_t>(std::clamp(std::lround(sb[k] / sw[k]), 0L, 255L))};
      // The loop stops early once a round moves no entry, since further rounds would give the same
      // assignment.
      if (!(mean == palette[k])) moved = true;
      palette[k] = mean;
    }
    if (!moved) break;
  }
  return palette;
}

double PaletteError(const std::vector<TColourCell>& cells, const std::vector<platform::Rgb>& palette) {
  if (cells.empty()) return 0;
  // 3 * 255^2 = 195075, the largest possible per-pixel squared distance.
  if (palette.empty()) return 3.0 * 255 * 255;
  const TNearestColour nearest(palette);
  double error = 0, weight = 0;
  for (const TColourCell& cell : cells) {
    int distance = 0;
    const int k = nearest.Find(static_cast<int>(std::lround(cell.r)), static_cast<int>(std::lround(cell.g)),
                               static_cast<int>(std::lround(cell.b)), distance);
    const platform::Rgb& p = palette[static_cast<std::size_t>(k)];
    const double dr = cell.r - p.r, dg = cell.g - p.g, db = cell.b - p.b;
    error += (dr * dr + dg * dg + db * db) * cell.count;
    weight += cell.count;
  }
  // weight is positive here because every cell from CollectColourCells has a count of at least 1.
  return error / weight;
}

TNearestColour::TNearestColour(const std::vector<platform::Rgb>& palette) : palette_(palette) {
  entries_.reserve(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const platform::Rgb& c = palette[i];
    entries_.push_back({c.r + c.g + c.b, c.r, c.g, c.b, static_cast<int>(i)});
  }
  // Sorted by channel sum; the palette index breaks ties, so the order is fixed for a given
  // palette.
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.sum != b.sum ? a.sum < b.sum : a.index < b.index; });
}

int TNearestColour::Find(int r, int g, int b, int& distance, int hint) const {
  const int sum = r + g + b;
  const auto count = static_cast<int>(entries_.size());
  // INT_MAX means no candidate yet; the pruning tests skip while best is INT_MAX, so 3 * best
  // cannot overflow.
  int best = INT_MAX;
  int bestIndex = 0;
  if (hint >= 0 && hint < static_cast<int>(palette_.size())) {
    const platform::Rgb& e = palette_[static_cast<std::size_t>(hint)];
    const int dr = e.r - r, dg = e.g - g, db = e.b - b;
    best = dr * dr + dg * dg + db * db;
    bestIndex = hint;
  }
  // up starts at the first entry whose sum is at least the query's, and down at the last entry
  // below it; the search walks outward both ways, one step per side per pass.
  int up = static_cast<int>(std::lower_bound(entries_.begin(), entries_.end(), sum,
                                             [](const Entry& e, int s) { return e.sum < s; }) -
                            entries_.begin());
  int down = up - 1;
  auto consider = [&](const Entry& e) {
    const int dr = e.r - r;
    int d = dr * dr;
    // Partial sums only grow, so an entry is dropped as soon as it exceeds best; equality carries
    // on, so a lower index can still win a tie.
    if (d > best) return;
    const int dg = e.g - g;
    d += dg * dg;
    if (d > best) return;
    const int db = e.b - b;
    d += db * db;
    if (d < best || (d == best && e.index < bestIndex)) {
      best = d;
      bestIndex = e.index;
    }
  };
  // A sum difference s rules an entry out once s^2 > 3 * best (s^2 == 3 * best is still
  // looked at, so the lowest index can win ties).
  while (up < count || down >= 0) {
    if (up < count) {
      const int s = entries_[static_cast<std::size_t>(up)].sum - sum;
      // Entries are sorted by sum, so once one is too far, every later entry in that direction is
      // too. For example, query sum 300 with best 12: an entry at sum 307 (49 > 36) stops the
      // upward walk, while one at 306 (36) is still checked.
      if (best != INT_MAX && s * s > 3 * best) {
        up = count;
      } else {
        consider(entries_[static_cast<std::size_t>(up)]);
        ++up;
      }
    }
    if (down >= 0) {
      const int s = sum - entries_[static_cast<std::size_t>(down)].sum;
      if (best != INT_MAX && s * s > 3 * best) {
        down = -1;
      } else {
        consider(entries_[static_cast<std::size_t>(down)]);
        --down;
      }
    }
  }
  distance = best;
  return bestIndex;
}

platform::Picture ReduceHighFidelityPicture(const platform::Picture& source, unsigned paletteBits,
                                            int ditherPercent) {
  // 1..8 bits give 2..256 colours.
  paletteBits = std::clamp(paletteBits, 1u, 8u);
  const int colours = 1 << paletteBits;
  platform::Picture scratch;
  const platform::Picture& rgb = TrueColour(source, scratch);
  std::vector<platform::Rgb> palette = BuildHifiPalette(CollectColourCells(rgb), colours);
  platform::Picture target(source.width(), source.height(), 8);
  // A single black entry keeps Find's palette non-empty when the picture yields no cells.
  if (palette.empty()) palette.push_back(platform::Rgb{0, 0, 0});
  if (!target.empty()) {
    const TNearestColour nearest(palette);
    const int strength = std::clamp(ditherPercent, 0, 100);
    const int width = rgb.width();
    const int bpp = rgb.bytesPerPixel();
    const std::size_t cells = (static_cast<std::size_t>(width) + 4) * 3;
    // rows[0] accumulates error for the current row and rows[1] for the row below. Each has two
    // spare cells per side, which absorb the kernel's spill past the edges.
    std::vector<std::int32_t> rowA(cells, 0), rowB(cells, 0);
    std::int32_t* rows[2] = {rowA.data(), rowB.data()};
    for (int y = 0; y < rgb.height(); ++y) {
      // Serpentine order: even rows run left to right, odd rows right to left, and d tells
      // SpreadError which way is ahead.
      const bool forward = (y % 2) == 0;
      const int d = forward ? 1 : -1;
      const std::uint8_t* in = rgb.row(y);
      std::uint8_t* out = target.row(y);
      // Reset per row; within a row, the previous pixel's index seeds the search.
      int hint = -1;
      for (int i = 0; i < width; ++i) {
        const int x = forward ? i : width - 1 - i;
        const std::uint8_t* px = in + x * bpp;
        const std::int32_t* acc = rows[0] + (x + 2) * 3;
        const int vr = HifiCorrect(px[2], acc[0]);
        const int vg = HifiCorrect(px[1], acc[1]);
        const int vb = HifiCorrect(px[0], acc[2]);
        int distance = 0;
        const int index = nearest.Find(vr, vg, vb, distance, hint);
        hint = index;
        out[x] = static_cast<std::uint8_t>(index);
        // At strength 0 no error is spread, so every pixel maps straight to its nearest entry.
        if (strength == 0) continue;
        const platform::Rgb& p = palette[static_cast<std::size_t>(index)];
        // Error is clamped to ±96 before scaling. For example, an error of 40 at strength 20 is
        // 800; the pixel ahead gets 800 * 7 = 5600, and HifiCorrect turns that into (5600 + 800) /
        // 1600 = 4. The largest accumulated value, 96 * 100 * 16 = 153600, fits in an int32.
        const int er = std::clamp(vr - p.r, -kHifiErrorLimit, kHifiErrorLimit) * strength;
        const int eg = std::clamp(vg - p.g, -kHifiErrorLimit, kHifiErrorLimit) * strength;
        const int eb = std::clamp(vb - p.b, -kHifiErrorLimit, kHifiErrorLimit) * strength;
        if ((er | eg | eb) != 0) SpreadError<kFloydSteinbergKernel>(rows, x, d, er, eg, eb);
      }
      // The finished row is cleared and becomes the row below the next one, while the row below
      // moves up to become current.
      std::fill(rows[0], rows[0] + cells, 0);
      std::swap(rows[0], rows[1]);
    }
  }
  // Pads the colour table to 2^paletteBits with black; pixel indices only ever point into the
  // entries built above.
  palette.resize(static_cast<std::size_t>(colours), platform::Rgb{0, 0, 0});
  target.colorTable() = palette;
  return target;
}

}  // namespace palette
