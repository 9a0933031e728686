// The GIF document: an animated GIF held in memory as a header, frames, extensions and
// colour tables, ready to be optimised and written.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/color_reduction.h"
#include "gif/gif_exception.h"
#include "platform/picture.h"

namespace gif {

class TGIFImage;
class TGIFSubImage;
class TGIFGraphicControlExtension;
class TGIFEncoder;

// A colour as handed in and out of colour maps: 0x00BBGGRR, red in the low byte.
using TGIFColor = std::uint32_t;

// Packs and unpacks the 0x00BBGGRR form.
inline TGIFColor MakeGIFColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TGIFColor{r} | (TGIFColor{g} << 8) | (TGIFColor{b} << 16);
}
inline platform::Rgb GIFColorToRgb(TGIFColor c) {
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// Bits per pixel of a table of `count` colours: 0 for none, else the smallest n >= 1 with
// 2^n >= count (2 -> 1, 3..4 -> 2, 5..8 -> 3, ..., 129..256 -> 8).
int BitsForColors(int count);

// Stages of a ProgressNotice.
enum class ProgressStage : std::uint8_t { Starting = 0, Running = 1, Ending = 2 };

// One progress report. `sender` identifies the object that reports (the document, or
// its frame list while saving); percent is 0..100. The ending notice comes also after a
// failure, then with percent 0.
struct ProgressNotice {
  const void* sender = nullptr;
  ProgressStage stage = ProgressStage::Starting;
  int percent = 0;
  std::string message;
};

using ProgressHandler = std::function<void(const ProgressNotice&)>;
// Receives a warning with the object that raised it.
using WarningHandler = std::function<void(const void* sender, const std::string& message)>;

// Base of everything with a GIF encoding. Knows its owning document.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImage* Image() const { return image_; }
  // The GIF version the item needs: 1 for "87a", 2 for "89a".
  virtual int RequiredVersion() const { return 1; }
  // Forwards a warning to the document's warning handler (dropped when none is set).
  virtual void Warning(const std::string& message) const;
  // Writes the item's encoding.
  virtual void SaveToStream(ByteSink& sink) const = 0;

 private:
  TGIFImage* image_;
};

// An owning, ordered list of items. Delete destroys, Remove only detaches. Destroying an
// item that sits in a list first removes it from the list (the item's destructor does
// this), so a raw `delete` of a listed item is safe.
template <class T>
class TGIFList {
 public:
  TGIFList() = default;
  ~TGIFList() { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  T* operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  T* Items(int index) const { return (*this)[index]; }
  T* First() const { return items_.empty() ? nullptr : items_.front(); }
  T* Last() const { return items_.empty() ? nullptr : items_.back(); }
  // Position of item, or -1.
  int IndexOf(const T* item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
  }
  // Takes ownership and appends; returns the item.
  template <class U>
  U* Add(std::unique_ptr<U> item) {
    U* raw = item.get();
    items_.push_back(raw);
    item.release();
    return raw;
  }
  // Takes ownership and inserts at index (0..Count()).
  template <class U>
  U* Insert(int index, std::unique_ptr<U> item) {
    U* raw = item.get();
    items_.insert(items_.begin() + index, raw);
    item.release();
    return raw;
  }
  // Destroys the item at index.
  void Delete(int index) {
    T* item = items_.at(static_cast<std::size_t>(index));
    items_.erase(items_.begin() + index);
    delete item;
  }
  // Destroys the item if it is in this list.
  void Delete(T* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
  }
  // Detaches the item at index without destroying it; the caller now owns it.
  std::unique_ptr<T> Remove(int index) {
    T* item = items_.at(static_cast<std::size_t>(index));
    items_.erase(items_.begin() + index);
    return std::unique_ptr<T>(item);
  }
  // Detaches item if present (used by item destructors); true when it was found.
  bool Detach(const T* item) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  // Destroys every item, last first.
  void Clear() {
    while (!items_.empty()) Delete(Count() - 1);
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};

// A colour table of up to 256 entries (red, green, blue) with a count, a capacity and a
// flag saying the entries are ordered by decreasing use.
class TGIFColorMap {
 public:
  static constexpr int kMaxColors = 256;

  explicit TGIFColorMap(TGIFImage* image) : image_(image) {}
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int Count() const { return static_cast<int>(entries_.size()); }
  bool Empty() const { return entries_.empty(); }
  // Room reserved: 16 for up to 16 colours, else a multiple of 32, never above 256.
  int Capacity() const { return capacity_; }
  // Bits per pixel of this map (BitsForColors of the count).
  int BitsPerPixel() const { return BitsForColors(Count()); }

  const platform::Rgb& Entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
  void SetEntry(int index, platform::Rgb colour) { entries_.at(static_cast<std::size_t>(index)) = colour; }
  const std::vector<platform::Rgb>& Entries() const { return entries_; }
  // Entry as 0x00BBGGRR.
  TGIFColor Colors(int index) const;
  void SetColors(int index, TGIFColor colour) { SetEntry(index, GIFColorToRgb(colour)); }

  // Appends a colour and returns its index; clears SortedFlag. Throws GIFException
  // "Color table overflow" when the map already holds 256 entries.
  int Add(TGIFColor colour) { return Add(GIFColorToRgb(colour)); }
  int Add(platform::Rgb colour);
  // Replaces all entries (at most 256, else "Color table overflow"); clears SortedFlag.
  void Assign(const std::vector<platform::Rgb>& colours);
  // Drops the entries from `count` on (count <= Count()).
  void Truncate(int count);
  // Empties the map and clears SortedFlag.
  void Clear();

  bool SortedFlag() const { return sorted_; }
  void SetSortedFlag(bool sorted) { sorted_ = sorted; }

  // Forwards a warning to the document.
  virtual void Warning(const std::string& message) const;
  // Adds, per index, the pixels of every frame that uses this map (transparent pixels
  // included) to counts.
  virtual void CountUsage(std::array<std::uint32_t, 256>& counts) const = 0;
  // Replaces every pixel p of the frames that use this map by newIndex[p], and the
  // transparent index of each such transparent frame likewise.
  virtual void RemapPixels(const std::array<std::uint8_t, 256>& newIndex) = 0;
  // For a map of at least 2 entries: sets SortedFlag, orders the entries by decreasing use
  // (remapping the pixels) and drops the colours no pixel uses. A map whose use order is
  // already its index order is left as it is.
  virtual void Compact();
  // Called after the entries changed (drops cached pictures of the frames that use it).
  virtual void Changed() {}

  TGIFImage* Image() const { return image_; }

 protected:
  void Reserve(int count);

 private:
  TGIFImage* image_;
  std::vector<platform::Rgb> entries_;
  int capacity_ = 0;
  bool sorted_ = false;
};

// The document's global colour table (owned by the header); used by every frame whose
// local map is empty.
class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  using TGIFColorMap::TGIFColorMap;
  void CountUsage(std::array<std::uint32_t, 256>& counts) const override;
  void RemapPixels(const std::array<std::uint8_t, 256>& newIndex) override;
  void Changed() override;
};

// A frame's own colour table.
class TGIFLocalColorMap : public TGIFColorMap {
 public:
  TGIFLocalColorMap(TGIFImage* image, TGIFSubImage* frame) : TGIFColorMap(image), frame_(frame) {}
  TGIFSubImage* SubImage() const { return frame_; }
  void CountUsage(std::array<std::uint32_t, 256>& counts) const override;
  void RemapPixels(const std::array<std::uint8_t, 256>& newIndex) override;
  void Changed() override;

 private:
  TGIFSubImage* frame_;
};

// Base of the extension blocks (introducer 0x21, then the label). Each knows its frame.
// Destroying an extension removes it from its frame's extension list.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override;
  TGIFSubImage* SubImage() const { return frame_; }
  // The label byte written after the introducer 0x21.
  virtual std::uint8_t ExtensionLabel() const = 0;
  int RequiredVersion() const override { return 2; }

 private:
  TGIFSubImage* frame_;
};

// Disposal, user input, transparency and delay of one frame (label 0xF9).
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  // A new one is all zero: disposal 0, no transparency, delay 0. It becomes the frame's
  // graphic control if the frame has none yet; it is written only once appended to the
  // frame's extension list.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  // Clears the frame's transparent field if this one was transparent, and the frame's
  // graphic control reference if it points here.
  ~TGIFGraphicControlExtension() override;

  std::uint8_t ExtensionLabel() const override { return 0xF9; }
  void SaveToStream(ByteSink& sink) const override;

  // Disposal method 0..7 (bits 2 to 4 of the packed fields).
  int Disposal() const { return (packed_ >> 2) & 0x07; }
  void SetDisposal(int method);
  bool UserInput() const { return (packed_ & 0x02) != 0; }
  void SetUserInput(bool on);
  bool Transparent() const { return (packed_ & 0x01) != 0; }
  // Sets the transparency flag and mirrors it into the frame's transparent field.
  void SetTransparent(bool on);
  int TransparentColorIndex() const { return transparentIndex_; }
  // Stores the index; an index not below the count of the frame's active colour map
  // (when that count is not 0) warns "Invalid color index" and stores 0.
  void SetTransparentColorIndex(int index);
  // Hundredths of a second.
  int Delay() const { return delay_; }
  // Stores the low 16 bits (70000 becomes 4464).
  void SetDelay(std::uint32_t hundredths) { delay_ = static_cast<std::uint16_t>(hundredths & 0xFFFF); }
  std::uint8_t PackedFields() const { return packed_; }

 private:
  std::uint8_t packed_ = 0;
  std::uint16_t delay_ = 0;
  std::uint8_t transparentIndex_ = 0;
};

// An application extension (label 0xFF): eight bytes of identifier, three of
// authentication code, then the application's data sub-blocks.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  explicit TGIFApplicationExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  std::uint8_t ExtensionLabel() const override { return 0xFF; }
  void SaveToStream(ByteSink& sink) const override;
  // Eight bytes, padded with spaces when shorter.
  virtual std::string Identifier() const = 0;
  // Three bytes, padded with spaces when shorter.
  virtual std::string Authentication() const = 0;
  // Writes the data sub-blocks, without the final block terminator.
  virtual void WriteAppData(ByteSink& sink) const = 0;
};

// The looping extension "NETSCAPE2.0" with its repeat count (0: endless).
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {}
  std::string Identifier() const override { return "NETSCAPE"; }
  std::string Authentication() const override { return "2.0"; }
  void WriteAppData(ByteSink& sink) const override;
  int LoopCount() const { return loops_; }
  void SetLoopCount(std::uint16_t loops) { loops_ = loops; }

 private:
  std::uint16_t loops_ = 0;
};

// Any other application extension. The program never makes one; frame clean-up removes them.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  TGIFUnknownAppExtension(TGIFSubImage* frame, std::string identifier, std::string authentication,
                          std::vector<std::uint8_t> data = {});
  std::string Identifier() const override { return identifier_; }
  std::string Authentication() const override { return authentication_; }
  void WriteAppData(ByteSink& sink) const override;
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::string identifier_;
  std::string authentication_;
  std::vector<std::uint8_t> data_;
};

// A comment (label 0xFE). Never made by the program; frame clean-up removes them.
class TGIFCommentExtension : public TGIFExtension {
 public:
  TGIFCommentExtension(TGIFSubImage* frame, std::string text = {}) : TGIFExtension(frame), text_(std::move(text)) {}
  std::uint8_t ExtensionLabel() const override { return 0xFE; }
  void SaveToStream(ByteSink& sink) const override;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Plain text (label 0x01). Never made by the program; frame clean-up removes them.
class TGIFTextExtension : public TGIFExtension {
 public:
  TGIFTextExtension(TGIFSubImage* frame, std::string text = {}) : TGIFExtension(frame), text_(std::move(text)) {}
  std::uint8_t ExtensionLabel() const override { return 0x01; }
  void SaveToStream(ByteSink& sink) const override;
  const std::string& Text() const { return text_; }
  // Grid and cell geometry and colours, in file order.
  std::uint16_t gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
  std::uint8_t cellWidth = 0, cellHeight = 0, foregroundIndex = 0, backgroundIndex = 0;

 private:
  std::string text_;
};

using TGIFExtensionList = TGIFList<TGIFExtension>;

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

  // The reduced picture the frame was made from, or none once pixels or colours changed.
  const platform::Picture* CachedPicture() const { return cached_.get(); }
  void DropCachedPicture() { cached_.reset(); }

  // Clears extensions, colour map, pixels and transparency; the bounds become empty.
  void Clear();
  // Makes the frame from a picture: 1-, 4- or 8-bit pictures are taken as they are,
  // others are reduced with the document's mode, dither kind and palette bits. Grows the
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

// Signature, version, logical screen descriptor and the global colour map.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* image) : TGIFItem(image), colorMap_(image) {}
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }
  void SetScreenWidth(std::uint16_t width) { width_ = width; }
  void SetScreenHeight(std::uint16_t height) { height_ = height; }
  std::uint8_t BackgroundColorIndex() const { return 0; }
  std::uint8_t AspectRatio() const { return 0; }
  TGIFGlobalColorMap& ColorMap() { return colorMap_; }
  const TGIFGlobalColorMap& ColorMap() const { return colorMap_; }
  // Packed fields of the logical screen descriptor for the document as it stands.
  std::uint8_t PackedFields() const;
  // Screen 0 x 0, empty global map.
  void Clear();
  // Writes "GIF" + version (of the whole document), the screen descriptor and the global
  // table when it has entries.
  void SaveToStream(ByteSink& sink) const override;
  // Same, with the version already decided (1 or 2).
  void SaveToStream(ByteSink& sink, int version) const;
  // 2 when the global map has entries and carries the sorted flag (a GIF89a bit), else 1.
  int RequiredVersion() const override;

 private:
  std::uint16_t width_ = 0, height_ = 0;
  TGIFGlobalColorMap colorMap_;
};

// The trailer byte 0x3B.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(ByteSink& sink) const override { sink.WriteByte(0x3B); }
};

// Which compressor writes the image data. The program keeps the default, and LZW is the
// only one built: a document set to RLE is written with LZW as well.
enum class TGIFCompressor : std::uint8_t { LZW = 0, RLE = 1 };

// The document.
class TGIFImage {
 public:
  TGIFImage();
  ~TGIFImage();
  TGIFImage(const TGIFImage&) = delete;
  TGIFImage& operator=(const TGIFImage&) = delete;

  TGIFHeader& Header() { return header_; }
  const TGIFHeader& Header() const { return header_; }
  TGIFColorMap& GlobalColorMap() { return header_.ColorMap(); }
  const TGIFColorMap& GlobalColorMap() const { return header_.ColorMap(); }
  TGIFImageList& Images() { return images_; }
  const TGIFImageList& Images() const { return images_; }
  // Frame access by index.
  TGIFSubImage& Frame(int index) const { return *images_[index]; }
  int FrameCount() const { return images_.Count(); }
  bool Empty() const { return images_.Empty(); }

  ReductionMode ColorReduction() const { return reduction_; }
  void SetColorReduction(ReductionMode mode) { reduction_ = mode; }
  DitherKind DitherMode() const { return dither_; }
  void SetDitherMode(DitherKind kind) { dither_ = kind; }
  unsigned PaletteBits() const { return paletteBits_; }
  // 1..8; other values are clamped.
  void SetPaletteBits(unsigned bits) { paletteBits_ = std::clamp(bits, 1u, 8u); }
  TGIFCompressor Compressor() const { return compressor_; }
  void SetCompressor(TGIFCompressor compressor) { compressor_ = compressor; }

  void SetProgressHandler(ProgressHandler handler) { onProgress_ = std::move(handler); }
  void SetWarningHandler(WarningHandler handler) { onWarning_ = std::move(handler); }
  // Sends a notice to the progress handler, if set.
  void Progress(const void* sender, ProgressStage stage, int percent, const std::string& message) const;
  // Sends a warning to the warning handler, if set; otherwise drops it.
  void Warning(const void* sender, const std::string& message) const;

  // Destroys all frames, empties the global map, screen 0 x 0.
  void Clear();
  // Appends a picture as a new frame at (0, 0) and returns its index. A failure while
  // making the frame destroys it and rethrows; the list is unchanged (the logical screen
  // may already have grown).
  int AppendFrame(const platform::Picture& picture);
  // Appends a copy of another frame (bounds, pixels, colour map; no extensions).
  int AppendFrame(const TGIFSubImage& frame);
  // Clears the document and appends the picture as its only frame.
  void AssignPicture(const platform::Picture& picture);
  // When the first frame covers the whole logical screen, makes target a copy of its
  // reduced picture (8-bit, same palette) and returns true; otherwise leaves target as it
  // is and returns false.
  bool CopyToPicture(platform::Picture& target) const;

  // Largest bits per pixel of any non-empty colour map (global or local), 0 when none.
  int BitsPerPixel() const;
  // The version the document needs: 0 without frames, else 2 ("89a") when the header or
  // any frame holds a flag or block GIF87a lacks, otherwise 1 ("87a").
  int RequiredVersion() const;

  // Writes the whole GIF stream. Throws GIFException (with the ending notice sent first)
  // on failure; what was written so far stays in the sink.
  void SaveToStream(ByteSink& sink) const;
  // Writes the file through a temporary file in the same folder that replaces `path`
  // only once the whole stream is written; on failure the temporary file is removed, an
  // existing file at `path` is left untouched and GIFException is thrown.
  // With mayReplace false a file that exists at `path` by then is kept and
  // platform::TargetExistsError (not a GIFException) says so.
  void WriteToFile(const std::string& path, bool mayReplace = true) const;
  // The same two, with the frames' image data compressed by encoder.
  void SaveToStream(ByteSink& sink, TGIFEncoder& encoder) const;
  void WriteToFile(const std::string& path, TGIFEncoder& encoder, bool mayReplace = true) const;

 private:
  friend class TGIFSubImage;
  TGIFHeader header_;
  TGIFImageList images_;
  ReductionMode reduction_ = kDefaultReductionMode;
  DitherKind dither_ = kDefaultDitherKind;
  unsigned paletteBits_ = kDefaultPaletteBits;
  TGIFCompressor compressor_ = TGIFCompressor::LZW;
  ProgressHandler onProgress_;
  WarningHandler onWarning_;
};

}  // namespace gif
