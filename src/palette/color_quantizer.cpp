/*
 * Builds an octree palette incrementally. AddColor walks each colour down by one bit per channel
 * per level to a leaf at depth colorBits, creating nodes through NewNode, which takes them from a
 * free list filled a block at a time. Inner nodes are also pushed onto a per-level reducible list.
 * Whenever the leaves exceed maxColors, Reduce merges the head of the deepest non-empty list into
 * one leaf and returns its children to the free list, and Palette reads the surviving leaves.
 */
#include "palette/color_quantizer.h"

#include <algorithm>
#include <functional>

namespace palette {

namespace {
constexpr int kBlockSize = 1024;
}

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(std::max(maxColors, 1)), colorBits_(std::clamp(colorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() = default;

// Blocks are only released when the quantizer is destroyed: a new block of 1024 is linked into the
// free list only when the list is empty.
TOctreeNode* TColorQuantizer::NewNode(int level) {
  if (freeList_ == nullptr) {
    blocks_.push_back(std::make_unique<TOctreeNode[]>(kBlockSize));
    TOctreeNode* block = blocks_.back().get();
    for (int i = 0; i < kBlockSize; ++i) {
      block[i].nextReducible = freeList_;
      freeList_ = &block[i];
    }
  }
  TOctreeNode* node = freeList_;
  freeList_ = node->nextReducible;
  *node = TOctreeNode{};
  // Only nodes at depth colorBits are leaves and counted; an inner node goes to the head of its
  // level's list, so the newest is reduced first.
  if (level == colorBits_) {
    node->leaf = true;
    ++leafCount_;
  } else {
    node->nextReducible = reducible_[level];
    reducible_[level] = node;
  }
  return node;
}

void TColorQuantizer::FreeNode(TOctreeNode* node) {
  node->nextReducible = freeList_;
  freeList_ = node;
}

void TColorQuantizer::AddColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::uint32_t colour = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  if (lastLeaf_ != nullptr && colour == lastColour_) {
    // Adding to an existing leaf creates nothing, so no reduction can follow.
    ++lastLeaf_->pixelCount;
    lastLeaf_->redSum += r;
    lastLeaf_->greenSum += g;
    lastLeaf_->blueSum += b;
    return;
  }
  TOctreeNode** slot = &root_;
  for (int level = 0;; ++level) {
    if (*slot == nullptr) *slot = NewNode(level);
    TOctreeNode* node = *slot;
    if (node->leaf) {
      ++node->pixelCount;
      node->redSum += r;
      node->greenSum += g;
      node->blueSum += b;
      lastLeaf_ = node;
      lastColour_ = colour;
      break;
    }
    // Level 0 uses each channel's top bit: for (200, 100, 50) the bits 1, 0, 0 give child 4.
    const int shift = 7 - level;
    const int child = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    slot = &node->children[child];
  }
  if (leafCount_ > maxColors_) {
    lastLeaf_ = nullptr;  // a reduction may free the leaf just reached
    while (leafCount_ > maxColors_) Reduce();
  }
}

void TColorQuantizer::Reduce() {
  // The deepest level with a reducible node; its head is the most recently created one.
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level] == nullptr) --level;
  TOctreeNode* node = reducible_[level];
  // Null only when even level 0 has no reducible node, as before the first colour.
  if (node == nullptr) return;
  reducible_[level] = node->nextReducible;
  node->nextReducible = nullptr;

  // Every deeper reducible list is empty, so all children are leaves.
  int children = 0;
  for (TOctreeNode*& child : node->children) {
    if (child == nullptr) continue;
    node->pixelCount += child->pixelCount;
    node->redSum += child->redSum;
    node->greenSum += child->greenSum;
    node->blueSum += child->blueSum;
    FreeNode(child);
    child = nullptr;
    ++children;
  }
  node->leaf = true;
  // The node itself becomes one leaf, so merging three children takes leafCount from 9 to 7, for
  // example.
  leafCount_ -= children - 1;
}

void TColorQuantizer::AddPicture(const platform::Picture& picture) {
  const int bpp = picture.bytesPerPixel();
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = picture.row(y);
    // An 8-bit picture's bytes are indices, so its colours come through pixel(); deeper ones are
    // read as blue, green, red bytes.
    if (picture.depth() == 8) {
      for (int x = 0; x < picture.width(); ++x) {
        const platform::Rgb c = picture.pixel(x, y);
        AddColor(c.r, c.g, c.b);
      }
      continue;
    }
    for (int x = 0; x < picture.width(); ++x, row += bpp) AddColor(row[2], row[1], row[0]);
  }
}

std::vector<platform::Rgb> TColorQuantizer::Palette() const {
  std::vector<platform::Rgb> palette;
  std::function<void(const TOctreeNode*)> visit = [&](const TOctreeNode* node) {
    if (node == nullptr) return;
    if (node->leaf) {
      if (node->pixelCount == 0) {
        palette.push_back({0, 0, 0});
      } else {
        palette.push_back({static_cast<std::uint8_t>(node->redSum / node->pixelCount),
                           static_cast<std::uint8_t>(node->greenSum / node->pixelCount),
                           static_cast<std::uint8_t>(node->blueSum / node->pixelCount)});
      }
      return;
    }
    for (const TOctreeNode* child : node->children) visit(child);
  };
  visit(root_);
  return palette;
}

}  // namespace palette
