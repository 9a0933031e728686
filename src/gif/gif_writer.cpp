// The GIF stream writer: the document's blocks in file order.
#include <cmath>

#include "gif/gif_image.h"
#include "gif/lzw_encoder.h"
#include "platform/atomic_file.h"
#include "platform/timing.h"

namespace gif {

namespace {

// The map's entries followed by black entries up to 2^bits entries.
void WriteColorTable(ByteSink& sink, const TGIFColorMap& map) {
  const int padded = 1 << map.BitsPerPixel();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(padded) * 3, 0);
  for (int i = 0; i < map.Count(); ++i) {
    const platform::Rgb& c = map.Entry(i);
    bytes[i * 3] = c.r;
    bytes[i * 3 + 1] = c.g;
    bytes[i * 3 + 2] = c.b;
  }
  sink.Write(bytes.data(), bytes.size());
}

}  // namespace

void TGIFHeader::SaveToStream(ByteSink& sink) const {
  SaveToStream(sink, Image() != nullptr ? Image()->RequiredVersion() : 1);
}

void TGIFHeader::SaveToStream(ByteSink& sink, int version) const {
  if (version != 1 && version != 2) throw GIFException(kErrUnsupportedGIFVersion);
  const std::uint8_t signature[6] = {'G', 'I', 'F', '8', static_cast<std::uint8_t>(version == 1 ? '7' : '9'), 'a'};
  sink.Write(signature, 6);
  sink.WriteWord(width_);
  sink.WriteWord(height_);
  const std::uint8_t rest[3] = {PackedFields(), BackgroundColorIndex(), AspectRatio()};
  sink.Write(rest, 3);
  if (!colorMap_.Empty()) WriteColorTable(sink, colorMap_);
}

void TGIFSubImage::SaveToStream(ByteSink& sink) const {
  TLZWEncoder encoder;
  SaveToStream(sink, encoder);
}

void TGIFSubImage::SaveToStream(ByteSink& sink, TGIFEncoder& encoder) const {
  for (const TGIFExtension* extension : extensions_) extension->SaveToStream(sink);
  if (Empty()) return;

  const bool local = !colorMap_.Empty();
  std::uint8_t packed;
  if (local) {
    packed = 0x80 | static_cast<std::uint8_t>((colorMap_.BitsPerPixel() - 1) & 0x07);
    if (colorMap_.SortedFlag()) packed |= 0x20;
  } else {
    // Only the bits the frame itself holds (interlace, reserved) survive.
    packed = packed_ & 0x58;
  }
  const std::uint8_t intro = 0x2C;
  sink.Write(&intro, 1);
  sink.WriteWord(left_);
  sink.WriteWord(top_);
  sink.WriteWord(width_);
  sink.WriteWord(height_);
  sink.WriteByte(packed);
  if (local) WriteColorTable(sink, colorMap_);

  // Without a local table the frame is decoded against the global one, sized by the
  // document's largest bits per pixel.
  const int documentBits = Image() != nullptr ? Image()->BitsPerPixel() : 0;
  const int bits = local ? colorMap_.BitsPerPixel() : documentBits;
  const int colorCount = local ? colorMap_.Count() : (1 << documentBits);
  encoder.Compress(sink, pixels_.data(), width_, height_, colorCount, bits);
}

void TGIFImage::SaveToStream(ByteSink& sink) const {
  TLZWEncoder encoder;
  SaveToStream(sink, encoder);
}

void TGIFImage::SaveToStream(ByteSink& sink, TGIFEncoder& encoder) const {
  Progress(this, ProgressStage::Starting, 0, kProgressSaving);
  try {
    const int version = RequiredVersion();
    if (version == 0) throw GIFException(kErrUnsupportedGIFVersion);
    header_.SaveToStream(sink, version);
    const int count = images_.Count();
    for (int i = 0; i < count; ++i) {
      images_[i]->SaveToStream(sink, encoder);
      const int percent = static_cast<int>(platform::RoundHalfEven((i + 1) * 100.0 / count));
      Progress(&images_, ProgressStage::Running, percent, kProgressSaving);
    }
    TGIFTrailer(const_cast<TGIFImage*>(this)).SaveToStream(sink);
  } catch (...) {
    Progress(this, ProgressStage::Ending, 0, kProgressSaving);
    throw;
  }
  Progress(this, ProgressStage::Ending, 100, kProgressSaving);
}

void TGIFImage::WriteToFile(const std::string& path, bool mayReplace) const {
  TLZWEncoder encoder;
  WriteToFile(path, encoder, mayReplace);
}

void TGIFImage::WriteToFile(const std::string& path, TGIFEncoder& encoder, bool mayReplace) const {
  // Through a temporary file beside the target: a failed write never leaves a broken
  // file behind nor destroys the one already there.
  platform::AtomicFile file(path);
  if (!file.isOpen()) throw GIFException(file.error());
  FileSink sink(file.file(), path);
  SaveToStream(sink, encoder);  // on an exception the AtomicFile removes the temporary file
  if (!file.commit(mayReplace ? platform::AtomicFile::Existing::Replace : platform::AtomicFile::Existing::Keep)) {
    if (file.targetExisted()) throw platform::TargetExistsError(file.error());
    throw GIFException(file.error());
  }
}

}  // namespace gif
