#include "gif/lzw_encoder.h"

#include <algorithm>

#include "gif/gif_exception.h"

namespace gif {

void TGIFWriter::FlushBlock() {
  buffer_[0] = static_cast<std::uint8_t>(held_);
  sink_.Write(buffer_.data(), static_cast<std::size_t>(held_) + 1);
  held_ = 0;
}

namespace {

constexpr int kMaxCodeWidth = 12;
// The largest code ever assigned; once the next free code passes it the table is reset.
constexpr int kLastAssignableCode = 4094;

// The bit packer and code-width bookkeeping of one frame.
class CodeOutput {
 public:
  CodeOutput(TGIFWriter& writer, int minCodeSize)
      : writer_(writer), clearCode_(1 << minCodeSize), endCode_(clearCode_ + 1), minCodeSize_(minCodeSize) {
    ResetWidth();
  }

  int ClearCode() const { return clearCode_; }
  int FirstFreeCode() const { return clearCode_ + 2; }

  // Writes code with the current width, then applies the width rule: back to the first
  // width after a clear code, one wider once nextFree has passed the width's last code.
  // nextFree is taken before the entry for the current miss is inserted, so the code that
  // follows the insertion of a width's last code still goes out narrow, exactly where
  // decoders switch.
  [[gnu::always_inline]] void Emit(int code, int nextFree) {
    bucket_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      writer_.Put(static_cast<std::uint8_t>(bucket_ & 0xFF));
      bucket_ >>= 8;
      bits_ -= 8;
    }
    if (code == endCode_) {
      while (bits_ > 0) {
        writer_.Put(static_cast<std::uint8_t>(bucket_ & 0xFF));
        bucket_ >>= 8;
        bits_ = bits_ > 8 ? bits_ - 8 : 0;
      }
    }
    if (code == clearCode_) {
      ResetWidth();
    } else if (nextFree > maxCode_) {
      ++width_;
      maxCode_ = width_ >= kMaxCodeWidth ? 4096 : (1 << width_) - 1;
    }
  }
  void EmitEnd(int nextFree) { Emit(endCode_, nextFree); }

 private:
  void ResetWidth() {
    width_ = minCodeSize_ + 1;
    maxCode_ = (1 << width_) - 1;
  }

  TGIFWriter& writer_;
  const int clearCode_;
  const int endCode_;
  const int minCodeSize_;
  int width_ = 0;
  int maxCode_ = 0;
  // At most 7 pending bits plus a 12-bit code: fits 32 bits.
  std::uint32_t bucket_ = 0;
  int bits_ = 0;
};

}  // namespace

void TLZWEncoder::Compress(ByteSink& sink, const std::uint8_t* pixels, int width, int height, int colorCount,
                           int bitsPerPixel) {
  const int minCodeSize = MinimumCodeSize(bitsPerPixel);
  sink.WriteByte(static_cast<std::uint8_t>(minCodeSize));
  TGIFWriter writer(sink);
  CodeOutput out(writer, minCodeSize);
  const int firstFree = out.FirstFreeCode();
  int nextFree = firstFree;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

  if (count > 0) {
    THashTable& table = *table_;
    out.Emit(out.ClearCode(), nextFree);
    table.Clear();
    nextFree = firstFree;

    // Checked once up front (a vectorisable scan) rather than per pixel in the
    // dependency chain of the table lookups below.
    if (colorCount < 256) {
      const std::uint8_t largest = *std::max_element(pixels, pixels + count);
      if (largest >= colorCount) throw GIFException(kErrColorNotInColorTable);
    }
    std::uint32_t prefix = pixels[0];
    int prefixBase = THashTable::PrefixBase(prefix);
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint8_t p = pixels[i];
      const std::uint32_t key = (prefix << 8) | p;
      const int home = THashTable::HomeOf(prefixBase, prefix, p);
      int slot = 0;
      const int found = table.Find(key, home, slot);
      if (found >= 0) {
        prefix = static_cast<std::uint32_t>(found);
        prefixBase = table.BaseAt(slot);
        continue;
      }
      out.Emit(static_cast<int>(prefix), nextFree);
      prefix = p;
      prefixBase = THashTable::PrefixBase(p);
      if (nextFree > kLastAssignableCode) {
        out.Emit(out.ClearCode(), nextFree);
        table.Clear();
        nextFree = firstFree;
      } else {
        table.InsertAt(slot, key, nextFree);
        ++nextFree;
      }
    }
    out.Emit(static_cast<int>(prefix), nextFree);
  }
  out.EmitEnd(nextFree);
  writer.Finish();
  sink.WriteByte(0x00);
}

}  // namespace gif
