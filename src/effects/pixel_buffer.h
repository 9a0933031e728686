// The raw pixel buffer every effect and the thumbnail resampler work on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/picture.h"

namespace effects {

// Bitmap header as the buffer keeps it. A positive Height means the rows are stored
// bottom-up: stored row 0 is the bottom row of the image.
struct TBitmapHeader {
  std::uint32_t HeaderSize = 40;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t Planes = 1;
  std::uint16_t BitsPerPixel = 0;
  std::uint32_t Compression = 0;  // 0: plain RGB
  std::uint32_t ImageSize = 0;    // AbsHeight x Stride
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint32_t ColoursUsed = 0;
  std::uint32_t ColoursImportant = 0;
};

// One colour-table entry, in the byte order of the pixel memory.
struct TColourEntry {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  friend bool operator==(const TColourEntry&, const TColourEntry&) = default;
};

// A block of pixel rows at 8 (indexed), 24 (blue, green, red) or 32 bits (blue, green, red,
// fourth byte), each row padded to a multiple of 4 bytes and stored bottom-up. The buffer
// owns plain, zero-filled memory; "painting" it copies its rows upright into a Picture.
// Sizes and depths are the caller's responsibility; an empty buffer is never walked.
class TPixelBuffer {
 public:
  // An empty buffer: header size 40 and planes 1, everything else zero, no pixels.
  TPixelBuffer();
  virtual ~TPixelBuffer();
  TPixelBuffer(const TPixelBuffer&) = delete;
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;

  // Gives the buffer a size and depth (8, 24 or 32) with zero-filled pixels, except that an
  // unchanged geometry on a buffer that already has pixels keeps them. A negative height
  // means top-down storage. Throws std::invalid_argument for another depth or an
  // oversized picture (more than Picture::kMaxPixels).
  void SetGeometry(std::int32_t width, std::int32_t height, std::uint8_t bitsPerPixel);

  // Makes the buffer an independent copy of the picture: same size and depth, colour table
  // at 8 bits, rows stored bottom-up. Any earlier geometry is replaced.
  void LoadFromPicture(const platform::Picture& picture);

  // Copies the whole buffer unscaled onto target with its top-left image corner at (x, y),
  // upright, clipped to the target. 8-bit buffers are shown through their colour table.
  // The target must be 24 or 32 bits (8 bits only from an 8-bit buffer, copying indexes);
  // throws std::invalid_argument otherwise.
  void PaintAt(platform::Picture& target, int x, int y) const;

  // Fills destination (geometry already set, same depth, 24 or 32 bits) with a 16.16
  // fixed-point bilinear resampling of this buffer. Throws std::invalid_argument when the
  // depths differ or are not 24/32; does nothing when either buffer is empty.
  void ResampleInto(TPixelBuffer& destination) const;

  // The same pixels as LoadFromPicture(source) followed by ResampleInto(destination), read
  // straight from the picture's rows without copying it first (the preview's hot path).
  static void ResamplePicture(const platform::Picture& source, TPixelBuffer& destination);

  // Fills colour-table entries first..last (within 0..255, first < last) with an even
  // gradient through the given colours; black to white over 0..255 gives 0, 0, 1, ..., 253, 255.
  void SetColourGradient(int first, int last, std::span<const platform::Rgb> colours);

  const TBitmapHeader& Header() const { return Header_; }
  std::int32_t Width() const { return Header_.Width; }
  std::int32_t Height() const { return Header_.Height; }
  std::int32_t AbsHeight() const { return AbsHeight_; }
  int BitsPerPixel() const { return Header_.BitsPerPixel; }
  int BytesPerPixel() const { return Header_.BitsPerPixel / 8; }
  std::int32_t Stride() const { return Stride_; }
  std::int32_t RowGap() const { return RowGap_; }
  std::uint32_t ImageSize() const { return Header_.ImageSize; }
  bool Empty() const { return Header_.ImageSize == 0; }

  std::uint8_t* Pixels() { return PixelMemory_.get(); }
  const std::uint8_t* Pixels() const { return PixelMemory_.get(); }
  // Row k in stored order (k = 0 is the bottom image row for a positive Height).
  std::uint8_t* Rows(int k) { return Rows_[static_cast<std::size_t>(k)]; }
  const std::uint8_t* Rows(int k) const { return Rows_[static_cast<std::size_t>(k)]; }

  std::array<TColourEntry, 256>& ColourTable() { return ColourTable_; }
  const std::array<TColourEntry, 256>& ColourTable() const { return ColourTable_; }

 private:
  // Sets header, stride and row table; new memory is zero-filled unless the caller is about
  // to overwrite every byte of it.
  void Reshape(std::int32_t width, std::int32_t height, std::uint8_t bitsPerPixel, bool zeroFill);

  // Stored row holding image row imageRow (0 = top); the mapping is its own inverse.
  int StoredRowOf(int imageRow) const { return Header_.Height > 0 ? AbsHeight_ - 1 - imageRow : imageRow; }

  TBitmapHeader Header_;
  std::array<TColourEntry, 256> ColourTable_{};
  std::int32_t Stride_ = 0;
  std::int32_t AbsHeight_ = 0;
  std::int32_t RowGap_ = 0;
  std::unique_ptr<std::uint8_t[]> PixelMemory_;
  std::vector<std::uint8_t*> Rows_;
};

}  // namespace effects
