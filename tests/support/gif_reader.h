// An independent GIF reader for tests, over giflib: what a standard decoder sees in a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace testsupport {

struct DecodedFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<platform::Rgb> localColorMap;  // empty when the frame has none
  std::vector<std::uint8_t> indices;         // width * height, rows top to bottom
  bool hasGraphicControl = false;
  int delay = 0;              // hundredths of a second, from the graphic control
  int disposal = 0;
  int transparentIndex = -1;  // -1: none
};

struct DecodedGif {
  bool ok = false;
  std::string error;
  std::string version;  // "87a" or "89a", read from the header
  int screenWidth = 0;
  int screenHeight = 0;
  int backgroundIndex = 0;
  std::vector<platform::Rgb> globalColorMap;
  int loopCount = -1;  // NETSCAPE2.0 repeat count; -1 when the file has no loop extension
  std::vector<DecodedFrame> frames;
};

DecodedGif DecodeGifFile(const std::string& path);
DecodedGif DecodeGifBytes(const std::vector<std::uint8_t>& bytes);

// The pictures a viewer shows, one per frame: each frame composited onto the canvas left
// by the one before (disposal 0/1 keep, 2 clear to black, 3 restore), transparent
// pixels leaving the canvas as it is. The canvas starts black. 24-bit pictures of the
// logical screen's size.
std::vector<platform::Picture> CompositeFrames(const DecodedGif& gif);

}  // namespace testsupport
