// One frame of a GIF document: its place on the logical screen, its palette indices, its
// colour table and the extensions written before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_color_map.h"
#include "gif/gif_extensions.h"
#include "gif/gif_item.h"
#include "platform/picture.h"

namespace gif {

class TGIFImage;
class TGIFEncoder;

// One frame: position and size on the logical screen, one palette index per pixel, an
// optional local colour table and the extensions written before it.
class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  // Removes itself from the document's frame list; destroys its extensions and map.
  ~TGIFSubImage() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Moves the frame; the pixels are kept.
  void SetPosition(std::uint16_t left, std::uint16_t top) {
    left_ = left;
    top_ = top;
  }
  // Sets position and size; a new size reallocates the pixels zero-filled and drops the
  // cached picture.
  void SetBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
  // Replaces bounds and pixels at once (pixels must hold width x height bytes).
  void SetPixels(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                 std::vector<std::uint8_t> pixels);
  // True when the frame has no pixels, zero width or zero height.
  bool Empty() const { return width_ == 0 || height_ == 0 || pixels_.empty(); }

  // Palette indices, width x height, rows top to bottom, no padding.
  std::vector<std::uint8_t>& Pixels() { return pixels_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  std::uint8_t* Scanline(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const std::uint8_t* Scanline(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  std::uint8_t Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // The descriptor's packed fields as the frame holds them (the interlace bit is never set
  // by the program); the writer fills the colour-table bits.
  std::uint8_t DescriptorPackedFields() const { return packed_; }
  void SetDescriptorPackedFields(std::uint8_t packed) { packed_ = packed; }
  bool Interlaced() const { return (packed_ & 0x40) != 0; }

  TGIFLocalColorMap& ColorMap() { return colorMap_; }
  const TGIFLocalColorMap& ColorMap() const { return colorMap_; }
  // The local map when it has entries, else the document's global map when that has
  // entries, else the (empty) local map.
  TGIFColorMap& ActiveColorMap();
  const TGIFColorMap& ActiveColorMap() const;
  // True when the active map is the document's global map.
  bool UsesGlobalColorMap() const;

  TGIFExtensionList& Extensions() { return extensions_; }
  const TGIFExtensionList& Extensions() const { return extensions_; }

  // Mirrors the transparency flag of the frame's graphic control extension.
  bool Transparent() const { return transparent_; }
  void SetTransparentField(bool on) { transparent_ = on; }
  // The frame's first graphic control extension, or none (not owned).
  TGIFGraphicControlExtension* GraphicControlExtension() const { return graphicControl_; }
  void SetGraphicControlExtension(TGIFGraphicControlExtension* gce) { graphicControl_ = gce; }
  // Transparent index of the graphic control when the frame is transparent, else -1.
  int TransparentIndex() const;

  // The indexed picture the frame was made from, or none once pixels or colours changed.
  const platform::Picture* CachedPicture() const { return cached_.get(); }
  void DropCachedPicture() { cached_.reset(); }

  // Clears extensions, colour map, pixels and transparency; the bounds become empty.
  void Clear();
  // Makes the frame from an indexed picture (8 bits with its colour table), taken as it
  // is; an empty picture gives an empty frame, any other picture throws GIFException
  // kErrPictureNotIndexed (colour reduction is palette's, before the document). Grows the
  // logical screen when needed (with warnings when it already had a size).
  void Assign(const platform::Picture& picture);
  // Copies bounds, pixels, colour map, descriptor fields and cached picture of another
  // frame (extensions are not copied).
  void Assign(const TGIFSubImage& other);

  // 2 when the local map is sorted or any extension is present, else 1.
  int RequiredVersion() const override;
  // Writes the extensions, then (unless empty) descriptor, local table and image data.
  void SaveToStream(ByteSink& sink) const override;
  // Same, compressing with the given encoder.
  void SaveToStream(ByteSink& sink, TGIFEncoder& encoder) const;

 private:
  std::uint16_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::uint8_t packed_ = 0;
  std::vector<std::uint8_t> pixels_;
  TGIFLocalColorMap colorMap_;
  TGIFExtensionList extensions_;
  bool transparent_ = false;
  TGIFGraphicControlExtension* graphicControl_ = nullptr;
  std::unique_ptr<platform::Picture> cached_;
};

using TGIFImageList = TGIFList<TGIFSubImage>;

}  // namespace gif
