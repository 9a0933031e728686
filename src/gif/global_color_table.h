// Merging the colour maps of a GIF document into one global colour table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "platform/picture.h"

namespace gif {

// One colour of one colour map and how often the frames on that map use it.
struct THistogramEntry {
  std::uint32_t count = 0;
  int oldIndex = 0;
  // Index in the new global table; 256 until one is given.
  int newIndex = 256;
  platform::Rgb colour;
  // The entry of the same colour that absorbed this one's count, or none.
  THistogramEntry* mergedInto = nullptr;
};

// Use counts of the colours of one colour map over the frames that use it.
class THistogram {
 public:
  // An empty histogram of map (which must have entries).
  explicit THistogram(const TGIFColorMap& map);

  // Counts the pixels of frame. Pixels equal to a transparent frame's transparent index are
  // not counted but mark the frame as using transparency; a transparent frame without any
  // loses its transparency (flag off, index 0). Each pixel past the map is set to 0, counted
  // as 0 and warned about ("Color not in color table"). Returns whether the frame uses
  // transparency.
  bool AddFrame(TGIFSubImage& frame);
  // Orders the entries by count, largest first, and drops those no pixel uses.
  void Prune();

  std::vector<THistogramEntry>& Entries() { return entries_; }
  const std::vector<TGIFSubImage*>& Frames() const { return frames_; }

  // Rewrites the pixels of its frames through the entries' new indices; in transparent
  // frames the old transparent index becomes newTransparent (when >= 0), which is also
  // stored in the frame's graphic control. The new global table must be in place.
  void TranslatePixels(int newTransparent);

 private:
  const TGIFColorMap* map_;
  int mapCount_;
  std::vector<THistogramEntry> entries_;
  std::vector<TGIFSubImage*> frames_;
  std::vector<int> oldTransparent_;  // per frame: its transparent index when counted, or -1
};

// Builds one table of at most 256 colours from the histograms of a document's maps.
class TColorMapOptimizer {
 public:
  // Takes a filled histogram.
  void Add(std::unique_ptr<THistogram> histogram, bool usesTransparency);
  // Steps 4 to 8 of the merge: prune each histogram, merge equal colours, keep the most
  // used ones (255 when transparency is in use, else 256), send every other colour to the
  // kept colour with the nearest channel sum, and append the transparent (0,0,0) entry.
  void Optimize();
  // Replaces every frame's local map and the global map by the new table (sorted) and
  // translates the pixels. Call after Optimize.
  void Apply(TGIFImage& image);

  const std::vector<platform::Rgb>& Table() const { return table_; }
  bool TransparencyInUse() const { return transparencyInUse_; }
  // Index of the transparent entry in the new table, or -1.
  int TransparentIndex() const { return transparentIndex_; }

 private:
  std::vector<std::unique_ptr<THistogram>> histograms_;
  std::vector<THistogramEntry*> entries_;
  std::vector<platform::Rgb> table_;
  bool transparencyInUse_ = false;
  int transparentIndex_ = -1;
};

// Index of the kept colour whose channel sum is nearest to colour: the smallest
// |(Rk - R) + (Gk - G) + (Bk - B)| (the summed differences, so colours of equal brightness
// count as equal); the lowest index wins ties. 0 for an empty list.
int NearestByChannelSum(const std::vector<platform::Rgb>& kept, platform::Rgb colour);

// Merges all colour maps of the document into one sorted global colour table (at most 256
// entries; the last is the transparent (0,0,0) when any frame uses transparency), empties
// every local map and rewrites the pixels to the new indices. When more colours are in use
// than fit, the least used ones are replaced by the kept colour nearest by channel sum.
void BuildGlobalColorTable(TGIFImage& image);

}  // namespace gif
