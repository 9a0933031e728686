/*
 * Implements the header's screen fields, the document's frame list and the version rules. A new
 * frame is made with the document as owner, filled by Assign and only then added to the list. The
 * copying AppendFrame grows the logical screen to cover the copy, clamped to 65535. The header's
 * packed fields and the document's required version are computed from the current maps and frames
 * each time they are asked for, and progress and warnings go to optional handlers.
 */
#include "gif/gif_image.h"

#include <algorithm>

namespace gif {

// ---------------------------------------------------------------------------------------
// Header

void TGIFHeader::Clear() {
  width_ = height_ = 0;
  colorMap_.Clear();
}

std::uint8_t TGIFHeader::PackedFields() const {
  const TGIFImage* image = Image();
  const int largest = image != nullptr ? image->BitsPerPixel() : colorMap_.BitsPerPixel();
  std::uint8_t packed = 0;
  // Colour resolution in bits 4 to 6 is largest minus one: largest 8 gives 0x70.
  if (largest > 0) packed |= static_cast<std::uint8_t>(((largest - 1) & 0x07) << 4);
  if (!colorMap_.Empty()) {
    packed |= 0x80;
    if (colorMap_.SortedFlag()) packed |= 0x08;
    // With largest 8 and a sorted global map of 4 bits per pixel: 0x70 | 0x80 | 0x08 | 0x03 =
    // 0xFB.
    packed |= static_cast<std::uint8_t>((colorMap_.BitsPerPixel() - 1) & 0x07);
  } else if (largest > 0) {
    // Without a global table the size field still follows the largest map while the table flag
    // stays clear.
    packed |= static_cast<std::uint8_t>((largest - 1) & 0x07);
  }
  return packed;
}

// ---------------------------------------------------------------------------------------
// Document

TGIFImage::TGIFImage() : header_(this) {}

TGIFImage::~TGIFImage() { images_.Clear(); }

void TGIFImage::Progress(const void* sender, ProgressStage stage, int percent, const std::string& message) const {
  if (onProgress_) onProgress_(ProgressNotice{sender, stage, percent, message});
}

void TGIFImage::Warning(const void* sender, const std::string& message) const {
  if (onWarning_) onWarning_(sender, message);
}

void TGIFImage::Clear() {
  images_.Clear();
  header_.Clear();
}

int TGIFImage::AppendFrame(const platform::Picture& picture) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  frame->Assign(picture);  // on failure the unique_ptr destroys the half-built frame
  images_.Add(std::move(frame));
  return images_.Count() - 1;
}

int TGIFImage::AppendFrame(const TGIFSubImage& source) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  frame->Assign(source);
  // The sum is taken in int, so a frame reaching past 65535 clamps the screen instead of wrapping.
  if (frame->Left() + frame->Width() > header_.ScreenWidth())
    header_.SetScreenWidth(static_cast<std::uint16_t>(std::min(frame->Left() + frame->Width(), 0xFFFF)));
  if (frame->Top() + frame->Height() > header_.ScreenHeight())
    header_.SetScreenHeight(static_cast<std::uint16_t>(std::min(frame->Top() + frame->Height(), 0xFFFF)));
  images_.Add(std::move(frame));
  return images_.Count() - 1;
}

void TGIFImage::AssignPicture(const platform::Picture& picture) {
  // Clearing first makes the picture the only frame.
  Clear();
  AppendFrame(picture);
}

bool TGIFImage::CopyToPicture(platform::Picture& target) const {
  if (images_.Empty()) return false;
  const TGIFSubImage& first = *images_[0];
  // These returns leave target untouched.
  if (first.Left() != 0 || first.Top() != 0 || first.Width() != header_.ScreenWidth() ||
      first.Height() != header_.ScreenHeight() || first.Empty())
    return false;
  if (first.CachedPicture() != nullptr) {
    target = *first.CachedPicture();
    return true;
  }
  // No reduced picture kept (the pixels changed since): rebuild it from pixels and map.
  platform::Picture picture(first.Width(), first.Height(), 8);
  picture.colorTable() = first.ActiveColorMap().Entries();
  for (int y = 0; y < first.Height(); ++y) std::copy_n(first.Scanline(y), first.Width(), picture.row(y));
  target = std::move(picture);
  return true;
}

int TGIFImage::BitsPerPixel() const {
  int bits = header_.ColorMap().BitsPerPixel();
  for (const TGIFSubImage* frame : images_) bits = std::max(bits, frame->ColorMap().BitsPerPixel());
  return bits;
}

int TGIFHeader::RequiredVersion() const {
  // The sorted-table bit of the screen descriptor is reserved in GIF87a.
  return !colorMap_.Empty() && colorMap_.SortedFlag() ? 2 : 1;
}

int TGIFImage::RequiredVersion() const {
  // No frames gives 0 even with a sorted global map.
  if (images_.Empty()) return 0;
  int version = header_.RequiredVersion();
  for (const TGIFSubImage* frame : images_) {
    version = std::max(version, frame->RequiredVersion());
    // 2 is the highest value counted here, so later frames cannot raise it.
    if (version >= 2) break;
  }
  return version;
}

}  // namespace gif
