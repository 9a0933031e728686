// The global colour table: every frame's colours merged into one sorted map.
#include "gif/global_color_table.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "gif/gif_exception.h"

namespace gif {

namespace {

// Packing r, g and b into one integer lets equal colours from different maps meet in the hash map.
std::uint32_t ColourKey(const platform::Rgb& c) { return MakeGIFColor(c.r, c.g, c.b); }

// Sorts by use, highest first; with stable_sort, ties keep their order.
bool MoreUsed(const THistogramEntry* a, const THistogramEntry* b) { return a->count > b->count; }

}  // namespace

// Each map colour gets one entry whose oldIndex is its position in the map.
THistogram::THistogram(const TGIFColorMap& map) : map_(&map), mapCount_(map.Count()) {
  entries_.resize(static_cast<std::size_t>(mapCount_));
  for (int i = 0; i < mapCount_; ++i) {
    entries_[i].oldIndex = i;
    entries_[i].colour = map.Entry(i);
  }
}

bool THistogram::AddFrame(TGIFSubImage& frame) {
  // Pixels range over 0..255, so -1 never matches a pixel.
  const int transparent = frame.Transparent() ? frame.TransparentIndex() : -1;
  bool usesTransparency = false;
  for (std::uint8_t& pixel : frame.Pixels()) {
    if (pixel == transparent) {
      usesTransparency = true;
      continue;
    }
    // An index outside the map is rewritten to 0 in the frame itself and counted there.
    if (pixel >= mapCount_) {
      map_->Warning(kErrColorNotInColorTable);
      pixel = 0;
    }
    ++entries_[pixel].count;
  }
  // A transparency flag that no pixel uses is turned off, so it does not cost an index in the
  // global table.
  if (frame.Transparent() && !usesTransparency) {
    if (TGIFGraphicControlExtension* control = frame.GraphicControlExtension(); control != nullptr) {
      control->SetTransparent(false);
      control->SetTransparentColorIndex(0);
    }
    frame.SetTransparentField(false);
  }
  frames_.push_back(&frame);
  // Storing -1 makes TranslatePixels map this frame's pixels through the table only.
  oldTransparent_.push_back(usesTransparency ? transparent : -1);
  frame.DropCachedPicture();
  return usesTransparency;
}

void THistogram::Prune() {
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const THistogramEntry& a, const THistogramEntry& b) { return a.count > b.count; });
  // After the descending sort every entry from the first zero count on is also zero.
  const auto firstUnused =
      std::find_if(entries_.begin(), entries_.end(), [](const THistogramEntry& e) { return e.count == 0; });
  entries_.erase(firstUnused, entries_.end());
}

void THistogram::TranslatePixels(int newTransparent) {
  std::array<std::uint8_t, 256> translation{};
  for (const THistogramEntry& entry : entries_)
    translation[static_cast<std::size_t>(entry.oldIndex)] = static_cast<std::uint8_t>(entry.newIndex);
  for (std::size_t f = 0; f < frames_.size(); ++f) {
    TGIFSubImage& frame = *frames_[f];
    // When no transparent index was given, transparent pixels are translated like any other.
    const int oldTransparent = newTransparent >= 0 ? oldTransparent_[f] : -1;
    for (std::uint8_t& pixel : frame.Pixels())
      pixel = pixel == oldTransparent ? static_cast<std::uint8_t>(newTransparent) : translation[pixel];
    if (oldTransparent >= 0) {
      if (TGIFGraphicControlExtension* control = frame.GraphicControlExtension(); control != nullptr)
        control->SetTransparentColorIndex(newTransparent);
    }
    frame.DropCachedPicture();
  }
}

int NearestByChannelSum(const std::vector<platform::Rgb>& kept, platform::Rgb colour) {
  // 765 is the largest possible distance; only a strictly smaller one replaces the best, so
  // the lowest index wins ties. Starting at index 0 keeps the answer valid even then.
  int best = 0;
  int bestDistance = 765;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    // The channel differences are summed before taking the absolute value, so (10, 0, 0) against
    // (0, 10, 0) gives 0. An empty kept list returns 0.
    const int distance = std::abs((kept[k].r - colour.r) + (kept[k].g - colour.g) + (kept[k].b - colour.b));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(k);
    }
  }
  return best;
}

void TColorMapOptimizer::Add(std::unique_ptr<THistogram> histogram, bool usesTransparency) {
  histograms_.push_back(std::move(histogram));
  // Once any histogram uses transparency the flag stays set.
  transparencyInUse_ = transparencyInUse_ || usesTransparency;
}

void TColorMapOptimizer::Optimize() {
  entries_.clear();
  table_.clear();
  transparentIndex_ = -1;
  for (const std::unique_ptr<THistogram>& histogram : histograms_) {
    histogram->Prune();
    // These pointers into the histograms' entry vectors stay valid because the vectors are not
    // resized again.
    for (THistogramEntry& entry : histogram->Entries()) entries_.push_back(&entry);
  }

  // Equal colours of different maps become one entry; the first one seen absorbs the rest.
  std::unordered_map<std::uint32_t, THistogramEntry*> firstOfColour;
  for (THistogramEntry* entry : entries_) {
    const auto [it, inserted] = firstOfColour.emplace(ColourKey(entry->colour), entry);
    if (inserted) continue;
    // E.g. red counted 10 in one map and 4 in another: the first entry gets 14, and the second
    // gets count 0 with mergedInto set to the first.
    it->second->count += entry->count;
    entry->count = 0;
    entry->mergedInto = it->second;
  }

  std::stable_sort(entries_.begin(), entries_.end(), MoreUsed);
  // One index is kept free for the transparent colour when any frame needs it.
  const std::size_t limit = transparencyInUse_ ? 255 : 256;
  std::size_t kept = 0;
  // Merged entries have count 0, so they are never kept themselves.
  while (kept < entries_.size() && kept < limit && entries_[kept]->count > 0) {
    entries_[kept]->newIndex = static_cast<int>(kept);
    table_.push_back(entries_[kept]->colour);
    ++kept;
  }
  for (std::size_t k = kept; k < entries_.size(); ++k) {
    THistogramEntry* entry = entries_[k];
    // Colours beyond the limit are sent to the nearest kept colour.
    if (entry->mergedInto == nullptr) entry->newIndex = NearestByChannelSum(table_, entry->colour);
  }
  // Absorbing entries have their index now, whether kept or sent to a neighbour.
  for (THistogramEntry* entry : entries_)
    if (entry->mergedInto != nullptr) entry->newIndex = entry->mergedInto->newIndex;

  if (transparencyInUse_) {
    // The table holds at most 255 colours here, so the transparent index is at most 255.
    transparentIndex_ = static_cast<int>(table_.size());
    table_.push_back(platform::Rgb{0, 0, 0});
  }
}

void TColorMapOptimizer::Apply(TGIFImage& image) {
  // Clearing the local maps makes every frame decode against the new global table.
  for (TGIFSubImage* frame : image.Images()) frame->ColorMap().Clear();
  TGIFColorMap& global = image.GlobalColorMap();
  global.Assign(table_);
  // The table is ordered by use, most used first, which is why it is marked sorted.
  global.SetSortedFlag(true);
  for (const std::unique_ptr<THistogram>& histogram : histograms_) histogram->TranslatePixels(transparentIndex_);
  for (TGIFSubImage* frame : image.Images()) frame->DropCachedPicture();
}

void BuildGlobalColorTable(TGIFImage& image) {
  TColorMapOptimizer optimizer;
  TGIFColorMap& global = image.GlobalColorMap();
  // Frames without a local map are decoded against the existing global map, so they share one
  // histogram.
  if (!global.Empty()) {
    auto histogram = std::make_unique<THistogram>(global);
    bool usesTransparency = false;
    for (TGIFSubImage* frame : image.Images())
      if (!frame->Empty() && frame->ColorMap().Empty()) usesTransparency = histogram->AddFrame(*frame) || usesTransparency;
    if (!histogram->Frames().empty()) optimizer.Add(std::move(histogram), usesTransparency);
  }
  for (TGIFSubImage* frame : image.Images()) {
    if (frame->Empty() || frame->ColorMap().Empty()) continue;
    auto histogram = std::make_unique<THistogram>(frame->ColorMap());
    const bool usesTransparency = histogram->AddFrame(*frame);
    optimizer.Add(std::move(histogram), usesTransparency);
  }
  optimizer.Optimize();
  optimizer.Apply(image);
}

}  // namespace gif
