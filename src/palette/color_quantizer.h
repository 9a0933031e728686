// The octree palette of a picture.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/picture.h"

namespace palette {

// One octree node. Leaves collect pixel counts and colour sums; inner nodes have up to
// eight children, child 4 x red bit + 2 x green bit + blue bit of their level.
struct TOctreeNode {
  bool leaf = false;
  std::uint32_t pixelCount = 0;
  // 64-bit sums: a leaf of a large one-colour picture collects more than 2^32 / 255 pixels.
  std::uint64_t redSum = 0;
  std::uint64_t greenSum = 0;
  std::uint64_t blueSum = 0;
  TOctreeNode* nextReducible = nullptr;
  std::array<TOctreeNode*, 8> children{};
};

// Builds a palette of at most maxColors colours from the colours added, keeping at most
// maxColors leaves at any time (memory stays bounded whatever the picture size).
class TColorQuantizer {
 public:
  // maxColors >= 1; colorBits is the tree depth (8 for full 8-bit channels).
  TColorQuantizer(int maxColors, int colorBits = 8);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds one pixel, then reduces the tree (deepest level first, most recently created node
  // of that level first) while there are more than maxColors leaves.
  void AddColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // Adds every pixel of a 24- or 32-bit picture (8-bit through its colour table), rows top
  // to bottom, left to right.
  void AddPicture(const platform::Picture& picture);
  int LeafCount() const { return leafCount_; }
  // The leaves depth first, children in number order: (sum div count) per channel, or
  // black for a leaf without pixels.
  std::vector<platform::Rgb> Palette() const;

 private:
  TOctreeNode* NewNode(int level);
  void Reduce();
  void FreeNode(TOctreeNode* node);

  TOctreeNode* root_ = nullptr;
  int leafCount_ = 0;
  int maxColors_;
  int colorBits_;
  std::array<TOctreeNode*, 8> reducible_{};
  // Nodes are recycled through a free list: the tree never holds more than a few thousand.
  std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
  TOctreeNode* freeList_ = nullptr;
  // The leaf the previous colour reached, while no reduction has happened since: the same
  // colour again reaches the same leaf, so runs of one colour skip the descent.
  TOctreeNode* lastLeaf_ = nullptr;
  std::uint32_t lastColour_ = 0;
};

}  // namespace palette
