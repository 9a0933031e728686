// The engine's picture: a plain block of pixel rows with an optional colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// One colour table entry.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A picture of depth 8 (indexes into colorTable), 24 (blue, green, red bytes) or
// 32 (blue, green, red and a fourth byte). Rows are stored top to bottom, each padded
// to a multiple of 4 bytes, so windows can wrap the memory as a QImage without copying.
// A default-constructed picture is empty (0 x 0, depth 32).
class Picture {
 public:
  // The largest picture the program will allocate: 2^28 pixels (16384 x 16384).
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

  Picture() = default;
  // Allocates a zero-filled picture. Throws std::invalid_argument for a depth other than
  // 8, 24 or 32 or a negative side, std::length_error above kMaxPixels.
  Picture(int width, int height, int depth);

  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  int bytesPerPixel() const { return depth_ / 8; }
  // Bytes from one row to the next: width * depth / 8 rounded up to a multiple of 4.
  int stride() const { return stride_; }
  static int strideFor(int width, int depth) { return ((width * depth + 31) / 32) * 4; }

  std::uint8_t* row(int y) { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* row(int y) const { return data_.data() + static_cast<std::size_t>(y) * stride_; }
  std::uint8_t* bits() { return data_.data(); }
  const std::uint8_t* bits() const { return data_.data(); }
  std::size_t byteCount() const { return data_.size(); }

  // Colour table of an 8-bit picture (up to 256 entries); unused at other depths.
  std::vector<Rgb>& colorTable() { return colorTable_; }
  const std::vector<Rgb>& colorTable() const { return colorTable_; }

  // Sets every byte of the pixel memory (padding included) to value.
  void fill(std::uint8_t value);

  // Pixel colour at (x, y) whatever the depth; for depth 8 through the colour table
  // (black for an index past its end). Meant for tests and slow paths.
  Rgb pixel(int x, int y) const;
  // Writes (x, y) at depth 24 or 32 (the fourth byte of a 32-bit pixel becomes 0).
  void setPixel(int x, int y, Rgb colour);

  friend bool operator==(const Picture&, const Picture&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  int depth_ = 32;
  int stride_ = 0;
  std::vector<std::uint8_t> data_;
  std::vector<Rgb> colorTable_;
};

}  // namespace platform
