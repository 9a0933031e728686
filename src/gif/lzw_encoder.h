// The variable-length-code LZW compression of GIF image data, and the data sub-block
// writer it writes through.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gif/byte_sink.h"

namespace gif {

// Cuts a byte stream into GIF data sub-blocks: a length byte (1..255) and that many bytes.
// Full blocks go out as soon as 255 bytes are held; Finish() writes the partly filled
// last block (nothing for an empty buffer, so no zero-length block appears).
class TGIFWriter {
 public:
  explicit TGIFWriter(ByteSink& sink) : sink_(sink) {}
  TGIFWriter(const TGIFWriter&) = delete;
  TGIFWriter& operator=(const TGIFWriter&) = delete;

  // Appends one data byte.
  void Put(std::uint8_t value) {
    buffer_[++held_] = value;
    if (held_ == 255) FlushBlock();
  }
  // Writes whatever is held as a final shorter block.
  void Finish() {
    if (held_ > 0) FlushBlock();
  }

 private:
  void FlushBlock();

  ByteSink& sink_;
  // buffer_[0] is reserved for the length byte, so a block goes out in one write.
  std::array<std::uint8_t, 256> buffer_{};
  int held_ = 0;
};

// The LZW string table: 8009 slots (a prime) of (key << 12) | code, where key is
// prefix * 256 + pixel (at most 20 bits) and code 12 bits. A slot whose upper 20 bits are
// all ones is free.
class THashTable {
 public:
  static constexpr int kSize = 8009;
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;

  THashTable() { Clear(); }
  // Frees every slot.
  void Clear() { slots_.fill(kFree); }
  // The code stored for key, or -1.
  int Lookup(std::uint32_t key) const {
    int slot = 0;
    return Find(key, Home(key), slot);
  }
  // The code stored for key, whose home slot is home, or -1; slot receives where it was
  // found, or on a miss the free slot where Insert would put it. Most lookups end at the
  // home slot; only collisions walk the probe sequence.
  int Find(std::uint32_t key, int home, int& slot) const {
    int h = home;
    for (int steps = 0;; ++steps) {
      const std::uint32_t value = slots_[h];
      if ((value >> 12) == key) {
        slot = h;
        return static_cast<int>(value & 0xFFF);
      }
      if ((value >> 12) == (kFree >> 12)) {
        slot = h;
        return -1;
      }
      h = Next(h, steps);
    }
  }
  // Stores code for key in the first free slot of the key's probe sequence.
  void Insert(std::uint32_t key, int code) { Insert(key, code, Home(key)); }
  void Insert(std::uint32_t key, int code, int home) {
    int h = home;
    for (int steps = 0; (slots_[h] >> 12) != (kFree >> 12); ++steps) h = Next(h, steps);
    InsertAt(h, key, code);
  }
  // Stores code for key in slot, the free slot a missed Find reported.
  void InsertAt(int slot, std::uint32_t key, int code) {
    slots_[slot] = (key << 12) | static_cast<std::uint32_t>(code);
    codeBase_[slot] = static_cast<std::uint16_t>(PrefixBase(static_cast<std::uint32_t>(code)));
  }
  // PrefixBase of the code stored in an occupied slot, kept beside it so that the next
  // home slot needs no division once a lookup has found its code.
  int BaseAt(int slot) const { return codeBase_[slot]; }

  // The home slot of a key.
  static int Home(std::uint32_t key) { return static_cast<int>((key ^ (key >> 4)) % kSize); }
  // The home slot of prefix * 256 + pixel split in two. The low 8 bits of
  // key ^ (key >> 4) are ((prefix & 15) << 4) ^ pixel ^ (pixel >> 4), the rest depends on
  // the prefix alone; so Home = (PrefixBase(prefix) + low part) mod kSize, and the sum is
  // below 2 kSize, so one subtraction does.
  static int PrefixBase(std::uint32_t prefix) {
    return static_cast<int>((((prefix << 8) ^ (prefix << 4)) & ~0xFFu) % kSize);
  }
  static int HomeOf(int prefixBase, std::uint32_t prefix, std::uint32_t pixel) {
    const int h = prefixBase + static_cast<int>(((prefix & 0xF) << 4) ^ pixel ^ (pixel >> 4));
    return h >= kSize ? h - kSize : h;
  }
  // The probe after slot h: h - (kSize - h), wrapped (that is 2h mod kSize; from 0 it goes
  // to kSize - 1). Doubling modulo 8009 cycles through only 4004 slots, fewer than the 4089
  // entries a 2-bit table can hold, so after a full cycle the walk goes on slot by slot;
  // that keeps an insertion from circling forever on a crowded cycle and never changes
  // which codes are found.
  static int Next(int h, int steps) {
    if (steps >= kCycleLength) return h + 1 == kSize ? 0 : h + 1;
    const int d = (h == 0) ? 1 : kSize - h;
    const int next = h - d;
    return next < 0 ? next + kSize : next;
  }
  static constexpr int kCycleLength = 4004;

 private:
  std::array<std::uint32_t, kSize> slots_;
  std::array<std::uint16_t, kSize> codeBase_{};
};

// Base of the image data compressors.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the image data of one frame: the minimum code size byte, the codes as data
  // sub-blocks and the block terminator. Every pixel must be below colorCount, else
  // GIFException "Color not in color table". bitsPerPixel is that of the colour table.
  virtual void Compress(ByteSink& sink, const std::uint8_t* pixels, int width, int height, int colorCount,
                        int bitsPerPixel) = 0;
};

// GIF's LZW with a clear code whenever the table is full (next code above 4094) and code
// widths growing right after the first code written past a width's last code.
class TLZWEncoder : public TGIFEncoder {
 public:
  void Compress(ByteSink& sink, const std::uint8_t* pixels, int width, int height, int colorCount,
                int bitsPerPixel) override;

 private:
  // One table per encoder, reused across frames and cleared at every clear code.
  std::unique_ptr<THashTable> table_ = std::make_unique<THashTable>();
};

// The minimum code size for a colour table of bitsPerPixel bits: the larger of 2 and it.
inline int MinimumCodeSize(int bitsPerPixel) { return bitsPerPixel < 2 ? 2 : bitsPerPixel; }

}  // namespace gif
