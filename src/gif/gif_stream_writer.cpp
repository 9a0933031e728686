/*
 * Streams an animation one frame at a time. The caller builds the frame in Document() and then
 * calls Push. Push applies the selected optimisation steps, keeps an untouched copy of the frame
 * so the next frame can be masked against it, and holds the frame back so that later dropped
 * frames can still add to its delay. Settle cleans up a held frame and hands it to Write. Write
 * puts out a provisional header before the first frame and tracks the version and colour bits.
 * Finish must come last, once: it settles the held frame, writes the trailer and rewrites the
 * header with the final values.
 */
#include "gif/gif_stream_writer.h"

#include <stdexcept>

#include "gif/gif_exception.h"

namespace gif {

namespace {

constexpr std::size_t kHeaderBytes = 13;

// The signature and logical screen descriptor of a document without a global colour table.
void HeaderBytes(std::uint8_t (&bytes)[kHeaderBytes], int version, int width, int height, int largestBits) {
  std::uint8_t packed = 0;
  // Both the colour resolution field and the table size field get bits - 1 while the global-table
  // flag stays clear; e.g. 8 bits gives (7 << 4) | 7 = 0x77, and 3 bits gives 0x22.
  if (largestBits > 0) packed = static_cast<std::uint8_t>((((largestBits - 1) & 0x07) << 4) | ((largestBits - 1) & 0x07));
  // Version 1 gives "87a" and any other gives "89a"; width and height are little-endian, and the
  // background index and aspect ratio are zero.
  const std::uint8_t header[kHeaderBytes] = {'G', 'I', 'F', '8', static_cast<std::uint8_t>(version == 1 ? '7' : '9'), 'a',
                                             static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                             static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                             packed, 0, 0};
  std::copy_n(header, kHeaderBytes, bytes);
}

// These are the extension kinds that CleanUp always drops; loop extensions are judged separately
// by their position.
bool IsRemovableExtension(const TGIFExtension* extension) {
  return dynamic_cast<const TGIFCommentExtension*>(extension) != nullptr ||
         dynamic_cast<const TGIFTextExtension*>(extension) != nullptr ||
         dynamic_cast<const TGIFUnknownAppExtension*>(extension) != nullptr;
}

}  // namespace

TGIFStreamWriter::TGIFStreamWriter(ByteSink& sink, OptimizeOptions options) : sink_(sink), options_(options) {
  if (options & CompactColorMaps) throw std::invalid_argument("Colour maps cannot be compacted frame by frame");
}

TGIFStreamWriter::~TGIFStreamWriter() = default;

void TGIFStreamWriter::Push() {
  const int count = doc_.FrameCount();
  // The document holds the new frame and, after the first push that used MaskUnchanged, the
  // previous frame's copy at index 0, so exactly 2 or 1 frames are expected.
  if (count != (hasPrevious_ ? 2 : 1)) throw std::logic_error("TGIFStreamWriter::Push: append exactly one frame first");
  TGIFSubImage& frame = doc_.Frame(count - 1);
  // No global table is ever written, so a frame with pixels can only be decoded against its own
  // map.
  if (!frame.Empty() && frame.ColorMap().Empty())
    throw GIFException("A frame written frame by frame needs a colour map of its own");

  // The steps of OptimizeFrames in their order, each on this frame: what they do to a frame
  // depends only on the frame before it as it was made.
  if (options_ & CleanUp) DropUnusedTransparency(doc_);  // the frame before was done already
  // The copy keeps the frame as it was made, before masking and cropping, so that the next frame
  // is compared with what the caller drew.
  std::unique_ptr<TGIFSubImage> original;
  if (options_ & MaskUnchanged) {
    original = std::make_unique<TGIFSubImage>(&doc_);
    original->Assign(frame);
    original->DropCachedPicture();
    // Assign does not copy extensions or transparency, so the copy gets a new graphic control that
    // carries the frame's transparent index.
    if (frame.Transparent()) {
      auto* control = original->Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(original.get()));
      control->SetTransparent(true);
      control->SetTransparentColorIndex(frame.TransparentIndex());
    }
    // Index 1 is the frame being pushed; index 0 is the previous frame's copy.
    if (hasPrevious_) MaskUnchangedPixels(doc_, 1);
  }
  // The frame is taken out before index 0 is deleted, because deleting first would shift it to
  // index 0 and break count - 1.
  std::unique_ptr<TGIFSubImage> current = doc_.Images().Remove(count - 1);
  current->DropCachedPicture();
  if (hasPrevious_) doc_.Images().Delete(0);
  // The next Push and Finish expect a copy at index 0 only when one was made here.
  hasPrevious_ = original != nullptr;
  if (original) doc_.Images().Add(std::move(original));

  if ((options_ & TrimBorders) && !current->Empty() && current->Transparent()) {
    const TGIFGraphicControlExtension* control = current->GraphicControlExtension();
    // The delay is read before cropping, so it is still known when the crop leaves the frame empty
    // and it is dropped.
    const std::uint16_t delay = control != nullptr ? static_cast<std::uint16_t>(control->Delay()) : 0;
    CropTransparentFrame(*current);
    if (current->Empty()) {
      // Shown nothing new: the frame kept before it stays on screen for its time too.
      if (pending_ && delay != 0) {
        TGIFGraphicControlExtension* previous = pending_->GraphicControlExtension();
        if (previous == nullptr)
          previous = pending_->Extensions().Add(std::make_unique<TGIFGraphicControlExtension>(pending_.get()));
        previous->SetDelay(AddDelays(static_cast<std::uint16_t>(previous->Delay()), delay));
      }
      // The dropped frame is destroyed with current, and kept_ does not advance.
      return;
    }
  }
  // A new kept frame means the held one can no longer gain delay, so it is final now.
  if (pending_) Settle(std::move(pending_), pendingIndex_);
  pending_ = std::move(current);
  // pendingIndex_ counts only kept frames, so Settle can tell which frame is the first one
  // written.
  pendingIndex_ = kept_++;
}

// The clean-up of a frame whose delay can no longer change, and its writing unless it goes.
void TGIFStreamWriter::Settle(std::unique_ptr<TGIFSubImage> frame, int index) {
  if (options_ & CleanUp) {
    TGIFExtensionList& extensions = frame->Extensions();
    // The loop walks backwards so that deleting by index does not skip the entry that follows.
    for (int e = extensions.Count() - 1; e >= 0; --e) {
      const TGIFExtension* extension = extensions[e];
      const bool loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension) != nullptr;
      // A loop extension survives only on the first kept frame.
      if (IsRemovableExtension(extension) || (loop && index != 0)) extensions.Delete(e);
    }
    TGIFGraphicControlExtension* control = frame->GraphicControlExtension();
    // A control with no delay, no transparency and no user input carries nothing, so it is
    // removed.
    if (control != nullptr && control->Delay() == 0 && !control->Transparent() && !control->UserInput())
      extensions.Delete(control);
    // A frame left with no pixels and no extensions is not written, and it is not counted in
    // FramesWritten.
    if (frame->Empty() && extensions.Empty()) return;
  }
  Write(*frame);
}

void TGIFStreamWriter::Write(const TGIFSubImage& frame) {
  if (!headerWritten_) {
    // Version and colour bits are known only at the end; the screen may still grow.
    std::uint8_t header[kHeaderBytes];
    // These are placeholders (version 2, zero size and zero bits); Finish overwrites these 13
    // bytes once the real values are known.
    HeaderBytes(header, 2, 0, 0, 0);
    sink_.Write(header, kHeaderBytes);
    headerWritten_ = true;
  }
  // The header gets the largest version and the largest bits over all written frames.
  version_ = std::max(version_, frame.RequiredVersion());
  largestBits_ = std::max(largestBits_, frame.ColorMap().BitsPerPixel());
  frame.SaveToStream(sink_, encoder_);
  const TGIFGraphicControlExtension* control = frame.GraphicControlExtension();
  delays_.push_back(control != nullptr ? control->Delay() : 0);
}

void TGIFStreamWriter::Finish() {
  // A frame appended but never pushed would be lost, so it is refused.
  if (doc_.FrameCount() != (hasPrevious_ ? 1 : 0)) throw std::logic_error("TGIFStreamWriter::Finish: a frame was not pushed");
  // The last held frame has no frame after it, so its delay is final.
  if (pending_) Settle(std::move(pending_), pendingIndex_);
  // This throws before the trailer, so nothing has been written when every frame was dropped or
  // none was pushed.
  if (!headerWritten_) throw GIFException(kErrUnsupportedGIFVersion);
  sink_.WriteByte(0x3B);
  std::uint8_t header[kHeaderBytes];
  // The screen size comes from the document header, which AppendFrame may have grown after the
  // first frame was written.
  HeaderBytes(header, version_, doc_.Header().ScreenWidth(), doc_.Header().ScreenHeight(), largestBits_);
  sink_.Rewrite(0, header, kHeaderBytes);
}

}  // namespace gif
