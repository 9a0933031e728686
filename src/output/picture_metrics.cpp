#include "output/picture_metrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace output {

namespace {

// The picture's pixels as rows of (r, g, b) bytes over width x height, into out.
void Rgb(const platform::Picture& picture, int width, int height, std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(width) * height * 3);
  const int bpp = picture.bytesPerPixel();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = picture.row(y);
    std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, dst += 3) {
      if (picture.depth() == 8) {
        const auto& table = picture.colorTable();
        const platform::Rgb c = row[x] < table.size() ? table[row[x]] : platform::Rgb{};
        dst[0] = c.r, dst[1] = c.g, dst[2] = c.b;
      } else {
        const std::uint8_t* px = row + x * bpp;
        dst[0] = px[2], dst[1] = px[1], dst[2] = px[0];
      }
    }
  }
}

}  // namespace

void FidelityTally::Add(const platform::Picture& reference, const platform::Picture& shown) {
  const int width = std::min(reference.width(), shown.width());
  const int height = std::min(reference.height(), shown.height());
  if (width <= 0 || height <= 0) return;
  // The working rows are kept from frame to frame: a 1080p frame needs 44 MB of them, and
  // making them anew for each frame cost more than the measuring.
  std::vector<std::uint8_t>& a = rgbA_;
  std::vector<std::uint8_t>& b = rgbB_;
  Rgb(reference, width, height, a);
  Rgb(shown, width, height, b);
  long double error = 0;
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
  for (std::size_t i = 0; i < ya.size(); ++i) {
    ya[i] = 0.299 * a[i * 3] + 0.587 * a[i * 3 + 1] + 0.114 * a[i * 3 + 2];
    yb[i] = 0.299 * b[i * 3] + 0.587 * b[i * 3 + 1] + 0.114 * b[i * 3 + 2];
  }
  constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
  constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
  const int window = std::min({8, width, height});
  double sum = 0;
  int windows = 0;
  for (int y0 = 0; y0 + window <= height; y0 += 4) {
    for (int x0 = 0; x0 + window <= width; x0 += 4) {
      double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
      for (int y = y0; y < y0 + window; ++y)
        for (int x = x0; x < x0 + window; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * width + x;
          ma += ya[i], mb += yb[i];
        }
      const double n = static_cast<double>(window) * window;
      ma /= n, mb /= n;
      for (int y = y0; y < y0 + window; ++y)
        for (int x = x0; x < x0 + window; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * width + x;
          const double da = ya[i] - ma, db = yb[i] - mb;
          va += da * da, vb += db * db, cov += da * db;
        }
      va /= n - 1 > 0 ? n - 1 : 1;
      vb /= n - 1 > 0 ? n - 1 : 1;
      cov /= n - 1 > 0 ? n - 1 : 1;
      sum += ((2 * ma * mb + kC1) * (2 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
      ++windows;
    }
  }
  ssimSum_ += windows > 0 ? sum / windows : 1.0;
  ++frames_;
}

double FidelityTally::Psnr() const {
  if (frames_ == 0 || samples_ == 0) return 0;
  const long double mse = squaredError_ / static_cast<long double>(samples_);
  if (mse <= 0) return 99.0;
  return static_cast<double>(10.0L * std::log10(255.0L * 255.0L / mse));
}

double FidelityTally::Ssim() const { return frames_ == 0 ? 0 : ssimSum_ / frames_; }

}  // namespace output
