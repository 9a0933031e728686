/*
 * Builds and writes the extension blocks that precede a frame. A graphic control becomes its
 * frame's reference only when the frame has none, and every extension detaches from its frame's
 * extension list when destroyed. The graphic control keeps disposal, user input and transparency
 * as bits of one packed byte and mirrors transparency into the frame. Application, comment and
 * plain text blocks share a writer that splits data into sub-blocks of at most 255 bytes; each
 * block ends with a zero terminator byte.
 */
#include "gif/gif_extensions.h"

#include <algorithm>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"

namespace gif {

TGIFExtension::TGIFExtension(TGIFSubImage* frame)
    : TGIFItem(frame != nullptr ? frame->Image() : nullptr), frame_(frame) {}

TGIFExtension::~TGIFExtension() {
  // Runs after the derived destructor, so a graphic control first clears the frame's references to
  // it and is then detached here.
  if (frame_ != nullptr) frame_->Extensions().Detach(this);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* frame) : TGIFExtension(frame) {
  // A second graphic control for the same frame does not replace the first.
  if (frame != nullptr && frame->GraphicControlExtension() == nullptr) frame->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  TGIFSubImage* frame = SubImage();
  if (frame == nullptr) return;
  // Only an extension that had transparency set clears the frame's transparent field.
  if (Transparent()) frame->SetTransparentField(false);
  if (frame->GraphicControlExtension() == this) frame->SetGraphicControlExtension(nullptr);
}

void TGIFGraphicControlExtension::SetDisposal(int method) {
  // Mask 0x1C clears bits 2 to 4; method 2 gives 0x08, and method 9 is cut to 1, giving 0x04.
  packed_ = static_cast<std::uint8_t>((packed_ & ~0x1C) | ((method & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetUserInput(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x02) : (packed_ & ~0x02));
}

void TGIFGraphicControlExtension::SetTransparent(bool on) {
  packed_ = static_cast<std::uint8_t>(on ? (packed_ | 0x01) : (packed_ & ~0x01));
  if (SubImage() != nullptr) SubImage()->SetTransparentField(on);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index) {
  int count = 0;
  if (SubImage() != nullptr) count = SubImage()->ActiveColorMap().Count();
  // Without a frame or with an empty active map, only 0 to 255 is checked; with a 16-entry map,
  // index 16 warns and stores 0.
  if (index < 0 || index > 255 || (count != 0 && index >= count)) {
    Warning(kWarnInvalidColorIndex);
    index = 0;
  }
  transparentIndex_ = static_cast<std::uint8_t>(index);
}

void TGIFGraphicControlExtension::SaveToStream(ByteSink& sink) const {
  // Block size 4 covers packed, two delay bytes low first and the index; delay 300 writes 0x2C,
  // 0x01.
  const std::uint8_t bytes[8] = {0x21,
                                 0xF9,
                                 0x04,
                                 packed_,
                                 static_cast<std::uint8_t>(delay_ & 0xFF),
                                 static_cast<std::uint8_t>(delay_ >> 8),
                                 transparentIndex_,
                                 0x00};
  sink.Write(bytes, sizeof bytes);
}

namespace {

// Exactly n bytes of text, padded with spaces.
std::string Padded(std::string text, std::size_t n) {
  // Longer text is cut, so an identifier of ten characters keeps its first eight.
  text.resize(n, ' ');
  return text;
}

// Writes bytes as data sub-blocks of at most 255 bytes (no terminator).
void WriteSubBlocks(ByteSink& sink, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // 600 bytes go out as blocks of 255, 255 and 90; no bytes writes nothing.
    const std::size_t n = std::min<std::size_t>(size, 255);
    sink.WriteByte(static_cast<std::uint8_t>(n));
    sink.Write(data, n);
    data += n;
    size -= n;
  }
}

}  // namespace

void TGIFApplicationExtension::SaveToStream(ByteSink& sink) const {
  // Eight plus three bytes match the block size 0x0B written next.
  const std::string id = Padded(Identifier(), 8) + Padded(Authentication(), 3);
  const std::uint8_t head[3] = {0x21, 0xFF, 0x0B};
  sink.Write(head, 3);
  sink.Write(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
  WriteAppData(sink);
  sink.WriteByte(0x00);
}

void TGIFAppExtNSLoop::WriteAppData(ByteSink& sink) const {
  // Sub-block of size 3, sub-block id 1, then the loop count low byte first; the terminator comes
  // from SaveToStream.
  const std::uint8_t block[4] = {0x03, 0x01, static_cast<std::uint8_t>(loops_ & 0xFF),
                                 static_cast<std::uint8_t>(loops_ >> 8)};
  sink.Write(block, 4);
}

TGIFUnknownAppExtension::TGIFUnknownAppExtension(TGIFSubImage* frame, std::string identifier,
                                                 std::string authentication, std::vector<std::uint8_t> data)
    : TGIFApplicationExtension(frame),
      identifier_(std::move(identifier)),
      authentication_(std::move(authentication)),
      data_(std::move(data)) {}

void TGIFUnknownAppExtension::WriteAppData(ByteSink& sink) const { WriteSubBlocks(sink, data_.data(), data_.size()); }

void TGIFCommentExtension::SaveToStream(ByteSink& sink) const {
  const std::uint8_t head[2] = {0x21, 0xFE};
  sink.Write(head, 2);
  // Empty text writes only the label and the terminator.
  WriteSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size());
  sink.WriteByte(0x00);
}

void TGIFTextExtension::SaveToStream(ByteSink& sink) const {
  // Block size 12 covers the four grid words and the four cell bytes.
  const std::uint8_t head[3] = {0x21, 0x01, 0x0C};
  sink.Write(head, 3);
  sink.WriteWord(gridLeft);
  sink.WriteWord(gridTop);
  sink.WriteWord(gridWidth);
  sink.WriteWord(gridHeight);
  const std::uint8_t cells[4] = {cellWidth, cellHeight, foregroundIndex, backgroundIndex};
  sink.Write(cells, 4);
  WriteSubBlocks(sink, reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size());
  sink.WriteByte(0x00);
}

}  // namespace gif
