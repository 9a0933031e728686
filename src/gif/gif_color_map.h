// The colour tables of a GIF document: the global one of the header and each frame's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_item.h"
#include "platform/picture.h"

namespace gif {

class TGIFImage;
class TGIFSubImage;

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

}  // namespace gif
