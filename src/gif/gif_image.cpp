#include "gif/gif_image.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace gif {

int BitsForColors(int count) {
  if (count <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

// ---------------------------------------------------------------------------------------
// TGIFItem

void TGIFItem::Warning(const std::string& message) const {
  if (image_ != nullptr) image_->Warning(this, message);
}

// ---------------------------------------------------------------------------------------
// Colour maps

TGIFColor TGIFColorMap::Colors(int index) const {
  const platform::Rgb& c = Entry(index);
  return MakeGIFColor(c.r, c.g, c.b);
}

void TGIFColorMap::Reserve(int count) {
  if (count <= capacity_) return;
  // Capacity grows in steps: 16 for small tables, then multiples of 32 up to 256.
  int capacity = count <= 16 ? 16 : ((count + 31) / 32) * 32;
  capacity = std::min(capacity, kMaxColors);
  entries_.reserve(static_cast<std::size_t>(capacity));
  capacity_ = capacity;
}

int TGIFColorMap::Add(platform::Rgb colour) {
  if (Count() >= kMaxColors) throw GIFException(kErrColorTableOverflow);
  Reserve(Count() + 1);
  entries_.push_back(colour);
  sorted_ = false;
  Changed();
  return Count() - 1;
}

void TGIFColorMap::Assign(const std::vector<platform::Rgb>& colours) {
  if (colours.size() > static_cast<std::size_t>(kMaxColors)) throw GIFException(kErrColorTableOverflow);
  Reserve(static_cast<int>(colours.size()));
  entries_ = colours;
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Truncate(int count) {
  if (count < Count()) {
    entries_.resize(static_cast<std::size_t>(std::max(count, 0)));
    Changed();
  }
}

void TGIFColorMap::Clear() {
  entries_.clear();
  capacity_ = 0;
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Warning(const std::string& message) const {
  if (image_ != nullptr) image_->Warning(this, message);
}

void TGIFColorMap::Compact() {
  if (Count() < 2) return;
  sorted_ = true;
  std::array<std::uint32_t, 256> counts{};
  CountUsage(counts);
  std::vector<int> order(static_cast<std::size_t>(Count()));
  std::iota(order.begin(), order.end(), 0);
  // Stable, so equal counts keep their index order and an already ordered map stays as it is.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  bool identity = true;
  for (int k = 0; k < Count(); ++k) identity = identity && order[k] == k;
  if (identity) return;

  std::array<std::uint8_t, 256> newIndex{};
  for (int k = 0; k < 256; ++k) newIndex[k] = static_cast<std::uint8_t>(k);
  int used = Count();
  std::vector<platform::Rgb> reordered(entries_.size());
  for (int k = 0; k < Count(); ++k) {
    newIndex[order[k]] = static_cast<std::uint8_t>(k);
    reordered[k] = entries_[order[k]];
    if (counts[order[k]] == 0 && used == Count()) used = k;
  }
  RemapPixels(newIndex);
  entries_ = std::move(reordered);
  entries_.resize(static_cast<std::size_t>(used));
  Changed();
}

namespace {

void CountFrame(const TGIFSubImage& frame, std::array<std::uint32_t, 256>& counts) {
  for (const std::uint8_t p : frame.Pixels()) ++counts[p];
}

void RemapFrame(TGIFSubImage& frame, const std::array<std::uint8_t, 256>& newIndex) {
  for (std::uint8_t& p : frame.Pixels()) p = newIndex[p];
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (frame.Transparent() && gce != nullptr) {
    // New positions are below the old count, so the range check cannot reject them.
    gce->SetTransparentColorIndex(newIndex[static_cast<std::size_t>(gce->TransparentColorIndex())]);
  }
  frame.DropCachedPicture();
}

}  // namespace

void TGIFGlobalColorMap::CountUsage(std::array<std::uint32_t, 256>& counts) const {
  if (Image() == nullptr) return;
  for (const TGIFSubImage* frame : Image()->Images())
    if (frame->UsesGlobalColorMap()) CountFrame(*frame, counts);
}

void TGIFGlobalColorMap::RemapPixels(const std::array<std::uint8_t, 256>& newIndex) {
  if (Image() == nullptr) return;
  for (TGIFSubImage* frame : Image()->Images())
    if (frame->UsesGlobalColorMap()) RemapFrame(*frame, newIndex);
}

void TGIFGlobalColorMap::Changed() {
  if (Image() == nullptr) return;
  for (TGIFSubImage* frame : Image()->Images())
    if (frame->ColorMap().Empty()) frame->DropCachedPicture();
}

void TGIFLocalColorMap::CountUsage(std::array<std::uint32_t, 256>& counts) const { CountFrame(*frame_, counts); }

void TGIFLocalColorMap::RemapPixels(const std::array<std::uint8_t, 256>& newIndex) { RemapFrame(*frame_, newIndex); }

void TGIFLocalColorMap::Changed() { frame_->DropCachedPicture(); }

// ---------------------------------------------------------------------------------------
// Extensions

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->Image() : nullptr), frame_(frame) {}

TGIFExtension::~TGIFExtension() {
  if (frame_ != nullptr) frame_->Extensions().Detach(this);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  if (frame != nullptr && frame->GraphicControlExtension() == nullptr) frame->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage* frame = SubImage();
  if (frame == nullptr) return;
  if (Transparent()) frame->SetTransparentField(false);
  if (frame->GraphicControlExtension() == this) frame->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SetDisposal(int method) {
  packed_ = static_cast<std::uint8_t>((packed_ & ~0x1C) | ((method & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetUserInput(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x02) : (packed_ & ~0x02));
}

void TGIFGraphicControlExtension::SetTransparent(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x01) : (packed_ & ~0x01));
  if (SubImage() != nullptr) SubImage()->SetTransparentField(on);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  int count = 0;
  if (SubImage() != nullptr) count = SubImage()->ActiveColorMap().Count();
  if (index < 0 || index > 255 || (count != 0 && index >= count)) {
    Warning(kWarnInvalidColorIndex);
    index = 0;
  }
  transparentIndex_ = static_cast<std::uint8_t>(index);
}

void TGIFGraphicControlExtension::SaveToStream(ByteSink& sink) const {
  const std::uint8_t bytes[8] = {0x21,
                                 0xF9,
                                 0x04,
                                 packed_,
                                 static_cast<std::uint8_t>(delay_ & 0xFF),
                                 static_cast<std::uint8_t>(delay_ >> 8),
                                 transparentIndex_,
                                 0x00};
  sink.Write(bytes, sizeof bytes);
}

namespace {

// Exactly n bytes of text, padded with spaces.
std::string Padded(std::string text, std::size_t n) {
  text.resize(n, ' ');
  return text;
}

// Writes bytes as data sub-blocks of at most 255 bytes (no terminator).
void WriteSubBlocks(ByteSink& sink, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min<std::size_t>(size, 255);
    sink.WriteByte(static_cast<std::uint8_t>(n));
    sink.Write(data, n);
    data += n;
    size -= n;
  }
}

}  // namespace

void TGIFApplicationExtension::SaveToStream(ByteSink& sink) const {
  const std::string id = Padded(Identifier(), 8) + Padded(Authentication(), 3);
  const std::uint8_t head[3] = {0x21, 0xFF, 0x0B};
  sink.Write(head, 3);
  sink.Write(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
  WriteAppData(sink);
  sink.WriteByte(0x00);
}

void TGIFAppExtNSLoop::WriteAppData(ByteSink& sink) const {
  const std::uint8_t block[4] = {0x03, 0x01, static_cast<std::uint8_t>(loops_ & 0xFF),
                                 static_cast<std::uint8_t>(loops_ >> 8)};
  sink.Write(block, 4);
}

TGIFUnknownAppExtension::TGIFUnknownAppExtension(TGIFSubImage* frame, std::string identifier,
                                                 std::string authentication, std::vector<std::uint8_t> data)
    : TGIFApplicationExtension(frame),
      identifier_(std::move(identifier)),
      authentication_(std::move(authentication)),
      data_(std::move(data)) {}

void TGIFUnknownAppExtension::WriteAppData(ByteSink& sink) const { WriteSubBlocks(sink, data_.data(), data_.size()); }

void TGIFCommentExtension::SaveToStream(ByteSink& sink) const {
  const std::uint8_t head[2] = {0x21, 0xFE};
  sink.Write(head, 2);
  WriteSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size());
  sink.WriteByte(0x00);
}

void TGIFTextExtension::SaveToStream(ByteSink& sink) const {
  const std::uint8_t head[3] = {0x21, 0x01, 0x0C};
  sink.Write(head, 3);
  sink.WriteWord(gridLeft);
  sink.WriteWord(gridTop);
  sink.WriteWord(gridWidth);
  sink.WriteWord(gridHeight);
  const std::uint8_t cells[4] = {cellWidth, cellHeight, foregroundIndex, backgroundIndex};
  sink.Write(cells, 4);
  WriteSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size());
  sink.WriteByte(0x00);
}

// ---------------------------------------------------------------------------------------
// Frames

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(image, this) {}

TGIFSubImage::~TGIFSubImage() {
  // Extensions reach back into the frame while they go, so they go first.
  extensions_.Clear();
  if (Image() != nullptr) Image()->images_.Detach(this);
}

void TGIFSubImage::SetBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
  left_ = left;
  top_ = top;
  if (width != width_ || height != height_ || pixels_.size() != std::size_t{width} * height) {
    width_ = width;
    height_ = height;
    pixels_.assign(std::size_t{width} * height, 0);
    cached_.reset();
  }
}

void TGIFSubImage::SetPixels(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                             std::vector<std::uint8_t> pixels) {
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
  if (!transparent_ || graphicControl_ == nullptr) return -1;
  return graphicControl_->TransparentColorIndex();
}

void TGIFSubImage::Clear() {
  extensions_.Clear();
  colorMap_.Clear();
  pixels_.clear();
  left_ = top_ = width_ = height_ = 0;
  transparent_ = false;
  graphicControl_ = nullptr;
  cached_.reset();
}

namespace {

// Unpacks one row of a 1-, 4- or 8-bit indexed picture into one byte per pixel.
void UnpackRow(const std::uint8_t* src, int depth, int width, std::uint8_t* dst) {
  switch (depth) {
    case 8:
      std::copy(src, src + width, dst);
      break;
    case 4:
      for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
      break;
    default:
      for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
      break;
  }
}

}  // namespace

void TGIFSubImage::Assign(const platform::Picture& picture) {
  Clear();
  if (picture.empty()) return;
  TGIFImage* image = Image();
  if (picture.width() > 0xFFFF || picture.height() > 0xFFFF)
    throw GIFException("Picture too large for a GIF frame (" + std::to_string(picture.width()) + " x " +
                       std::to_string(picture.height()) + ")");
  const auto w = static_cast<std::uint16_t>(picture.width());
  const auto h = static_cast<std::uint16_t>(picture.height());
  left_ = top_ = 0;

  if (image != nullptr) {
    TGIFHeader& header = image->Header();
    bool exceeds = false;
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
    // Indexed pictures are taken as they are; the engine's pictures are 8-bit when indexed.
    std::unique_ptr<platform::Picture> indexed;
    if (picture.depth() == 8) {
      indexed = std::make_unique<platform::Picture>(picture);
    } else {
      const ReductionMode mode = image != nullptr ? image->ColorReduction() : kDefaultReductionMode;
      const DitherKind dither = image != nullptr ? image->DitherMode() : kDefaultDitherKind;
      const unsigned bits = image != nullptr ? image->PaletteBits() : kDefaultPaletteBits;
      indexed = std::make_unique<platform::Picture>(ReducePicture(picture, mode, dither, bits));
    }
    width_ = w;
    height_ = h;
    pixels_.assign(std::size_t{w} * h, 0);
    colorMap_.Assign(indexed->colorTable());
    for (int y = 0; y < h; ++y) {
      UnpackRow(indexed->row(y), indexed->depth(), w, Scanline(y));
      if (image != nullptr && y > 0 && y % 32 == 0)
        image->Progress(sender, ProgressStage::Running, y * 100 / h, kProgressConverting);
    }
    cached_ = std::move(indexed);
  } catch (const std::bad_alloc&) {
    if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 0, kProgressConverting);
    throw GIFException(kErrDIBAllocation);
  } catch (...) {
    if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 0, kProgressConverting);
    throw;
  }
  if (image != nullptr) image->Progress(sender, ProgressStage::Ending, 100, kProgressConverting);
}

void TGIFSubImage::Assign(const TGIFSubImage& other) {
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
  if (colorMap_.SortedFlag() || !extensions_.Empty()) return 2;
  return 1;
}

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
  if (largest > 0) packed |= static_cast<std::uint8_t>(((largest - 1) & 0x07) << 4);
  if (!colorMap_.Empty()) {
    packed |= 0x80;
    if (colorMap_.SortedFlag()) packed |= 0x08;
    packed |= static_cast<std::uint8_t>((colorMap_.BitsPerPixel() - 1) & 0x07);
  } else if (largest > 0) {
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
  if (frame->Left() + frame->Width() > header_.ScreenWidth())
    header_.SetScreenWidth(static_cast<std::uint16_t>(std::min(frame->Left() + frame->Width(), 0xFFFF)));
  if (frame->Top() + frame->Height() > header_.ScreenHeight())
    header_.SetScreenHeight(static_cast<std::uint16_t>(std::min(frame->Top() + frame->Height(), 0xFFFF)));
  images_.Add(std::move(frame));
  return images_.Count() - 1;
}

void TGIFImage::AssignPicture(const platform::Picture& picture) {
  Clear();
  AppendFrame(picture);
}

bool TGIFImage::CopyToPicture(platform::Picture& target) const {
  if (images_.Empty()) return false;
  const TGIFSubImage& first = *images_[0];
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
  if (images_.Empty()) return 0;
  int version = header_.RequiredVersion();
  for (const TGIFSubImage* frame : images_) {
    version = std::max(version, frame->RequiredVersion());
    if (version >= 2) break;
  }
  return version;
}

}  // namespace gif
