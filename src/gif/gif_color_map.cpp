/*
 * Keeps a colour table's entries and reserved capacity, and reorders a table by how often its
 * colours are used. Compact gets per-index pixel counts from the subclass's CountUsage and
 * stable-sorts the indices by decreasing count. It then builds an old-to-new index table, has
 * RemapPixels rewrite the pixels and transparent indices of the frames using the map, and cuts off
 * the unused tail. The global map counts and remaps frames reporting UsesGlobalColorMap, and drops
 * caches of frames whose local map is empty; a local map acts on its own frame. Add, Assign, Clear
 * and a shrinking Truncate end with Changed.
 */
#include "gif/gif_color_map.h"

#include <algorithm>
#include <numeric>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace gif {

TGIFColor TGIFColorMap::Colors(int index) const {
  const platform::Rgb& c = Entry(index);
  return MakeGIFColor(c.r, c.g, c.b);
}

void TGIFColorMap::Reserve(int count) {
  if (count <= capacity_) return;
  // Capacity grows in steps: 16 for small tables, then multiples of 32 up to 256.
  int capacity = count <= 16 ? 16 : ((count + 31) / 32) * 32;
  // Count 200 rounds to 224 and 250 to 256; a count of 257 would round to 288 and is clamped here.
  capacity = std::min(capacity, kMaxColors);
  entries_.reserve(static_cast<std::size_t>(capacity));
  capacity_ = capacity;
}

int TGIFColorMap::Add(platform::Rgb colour) {
  // The check comes first, so a full map throws without being changed.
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
    // A negative count empties the map; capacity_ is left as it was.
    entries_.resize(static_cast<std::size_t>(std::max(count, 0)));
    Changed();
  }
}

void TGIFColorMap::Clear() {
  entries_.clear();
  // Resetting the capacity makes the next Add reserve from 16 again.
  capacity_ = 0;
  sorted_ = false;
  Changed();
}

void TGIFColorMap::Warning(const std::string& message) const {
  if (image_ != nullptr) image_->Warning(this, message);
}

void TGIFColorMap::Compact() {
  if (Count() < 2) return;
  // The flag is set before the identity check, so an already ordered map still ends up marked
  // sorted.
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
  // Starting from the identity keeps pixels whose index lies beyond the map at their value.
  for (int k = 0; k < 256; ++k) newIndex[k] = static_cast<std::uint8_t>(k);
  int used = Count();
  std::vector<platform::Rgb> reordered(entries_.size());
  for (int k = 0; k < Count(); ++k) {
    newIndex[order[k]] = static_cast<std::uint8_t>(k);
    reordered[k] = entries_[order[k]];
    // Since counts decrease along order, the first zero marks where the unused tail starts: counts
    // {5, 9, 0} give newIndex {1, 0, 2} and used 2, so the map keeps two entries.
    if (counts[order[k]] == 0 && used == Count()) used = k;
  }
  RemapPixels(newIndex);
  entries_ = std::move(reordered);
  entries_.resize(static_cast<std::size_t>(used));
  Changed();
}

namespace {

void CountFrame(const TGIFSubImage& frame, std::array<std::uint32_t, 256>& counts) {
  // The 256-slot array covers every byte value, so pixels index it directly.
  for (const std::uint8_t p : frame.Pixels()) ++counts[p];
}

void RemapFrame(TGIFSubImage& frame, const std::array<std::uint8_t, 256>& newIndex) {
  for (std::uint8_t& p : frame.Pixels()) p = newIndex[p];
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (frame.Transparent() && gce != nullptr) {
    // New positions are below the old count, so the range check cannot reject them.
    gce->SetTransparentColorIndex(newIndex[static_cast<std::size_t>(gce->TransparentColorIndex())]);
  }
  // The cached picture holds the old indices, so it is dropped.
  frame.DropCachedPicture();
}

}  // namespace

void TGIFGlobalColorMap::CountUsage(std::array<std::uint32_t, 256>& counts) const {
  // A map with no document has no frames to count, remap or notify.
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

// frame_ is used without a null check, so a local map needs its frame.
void TGIFLocalColorMap::CountUsage(std::array<std::uint32_t, 256>& counts) const { CountFrame(*frame_, counts); }

void TGIFLocalColorMap::RemapPixels(const std::array<std::uint8_t, 256>& newIndex) { RemapFrame(*frame_, newIndex); }

void TGIFLocalColorMap::Changed() { frame_->DropCachedPicture(); }

}  // namespace gif
