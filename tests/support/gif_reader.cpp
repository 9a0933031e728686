/*
 * Decodes a GIF held in memory through giflib's callback reader and copies what giflib reports
 * into plain structs: the screen, the colour maps, each frame's placement and raw indices, the
 * graphic control values and the loop count. DecodeGifFile only loads the file's bytes first.
 * CompositeFrames replays the frames onto one canvas the way a viewer would.
 */
#include "gif_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <gif_lib.h>

namespace testsupport {
namespace {

struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t position = 0;
};

// giflib calls this for each chunk it needs. The function copies at most length bytes from the
// current position and returns fewer, down to 0, once the buffer is used up.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t available = reader->bytes->size() - reader->position;
  const std::size_t n = std::min<std::size_t>(available, static_cast<std::size_t>(length));
  std::memcpy(out, reader->bytes->data() + reader->position, n);
  reader->position += n;
  return static_cast<int>(n);
}

std::vector<platform::Rgb> ToColours(const ColorMapObject* map) {
  std::vector<platform::Rgb> colours;
  if (map == nullptr) return colours;
  for (int i = 0; i < map->ColorCount; ++i) {
    colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  return colours;
}

void ReadLoopCount(const ExtensionBlock* blocks, int count, DecodedGif& out) {
  // The count sits in the data block that follows a NETSCAPE2.0 application block. Its first byte
  // is 1 and the next two bytes hold the count, low byte first. So 1, 0x05, 0x00 gives 5, and 1,
  // 0, 0 gives 0 (endless). Stopping one block short guarantees that the following block exists.
  for (int i = 0; i + 1 < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
      const ExtensionBlock& data = blocks[i + 1];
      if (data.ByteCount >= 3 && data.Bytes[0] == 1) out.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
    }
  }
}

DecodedGif Decode(const std::vector<std::uint8_t>& bytes) {
  DecodedGif out;
  // The header is GIF followed by three version characters, so bytes 3 to 5 give "87a" or "89a".
  // The version is filled in even when giflib then fails to open the file.
  if (bytes.size() >= 6) out.version.assign(bytes.begin() + 3, bytes.begin() + 6);
  MemoryReader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (gif == nullptr) {
    out.error = GifErrorString(error) ? GifErrorString(error) : "cannot open";
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "cannot read";
    DGifCloseFile(gif, &error);
    return out;
  }
  out.screenWidth = gif->SWidth;
  out.screenHeight = gif->SHeight;
  out.backgroundIndex = gif->SBackGroundColor;
  out.globalColorMap = ToColours(gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    DecodedFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.interlaced = image.ImageDesc.Interlace;
    frame.localColorMap = ToColours(image.ImageDesc.ColorMap);
    frame.indices.assign(image.RasterBits, image.RasterBits + static_cast<std::size_t>(frame.width) * frame.height);
    GraphicsControlBlock gcb;
    // Delay, disposal and transparency are taken whenever giflib reports a graphic control. The
    // flag is set only when a graphics extension block is actually among the image's blocks.
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      for (int e = 0; e < image.ExtensionBlockCount; ++e) {
        if (image.ExtensionBlocks[e].Function == GRAPHICS_EXT_FUNC_CODE) frame.hasGraphicControl = true;
      }
      frame.delay = gcb.DelayTime;
      frame.disposal = gcb.DisposalMode;
      frame.transparentIndex = gcb.TransparentColor;
    }
    // Both each image's blocks and the trailing blocks are searched, and a loop extension found
    // later overwrites an earlier one.
    ReadLoopCount(image.ExtensionBlocks, image.ExtensionBlockCount, out);
    out.frames.push_back(std::move(frame));
  }
  ReadLoopCount(gif->ExtensionBlocks, gif->ExtensionBlockCount, out);
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

}  // namespace

DecodedGif DecodeGifBytes(const std::vector<std::uint8_t>& bytes) { return Decode(bytes); }

DecodedGif DecodeGifFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    DecodedGif out;
    out.error = "cannot open " + path;
    return out;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Decode(bytes);
}

std::vector<platform::Picture> CompositeFrames(const DecodedGif& gif) {
  std::vector<platform::Picture> shown;
  platform::Picture canvas(gif.screenWidth, gif.screenHeight, 24);
  for (const DecodedFrame& frame : gif.frames) {
    // The canvas as it was before drawing is kept for disposal 3, which restores it after this
    // frame has been shown.
    const platform::Picture before = canvas;
    const std::vector<platform::Rgb>& map = frame.localColorMap.empty() ? gif.globalColorMap : frame.localColorMap;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const int cx = frame.left + x;
        const int cy = frame.top + y;
        // Pixels right of or below the logical screen are dropped. An index beyond the colour map
        // paints black.
        if (cx >= canvas.width() || cy >= canvas.height()) continue;
        const int index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
        if (index == frame.transparentIndex) continue;
        canvas.setPixel(cx, cy, index < static_cast<int>(map.size()) ? map[index] : platform::Rgb{});
      }
    }
    // The picture is recorded before disposal, because disposal only changes what the next frame
    // is drawn onto. Disposal 2 clears the frame's rectangle to black, not to the background
    // colour.
    shown.push_back(canvas);
    if (frame.disposal == DISPOSE_BACKGROUND) {
      for (int y = frame.top; y < std::min(canvas.height(), frame.top + frame.height); ++y) {
        for (int x = frame.left; x < std::min(canvas.width(), frame.left + frame.width); ++x) {
          canvas.setPixel(x, y, platform::Rgb{});
        }
      }
    } else if (frame.disposal == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  return shown;
}

}  // namespace testsupport
