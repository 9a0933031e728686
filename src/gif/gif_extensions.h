// The extension blocks written before a frame: graphic control, application (looping),
// comment and plain text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/byte_sink.h"
#include "gif/gif_item.h"

namespace gif {

class TGIFSubImage;

// Base of the extension blocks (introducer 0x21, then the label). Each knows its frame.
// Destroying an extension removes it from its frame's extension list.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage* frame);
  ~TGIFExtension() override;
  TGIFSubImage* SubImage() const { return frame_; }
  // The label byte written after the introducer 0x21.
  virtual std::uint8_t ExtensionLabel() const = 0;
  int RequiredVersion() const override { return 2; }

 private:
  TGIFSubImage* frame_;
};

// Disposal, user input, transparency and delay of one frame (label 0xF9).
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  // A new one is all zero: disposal 0, no transparency, delay 0. It becomes the frame's
  // graphic control if the frame has none yet; it is written only once appended to the
  // frame's extension list.
  explicit TGIFGraphicControlExtension(TGIFSubImage* frame);
  // Clears the frame's transparent field if this one was transparent, and the frame's
  // graphic control reference if it points here.
  ~TGIFGraphicControlExtension() override;

  std::uint8_t ExtensionLabel() const override { return 0xF9; }
  void SaveToStream(ByteSink& sink) const override;

  // Disposal method 0..7 (bits 2 to 4 of the packed fields).
  int Disposal() const { return (packed_ >> 2) & 0x07; }
  void SetDisposal(int method);
  bool UserInput() const { return (packed_ & 0x02) != 0; }
  void SetUserInput(bool on);
  bool Transparent() const { return (packed_ & 0x01) != 0; }
  // Sets the transparency flag and mirrors it into the frame's transparent field.
  void SetTransparent(bool on);
  int TransparentColorIndex() const { return transparentIndex_; }
  // Stores the index; an index not below the count of the frame's active colour map
  // (when that count is not 0) warns "Invalid color index" and stores 0.
  void SetTransparentColorIndex(int index);
  // Hundredths of a second.
  int Delay() const { return delay_; }
  // Stores the low 16 bits (70000 becomes 4464).
  void SetDelay(std::uint32_t hundredths) { delay_ = static_cast<std::uint16_t>(hundredths & 0xFFFF); }
  std::uint8_t PackedFields() const { return packed_; }

 private:
  std::uint8_t packed_ = 0;
  std::uint16_t delay_ = 0;
  std::uint8_t transparentIndex_ = 0;
};

// An application extension (label 0xFF): eight bytes of identifier, three of
// authentication code, then the application's data sub-blocks.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  explicit TGIFApplicationExtension(TGIFSubImage* frame) : TGIFExtension(frame) {}
  std::uint8_t ExtensionLabel() const override { return 0xFF; }
  void SaveToStream(ByteSink& sink) const override;
  // Eight bytes, padded with spaces when shorter.
  virtual std::string Identifier() const = 0;
  // Three bytes, padded with spaces when shorter.
  virtual std::string Authentication() const = 0;
  // Writes the data sub-blocks, without the final block terminator.
  virtual void WriteAppData(ByteSink& sink) const = 0;
};

// The looping extension "NETSCAPE2.0" with its repeat count (0: endless).
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage* frame) : TGIFApplicationExtension(frame) {}
  std::string Identifier() const override { return "NETSCAPE"; }
  std::string Authentication() const override { return "2.0"; }
  void WriteAppData(ByteSink& sink) const override;
  int LoopCount() const { return loops_; }
  void SetLoopCount(std::uint16_t loops) { loops_ = loops; }

 private:
  std::uint16_t loops_ = 0;
};

// Any other application extension. The program never makes one; frame clean-up removes them.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  TGIFUnknownAppExtension(TGIFSubImage* frame, std::string identifier, std::string authentication,
                          std::vector<std::uint8_t> data = {});
  std::string Identifier() const override { return identifier_; }
  std::string Authentication() const override { return authentication_; }
  void WriteAppData(ByteSink& sink) const override;
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::string identifier_;
  std::string authentication_;
  std::vector<std::uint8_t> data_;
};

// A comment (label 0xFE). Never made by the program; frame clean-up removes them.
class TGIFCommentExtension : public TGIFExtension {
 public:
  TGIFCommentExtension(TGIFSubImage* frame, std::string text = {}) : TGIFExtension(frame), text_(std::move(text)) {}
  std::uint8_t ExtensionLabel() const override { return 0xFE; }
  void SaveToStream(ByteSink& sink) const override;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Plain text (label 0x01). Never made by the program; frame clean-up removes them.
class TGIFTextExtension : public TGIFExtension {
 public:
  TGIFTextExtension(TGIFSubImage* frame, std::string text = {}) : TGIFExtension(frame), text_(std::move(text)) {}
  std::uint8_t ExtensionLabel() const override { return 0x01; }
  void SaveToStream(ByteSink& sink) const override;
  const std::string& Text() const { return text_; }
  // Grid and cell geometry and colours, in file order.
  std::uint16_t gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
  std::uint8_t cellWidth = 0, cellHeight = 0, foregroundIndex = 0, backgroundIndex = 0;

 private:
  std::string text_;
};

using TGIFExtensionList = TGIFList<TGIFExtension>;

}  // namespace gif
