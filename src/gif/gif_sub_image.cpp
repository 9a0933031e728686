/*
 * Holds one frame's bounds, palette indices, local map, extensions and the indexed picture the
 * frame was built from. The cached picture is dropped whenever the bounds or pixels are replaced.
 * A frame is built either from an 8-bit indexed picture, which may grow the document's logical
 * screen and sends progress notices, or by copying another frame. On destruction the extensions
 * are cleared first, and then the frame removes itself from its document's list.
 */
#include "gif/gif_sub_image.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace gif {

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(image, this) {}

TGIFSubImage::~TGIFSubImage() {
  // Extensions reach back into the frame while they go, so they go first.
  extensions_.Clear();
  // Detach just returns false when the frame is not listed, e.g. after TGIFList::Remove handed it
  // out.
  if (Image() != nullptr) Image()->images_.Detach(this);
}

void TGIFSubImage::SetBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
  left_ = left;
  top_ = top;
  // The third test catches a pixel buffer that was emptied or moved out through Pixels() while the
  // width and height stayed the same.
  if (width != width_ || height != height_ || pixels_.size() != std::size_t{width} * height) {
    width_ = width;
    height_ = height;
    pixels_.assign(std::size_t{width} * height, 0);
    cached_.reset();
  }
}

void TGIFSubImage::SetPixels(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                             std::vector<std::uint8_t> pixels) {
  // Scanline and Pixel index without bounds checks, so the buffer must match width x height
  // exactly.
  if (pixels.size() != std::size_t{width} * height)
    throw std::invalid_argument("TGIFSubImage::SetPixels: pixel count does not match the size");
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  cached_.reset();
}

bool TGIFSubImage::UsesGlobalColorMap() const {
  // An empty local map and an empty global map leave the local map active.
  return colorMap_.Empty() && Image() != nullptr && !Image()->GlobalColorMap().Empty();
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  if (UsesGlobalColorMap()) return Image()->GlobalColorMap();
  return colorMap_;
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const {
  if (UsesGlobalColorMap()) return Image()->GlobalColorMap();
  return colorMap_;
}

int TGIFSubImage::TransparentIndex() const {
  // The result is also -1 when the flag is set but there is no graphic control to read the index
  // from.
  if (!transparent_ || graphicControl_ == nullptr) return -1;
  return graphicControl_->TransparentColorIndex();
}

void TGIFSubImage::Clear() {
  extensions_.Clear();
  colorMap_.Clear();
  pixels_.clear();
  left_ = top_ = width_ = height_ = 0;
  transparent_ = false;
  // The pointer referred into the extensions that were just destroyed.
  graphicControl_ = nullptr;
  cached_.reset();
}

void TGIFSubImage::Assign(const platform::Picture& picture) {
  Clear();
  // An empty picture gives a cleared frame without warnings or progress notices.
  if (picture.empty()) return;
  TGIFImage* image = Image();
  // Larger sizes do not fit the 16-bit bound fields.
  if (picture.width() > 0xFFFF || picture.height() > 0xFFFF)
    throw GIFException("Picture too large for a GIF frame (" + std::to_string(picture.width()) + " x " +
                       std::to_string(picture.height()) + ")");
  const auto w = static_cast<std::uint16_t>(picture.width());
  const auto h = static_cast<std::uint16_t>(picture.height());
  left_ = top_ = 0;

  if (image != nullptr) {
    TGIFHeader& header = image->Header();
    bool exceeds = false;
    // A screen size of 0 is simply set. A smaller one warns: e.g. a 100 x 50 screen with a 120 x
    // 40 picture warns about the width, becomes 120 x 50, and then warns that the image exceeds
    // the screen.
    if (w > header.ScreenWidth()) {
      if (header.ScreenWidth() != 0) {
        Warning(kWarnImageWidthTooSmall);
        exceeds = true;
      }
      header.SetScreenWidth(w);
    }
    if (h > header.ScreenHeight()) {
      if (header.ScreenHeight() != 0) {
        Warning(kWarnImageHeightTooSmall);
        exceeds = true;
      }
      header.SetScreenHeight(h);
    }
    if (exceeds) Warning(kWarnImageExceedsScreen);
  }

  const void* sender = image;
  if (image != nullptr) image->Progress(sender, ProgressStage::Starting, 0, kProgressConverting);
  try {
    // The engine's pictures are 8-bit when indexed.
    if (picture.depth() != 8) throw GIFException(kErrPictureNotIndexed);
    auto indexed = std::make_unique<platform::Picture>(picture);
    width_ = w;
    height_ = h;
    pixels_.assign(std::size_t{w} * h, 0);
    colorMap_.Assign(indexed->colorTable());
    for (int y = 0; y < h; ++y) {
      // Copies only w bytes of each row, so any row padding in the picture is left out.
      std::copy_n(indexed->row(y), w, Scanline(y));
      // Progress is reported every 32 rows; e.g. with h = 100 the reports are 32, 64 and 96
      // percent.
      if (image != nullptr && y > 0 && y % 32 == 0)
        image->Progress(sender, ProgressStage::Running, y * 100 / h, kProgressConverting);
    }
    cached_ = std::move(indexed);
  } catch (const std::bad_alloc&) {
    if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 0, kProgressConverting);
    // An allocation failure becomes a GIFException after the ending notice with percent 0.
    throw GIFException(kErrDIBAllocation);
  } catch (...) {
    if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 0, kProgressConverting);
    throw;
  }
  if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 100, kProgressConverting);
}

void TGIFSubImage::Assign(const TGIFSubImage& other) {
  // Clear removes this frame's extensions and transparency; the other frame's are not copied.
  Clear();
  left_ = other.left_;
  top_ = other.top_;
  width_ = other.width_;
  height_ = other.height_;
  packed_ = other.packed_;
  pixels_ = other.pixels_;
  colorMap_.Assign(other.colorMap_.Entries());
  colorMap_.SetSortedFlag(other.colorMap_.SortedFlag());
  if (other.cached_) cached_ = std::make_unique<platform::Picture>(*other.cached_);
}

int TGIFSubImage::RequiredVersion() const {
  // A sorted map flag and any extension exist only in 89a.
  if (colorMap_.SortedFlag() || !extensions_.Empty()) return 2;
  return 1;
}

}  // namespace gif
