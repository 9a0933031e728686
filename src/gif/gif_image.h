// The GIF document: an animated GIF held in memory as a header, frames, extensions and
// colour tables, ready to be optimised and written. Its frames are made from pictures
// already indexed (palette/ reduces them).
#pragma once

#include <cstdint>
#include <string>

#include "gif/byte_sink.h"
#include "gif/gif_color_map.h"
#include "gif/gif_exception.h"
#include "gif/gif_extensions.h"
#include "gif/gif_item.h"
#include "gif/gif_sub_image.h"
#include "platform/picture.h"

namespace gif {

class TGIFEncoder;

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
  // Appends an indexed picture (see TGIFSubImage::Assign) as a new frame at (0, 0) and
  // returns its index. A failure while
  // making the frame destroys it and rethrows; the list is unchanged (the logical screen
  // may already have grown).
  int AppendFrame(const platform::Picture& picture);
  // Appends a copy of another frame (bounds, pixels, colour map; no extensions).
  int AppendFrame(const TGIFSubImage& frame);
  // Clears the document and appends the picture as its only frame.
  void AssignPicture(const platform::Picture& picture);
  // When the first frame covers the whole logical screen, makes target a copy of the
  // indexed picture it was made from (8-bit, same palette) and returns true; otherwise leaves target as it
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
  TGIFCompressor compressor_ = TGIFCompressor::LZW;
  ProgressHandler onProgress_;
  WarningHandler onWarning_;
};

}  // namespace gif
