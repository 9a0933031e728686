#include "effects/pixel_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>

namespace effects {

TPixelBuffer::TPixelBuffer() = default;

TPixelBuffer::~TPixelBuffer() = default;

void TPixelBuffer::SetGeometry(std::int32_t width, std::int32_t height, std::uint8_t bitsPerPixel) {
  // Same geometry on a buffer that has pixels: keep them (callers rely on this to reuse a buffer).
  if (PixelMemory_ && width == Header_.Width && height == Header_.Height && bitsPerPixel == Header_.BitsPerPixel &&
      Header_.Compression == 0) {
    return;
  }
  Reshape(width, height, bitsPerPixel, true);
}

void TPixelBuffer::Reshape(std::int32_t width, std::int32_t height, std::uint8_t bitsPerPixel, bool zeroFill) {
  if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
    throw std::invalid_argument("Unsupported pixel buffer depth " + std::to_string(bitsPerPixel));
  }
  if (width < 0) throw std::invalid_argument("Negative pixel buffer width");
  const std::int64_t absHeight = std::llabs(static_cast<std::int64_t>(height));
  if (static_cast<std::int64_t>(width) * absHeight > platform::Picture::kMaxPixels) {
    throw std::length_error("Pixel buffer of " + std::to_string(width) + " x " + std::to_string(absHeight) +
                            " pixels is too large");
  }
  const std::int32_t stride = platform::Picture::strideFor(width, bitsPerPixel);
  const std::size_t imageSize = static_cast<std::size_t>(absHeight) * static_cast<std::size_t>(stride);
  // Allocate before touching the header, so a failed allocation leaves the buffer as it was.
  std::unique_ptr<std::uint8_t[]> memory;
  if (imageSize > 0) memory.reset(zeroFill ? new std::uint8_t[imageSize]() : new std::uint8_t[imageSize]);
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(absHeight));
  for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = memory.get() + k * static_cast<std::size_t>(stride);

  Header_.Width = width;
  Header_.Height = height;
  Header_.BitsPerPixel = bitsPerPixel;
  Header_.Compression = 0;
  Header_.ImageSize = static_cast<std::uint32_t>(imageSize);
  AbsHeight_ = static_cast<std::int32_t>(absHeight);
  Stride_ = stride;
  RowGap_ = stride - width * (bitsPerPixel / 8);
  PixelMemory_ = std::move(memory);
  Rows_ = std::move(rows);
}

void TPixelBuffer::LoadFromPicture(const platform::Picture& picture) {
  // A Picture is stored top-down; the buffer keeps the usual bottom-up order, so stored row k
  // is image row height - 1 - k. Both pad rows to the same 4-byte stride, so each row copies
  // as one block and every byte of the new memory is written: no zero-fill needed first.
  Reshape(picture.width(), picture.height(), static_cast<std::uint8_t>(picture.depth()), false);
  for (int k = 0; k < AbsHeight_; ++k) {
    std::memcpy(Rows(k), picture.row(StoredRowOf(k)), static_cast<std::size_t>(Stride_));
  }
  if (picture.depth() == 8) {
    ColourTable_.fill(TColourEntry{});
    const auto& table = picture.colorTable();
    const std::size_t count = std::min<std::size_t>(table.size(), ColourTable_.size());
    for (std::size_t i = 0; i < count; ++i) ColourTable_[i] = TColourEntry{table[i].b, table[i].g, table[i].r, 0};
  }
}

void TPixelBuffer::PaintAt(platform::Picture& target, int x, int y) const {
  const int sourceBpp = BytesPerPixel();
  const int targetBpp = target.bytesPerPixel();
  if (target.depth() == 8 && Header_.BitsPerPixel != 8) {
    throw std::invalid_argument("Cannot paint a colour pixel buffer onto an 8-bit picture");
  }
  if (Empty() || target.empty()) return;
  const int firstX = std::max(0, -x);
  const int lastX = std::min(Header_.Width, target.width() - x);  // exclusive
  const int firstY = std::max(0, -y);
  const int lastY = std::min(AbsHeight_, target.height() - y);
  if (firstX >= lastX || firstY >= lastY) return;

  for (int imageRow = firstY; imageRow < lastY; ++imageRow) {
    const std::uint8_t* src = Rows(StoredRowOf(imageRow)) + static_cast<std::size_t>(firstX) * sourceBpp;
    std::uint8_t* dst = target.row(imageRow + y) + static_cast<std::size_t>(firstX + x) * targetBpp;
    const int count = lastX - firstX;
    if (sourceBpp == targetBpp) {
      std::memcpy(dst, src, static_cast<std::size_t>(count) * sourceBpp);
    } else if (sourceBpp == 1) {
      for (int i = 0; i < count; ++i, dst += targetBpp) {
        const TColourEntry& c = ColourTable_[src[i]];
        dst[0] = c.Blue;
        dst[1] = c.Green;
        dst[2] = c.Red;
        if (targetBpp == 4) dst[3] = 0;
      }
    } else {
      for (int i = 0; i < count; ++i, src += sourceBpp, dst += targetBpp) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        if (targetBpp == 4) dst[3] = 0;
      }
    }
  }
}

namespace {

// Bilinear 16.16 resampling of a source given by its stored rows (sourceRow(k), k = 0 is the
// first stored row) into destination, p bytes per pixel.
template <class SourceRow>
void ResampleRows(SourceRow sourceRow, int sourceWidth, int sourceRows, int p, TPixelBuffer& destination) {
  const int width = destination.Width();
  const int rows = destination.AbsHeight();
  // 16.16 fixed-point source steps. Using Width - 1 and AbsHeight - 1 keeps every sample's
  // right and lower neighbour inside the source, so no clamping is needed in the inner loop.
  const auto xStep = static_cast<std::uint32_t>((static_cast<std::int64_t>(sourceWidth - 1) * 65536) / width);
  const auto yStep = static_cast<std::uint32_t>((static_cast<std::int64_t>(sourceRows - 1) * 65536) / rows);
  const int lastColumn = sourceWidth - 1;

  std::uint32_t y = 0;
  for (int j = 0; j < rows; ++j, y += yStep) {
    const int sy = static_cast<int>(y >> 16);
    const std::uint32_t fy = y & 0xFFFF;
    const std::uint8_t* r0 = sourceRow(sy);
    const std::uint8_t* r1 = sy < sourceRows - 1 ? sourceRow(sy + 1) : r0;
    // wy1 is fy + 1, so the row weights sum to 65537: a uniform colour still comes back exactly
    // ((65537 x v) div 65536 = v for v <= 255), and blends lean up by 1/65536 against the
    // truncating division. The largest sum, 65537 x 255, fits easily in 32 bits.
    const std::uint32_t wy1 = fy + 1;
    const std::uint32_t wy0 = 65536 - fy;
    std::uint8_t* out = destination.Rows(j);
    std::uint32_t x = 0;
    for (int i = 0; i < width; ++i, x += xStep, out += p) {
      const int sx = static_cast<int>(x >> 16);
      const std::uint32_t fx = x & 0xFFFF;
      const std::uint32_t w01 = (wy0 * fx) >> 16;
      const std::uint32_t w00 = wy0 - w01;
      const std::uint32_t w11 = (wy1 * fx) >> 16;
      const std::uint32_t w10 = wy1 - w11;
      const int left = p * sx;
      // The right neighbour is read even at fraction 0; only a 1-pixel-wide source has none.
      const int right = p * (sx < lastColumn ? sx + 1 : sx);
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<std::uint8_t>(
            (w00 * r0[left + c] + w01 * r0[right + c] + w10 * r1[left + c] + w11 * r1[right + c]) >> 16);
      }
    }
  }
}

void RequireResampleDepths(int sourceDepth, int destinationDepth) {
  if (sourceDepth != destinationDepth || (sourceDepth != 24 && sourceDepth != 32)) {
    throw std::invalid_argument("Resampling needs two 24-bit or two 32-bit pixel buffers");
  }
}

}  // namespace

void TPixelBuffer::ResampleInto(TPixelBuffer& destination) const {
  RequireResampleDepths(Header_.BitsPerPixel, destination.Header_.BitsPerPixel);
  if (Empty() || destination.Empty()) return;
  ResampleRows([this](int k) { return Rows(k); }, Header_.Width, AbsHeight_, BytesPerPixel(), destination);
}

void TPixelBuffer::ResamplePicture(const platform::Picture& source, TPixelBuffer& destination) {
  RequireResampleDepths(source.depth(), destination.Header_.BitsPerPixel);
  if (source.empty() || destination.Empty()) return;
  // Stored row k of the loaded buffer would be image row height - 1 - k.
  const int lastRow = source.height() - 1;
  ResampleRows([&source, lastRow](int k) { return source.row(lastRow - k); }, source.width(), source.height(),
               source.bytesPerPixel(), destination);
}

void TPixelBuffer::SetColourGradient(int first, int last, std::span<const platform::Rgb> colours) {
  if (colours.empty()) return;
  first = std::clamp(first, 0, 255);
  last = std::clamp(last, 0, 255);
  auto entryOf = [](const platform::Rgb& c) { return TColourEntry{c.b, c.g, c.r, 0}; };
  const int n = last - first;
  if (n <= 0) {
    // A one-entry range would divide by zero below; it simply takes the first colour.
    if (n == 0) ColourTable_[static_cast<std::size_t>(first)] = entryOf(colours.front());
    return;
  }
  const int m = static_cast<int>(colours.size()) - 1;
  // 16.16 position through the colour list; each step moves one table entry along.
  const std::int64_t step = (static_cast<std::int64_t>(m) * 65536) / n;
  std::int64_t e = 0;
  TColourEntry next = entryOf(colours.front());
  for (int k = first; k < last; ++k, e += step) {
    const int h = static_cast<int>(e >> 16);
    const TColourEntry current = entryOf(colours[static_cast<std::size_t>(h)]);
    next = entryOf(colours[static_cast<std::size_t>(h < m ? h + 1 : h)]);
    const std::int64_t w1 = e & 0xFFFF;
    const std::int64_t w0 = 65536 - w1;
    TColourEntry& entry = ColourTable_[static_cast<std::size_t>(k)];
    if (2 * w0 < step) {
      entry = next;
    } else if (2 * w1 < step) {
      entry = current;
    } else {
      // Truncating blend: this is why black to white gives k - 1 rather than k.
      entry.Blue = static_cast<std::uint8_t>((current.Blue * w0 + next.Blue * w1) >> 16);
      entry.Green = static_cast<std::uint8_t>((current.Green * w0 + next.Green * w1) >> 16);
      entry.Red = static_cast<std::uint8_t>((current.Red * w0 + next.Red * w1) >> 16);
      entry.Reserved = 0;
    }
  }
  ColourTable_[static_cast<std::size_t>(last)] = next;
}

}  // namespace effects
