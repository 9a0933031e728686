/*
 * Measures how close displayed pictures are to their references by summing squared channel error
 * for PSNR and a per-frame mean of windowed SSIM on brightness. Both tallies turn each picture
 * into packed (r, g, b) bytes with Rgb, then into brightness with Luma, and score 8 x 8 windows
 * stepped 4 pixels apart with WindowSsim. FidelityTally::Add scores a whole frame at once.
 * StripFidelity takes frames one after another as rows of one tall picture, keeps only the rows
 * its pending windows still need, and hands its totals to a FidelityTally through AddMeasured as a
 * single frame.
 */
#include "output/picture_metrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace output {

namespace {

// The picture's pixels as rows of (r, g, b) bytes over width x height, into out.
void Rgb(const platform::Picture& picture, int width, int height, std::vector<std::uint8_t>& out) {
  // The vector is resized, not cleared, so a reused buffer keeps its memory; every byte is
  // overwritten below.
  out.resize(static_cast<std::size_t>(width) * height * 3);
  const int bpp = picture.bytesPerPixel();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.row(y);
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, dst += 3) {
      if (picture.depth() == 8) {
        const auto& table = picture.colorTable();
        // An index beyond the colour table gives a value-initialised Rgb instead of reading past
        // the table.
        const platform::Rgb c = row[x] < table.size() ? table[row[x]] : platform::Rgb{};
        dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
      } else {
        const std::uint8_t* px = row + x * bpp;
        // Other depths store blue, green, red, so the bytes are swapped into (r, g, b); bpp steps
        // over the fourth byte of a 32-bit pixel.
        dst[0] = px[2], dst[1] = px[1], dst[2] = px[0];
      }
    }
  }
}

// BT.601 brightness of count (r, g, b) byte triples.
void Luma(const std::uint8_t* rgb, double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = 0.299 * rgb[i * 3] + 0.587 * rgb[i * 3 + 1] + 0.114 * rgb[i * 3 + 2];
}

// The SSIM of the window of `window` x `window` pixels from column x0 of the given rows.
double WindowSsim(const std::vector<const double*>& rowsA, const std::vector<const double*>& rowsB, int x0, int window) {
  // The usual SSIM stabilising constants keep the ratio finite on flat windows: two all-black
  // windows give C1·C2 / (C1·C2) = 1.
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
  constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
  double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
  for (int k = 0; k < window; ++k)
    for (int x = x0; x < x0 + window; ++x) ma += rowsA[static_cast<std::size_t>(k)][x], mb += rowsB[static_cast<std::size_t>(k)][x];
  const double n = static_cast<double>(window) * window;
  ma /= n, mb /= n;
  for (int k = 0; k < window; ++k)
    for (int x = x0; x < x0 + window; ++x) {
      const double da = rowsA[static_cast<std::size_t>(k)][x] - ma, db = rowsB[static_cast<std::size_t>(k)][x] - mb;
      va += da * da, vb += db * db, cov += da * db;
    }
  // Variances and covariance use the sample divisor n - 1; a 1 x 1 window (n = 1) divides by 1
  // instead of 0.
  va /= n - 1 > 0 ? n - 1 : 1;
  vb /= n - 1 > 0 ? n - 1 : 1;
  cov /= n - 1 > 0 ? n - 1 : 1;
  return ((2 * ma * mb + kC1) * (2 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
}

}  // namespace

void FidelityTally::Add(const platform::Picture& reference, const platform::Picture& shown) {
  const int width = std::min(reference.width(), shown.width());
  const int height = std::min(reference.height(), shown.height());
  // Pictures that share no area add nothing, not even to the frame count.
  if (width <= 0 || height <= 0) return;
  // The working rows are kept from frame to frame: a 1080p frame needs 44 MB of them, and
  // making them anew for each frame cost more than the measuring.
  std::vector<std::uint8_t>& a = rgbA_;
  std::vector<std::uint8_t>& b = rgbB_;
  Rgb(reference, width, height, a);
  Rgb(shown, width, height, b);
  long double error = 0;
  // The error runs over every channel byte of the shared area, so samples_ grows by 3 per pixel.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    error += d * d;
  }
  squaredError_ += error;
  samples_ += a.size();

  std::vector<double>& ya = lumaA_;
  std::vector<double>& yb = lumaB_;
  ya.resize(static_cast<std::size_t>(width) * height);
  yb.resize(ya.size());
  Luma(a.data(), ya.data(), ya.size());
  Luma(b.data(), yb.data(), yb.size());
  // Small pictures get smaller windows: a 5 x 20 frame is scored in 5 x 5 windows.
  const int window = std::min({8, width, height});
  double sum = 0;
  int windows = 0;
  std::vector<const double*> rowsA(static_cast<std::size_t>(window)), rowsB(rowsA.size());
  // Window starts overlap and only those whose window fits are used: width 20 with window 8 gives
  // columns 0, 4, 8 and 12.
  for (int y0 = 0; y0 + window <= height; y0 += 4) {
    for (int k = 0; k < window; ++k) {
      rowsA[static_cast<std::size_t>(k)] = ya.data() + static_cast<std::size_t>(y0 + k) * width;
      rowsB[static_cast<std::size_t>(k)] = yb.data() + static_cast<std::size_t>(y0 + k) * width;
    }
    for (int x0 = 0; x0 + window <= width; x0 += 4) {
      sum += WindowSsim(rowsA, rowsB, x0, window);
      ++windows;
    }
  }
  // Each frame adds its own mean, so Ssim weighs frames equally whatever their size.
  ssimSum_ += windows > 0 ? sum / windows : 1.0;
  ++frames_;
}

double FidelityTally::Psnr() const {
  if (frames_ == 0 || samples_ == 0) return 0;
  const long double mse = squaredError_ / static_cast<long double>(samples_);
  // With no error the ratio would be infinite, so 99 is returned; an mse of 65.025 gives 10
  // log10(1000) = 30.
  if (mse <= 0) return 99.0;
  return static_cast<double>(10.0L * std::log10(255.0L * 255.0L / mse));
}

// Adds the sums exactly as Add would, counting one frame however many samples it brings.
void FidelityTally::AddMeasured(long double squaredError, std::uint64_t samples, double ssim) {
  squaredError_ += squaredError;
  samples_ += samples;
  ssimSum_ += ssim;
  ++frames_;
}

StripFidelity::StripFidelity(int width, int height, int frames)
    : width_(width), stripHeight_(static_cast<std::int64_t>(height) * frames) {
  // The window uses the strip's whole height, so low frames still get full windows once they
  // stack: width 100, height 3 and 4 frames give a strip of 12 rows and a window of 8.
  window_ = static_cast<int>(std::min<std::int64_t>({8, width, stripHeight_}));
}

void StripFidelity::Add(const platform::Picture& reference, const platform::Picture& shown) {
  const int height = std::min(reference.height(), shown.height());
  // A frame narrower than the strip is skipped whole; a wider one is measured over its first
  // width_ columns, and only the rows both pictures have are added.
  if (width_ <= 0 || reference.width() < width_ || shown.width() < width_) return;
  std::vector<std::uint8_t>& a = rgbA_;
  std::vector<std::uint8_t>& b = rgbB_;
  Rgb(reference, width_, height, a);
  Rgb(shown, width_, height, b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    error_ += d * d;
  }
  samples_ += a.size();
  for (int y = 0; y < height; ++y) {
    // Rows are kept one by one in the deques because windows span the boundary between frames.
    std::vector<double> rowA(static_cast<std::size_t>(width_)), rowB(rowA.size());
    Luma(a.data() + static_cast<std::size_t>(y) * width_ * 3, rowA.data(), rowA.size());
    Luma(b.data() + static_cast<std::size_t>(y) * width_ * 3, rowB.data(), rowB.size());
    lumaA_.push_back(std::move(rowA));
    lumaB_.push_back(std::move(rowB));
    ++rows_;
    // Every window whose last row has come, in the order a whole strip takes them.
    while (window_ > 0 && next_ + window_ <= rows_) {
      std::vector<const double*> rowsA(static_cast<std::size_t>(window_)), rowsB(rowsA.size());
      for (int k = 0; k < window_; ++k) {
        // lumaA_.front() is strip row first_, so strip row r sits at r - first_.
        const std::size_t at = static_cast<std::size_t>(next_ + k - first_);
        rowsA[static_cast<std::size_t>(k)] = lumaA_[at].data();
        rowsB[static_cast<std::size_t>(k)] = lumaB_[at].data();
      }
      for (int x0 = 0; x0 + window_ <= width_; x0 += 4) {
        sum_ += WindowSsim(rowsA, rowsB, x0, window_);
        ++windows_;
      }
      // Rows above next_ are never needed again: with window 8, the band 0..7 is scored after 8
      // rows, next_ becomes 4, rows 0..3 are dropped, and band 4..11 follows once rows_ reaches
      // 12.
      next_ += 4;
      while (first_ < next_ && !lumaA_.empty()) {
        lumaA_.pop_front();
        lumaB_.pop_front();
        ++first_;
      }
    }
  }
}

void StripFidelity::AddTo(FidelityTally& tally) const {
  if (samples_ == 0) return;
  // The strip counts as one frame whose SSIM is the mean over all its windows.
  tally.AddMeasured(error_, samples_, windows_ > 0 ? sum_ / windows_ : 1.0);
}

// Mean of the per-frame SSIM values added so far.
double FidelityTally::Ssim() const { return frames_ == 0 ? 0 : ssimSum_ / frames_; }

}  // namespace output
