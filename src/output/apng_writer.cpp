/*
 * Writes an animated PNG chunk by chunk: the first Encode writes the signature, IHDR, an acTL
 * whose frame count stays zero until Complete, and for indexed files PLTE and tRNS. Each frame is
 * converted into current_ (RGB triplets or palette indexes), compared with previous_ to find the
 * changed rectangle, and written as fcTL plus deflated rows (IDAT for the first frame, fdAT
 * after); the two buffers are then swapped. sequence_ numbers fcTL and fdAT chunks together in the
 * order they are written. Complete appends IEND and overwrites acTL's data and CRC in place with
 * the real frame count.
 */
#include "output/apng_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include <zlib.h>

#include "output/animation_output.h"

namespace output {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Compressed bytes per IDAT or fdAT chunk: large enough that chunk headers cost nothing.
constexpr std::size_t kChunkData = 1 << 16;
// zlib's own default balance of time and size: with it and the filter choice below our files
// come out as small as ffmpeg's apng encoder with -pred mixed, in about half its time (bench/formats).
constexpr int kDeflateLevel = 6;

// With dispose NONE the canvas keeps each frame, so the next frame's changed rectangle is measured
// against exactly what is shown.
constexpr std::uint8_t kDisposeNone = 0;
constexpr std::uint8_t kBlendSource = 0;
// OVER composites by alpha, so a pixel with the transparent index shows the canvas beneath; SOURCE
// replaces the rectangle.
constexpr std::uint8_t kBlendOver = 1;

// PNG stores integers most significant byte first: 0x01020304 is written as 01 02 03 04.
void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

void PutBigEndian16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

// Packs a colour as 0xRRGGBB for lookups, e.g. (255, 0, 16) gives 0xFF0010; keys never exceed 24
// bits.
std::uint32_t PackedColour(platform::Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The colour an index of an 8-bit picture shows: past the table's end, black (as Picture::pixel).
platform::Rgb TableColour(const std::vector<platform::Rgb>& table, int index) {
  return index < static_cast<int>(table.size()) ? table[index] : platform::Rgb{};
}

// PNG's Paeth predictor: for a=10, b=20, c=15, p is 15, the distances are 5, 5 and 0, so c is
// chosen; ties prefer a, then b.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Writes the five PNG filters of `row` (previous row `above`, nullptr for the first row of a
// rectangle) and keeps the one whose bytes, read as signed, sum to the least: the usual
// heuristic, which keeps deflate's input close to zero where neighbours predict well.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t length, int bpp,
               std::array<std::vector<std::uint8_t>, 5>& candidates, std::vector<std::uint8_t>*& best) {
  // -1 marks that no filter has been scored yet.
  long bestCost = -1;
  for (int type = 0; type < 5; ++type) {
    std::vector<std::uint8_t>& out = candidates[type];
    out[0] = static_cast<std::uint8_t>(type);
    long cost = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // a is the same channel one pixel to the left (bpp bytes back), b and c come from the row
      // above; all are 0 outside the rectangle, so each rectangle's rows are filtered as a picture
      // of their own.
      const int a = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = above != nullptr && i >= static_cast<std::size_t>(bpp) ? above[i - bpp] : 0;
      int predicted = 0;
      switch (type) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        // The sum is taken in int, so 200 and 100 average to 150 without wrapping.
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = PaethPredictor(a, b, c); break;
        default: break;
      }
      // The difference wraps modulo 256: sample 5 predicted as 250 is stored as 11.
      const auto value = static_cast<std::uint8_t>(row[i] - predicted);
      out[i + 1] = value;
      // Read as signed, 255 costs 1 rather than 255, so small negative residuals count as small.
      cost += std::abs(static_cast<int>(static_cast<std::int8_t>(value)));
    }
    // The strict comparison keeps the lowest filter type on a tie.
    if (bestCost < 0 || cost < bestCost) {
      bestCost = cost;
      best = &out;
    }
  }
}

// zlib's stream for one frame.
struct FrameDeflate {
  z_stream stream{};
  FrameDeflate() {
    // Window bits 15 give a zlib-wrapped stream with a 32 KB window, as PNG image data requires;
    // memory level 9 is zlib's largest.
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw AnimationError("Cannot start zlib's compression");
  }
  ~FrameDeflate() { deflateEnd(&stream); }
  FrameDeflate(const FrameDeflate&) = delete;
  FrameDeflate& operator=(const FrameDeflate&) = delete;
};

}  // namespace

// Reduces the delay by its greatest common divisor with 1000: 40 ms becomes 1/25 s, 655350 ms
// becomes 13107/20 s, while 65537 ms (divisor 1, numerator over 65535) falls back to 6554/100 s.
std::pair<std::uint16_t, std::uint16_t> ApngDelayFraction(int delayMs) {
  // max keeps gcd's argument non-negative; the result is unused for zero or negative delays.
  const int common = std::gcd(std::max(delayMs, 0), 1000);
  if (delayMs <= 0) return {0, 1000};
  if (delayMs / common <= 0xFFFF) {
    return {static_cast<std::uint16_t>(delayMs / common), static_cast<std::uint16_t>(1000 / common)};
  }
  // Adding 5 rounds to the nearest hundredth; the cap keeps the numerator within 16 bits.
  const int hundredths = std::min((delayMs + 5) / 10, 0xFFFF);
  return {static_cast<std::uint16_t>(hundredths), 100};
}

ApngWriter::ApngWriter(const AnimationOptions& options) : AnimationWriter(options) {}
ApngWriter::~ApngWriter() = default;

// Whether the file is indexed, its palette and its spare entry are decided by the first Encode,
// since only the first frame settles them.
void ApngWriter::Started() {
  indexed_ = false;
  palette_.clear();
  transparentIndex_ = -1;
  sequence_ = 0;
  current_.clear();
  previous_.clear();
}

// Swapping with empty vectors frees their memory, which clear would keep.
void ApngWriter::Dropped() {
  std::vector<std::uint8_t>().swap(current_);
  std::vector<std::uint8_t>().swap(previous_);
}

// A PNG chunk: big-endian length, four-letter type, data, then a CRC over type and data but not
// the length; IEND, for example, has length 0 and a CRC of its type alone.
void ApngWriter::WriteChunk(const char type[4], const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBigEndian32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  // Skipping empty data keeps a null pointer away from crc32.
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::uint8_t tail[4];
  PutBigEndian32(tail, static_cast<std::uint32_t>(crc));
  Output().Write(head, sizeof head);
  Output().Write(data, size);
  Output().Write(tail, sizeof tail);
}

void ApngWriter::WriteHeader(const platform::Picture& first) {
  indexed_ = first.depth() == 8;
  if (indexed_) {
    palette_ = first.colorTable();
    if (palette_.empty()) throw AnimationError("The first frame has 8 bits but no colour table");
    // A PNG palette holds at most 256 entries.
    if (palette_.size() > 256) palette_.resize(256);
    // A spare entry lets later frames leave unchanged pixels transparent.
    if (palette_.size() < 256) transparentIndex_ = static_cast<int>(palette_.size());
    bytesPerPixel_ = 1;
  } else {
    bytesPerPixel_ = 3;
  }

  Output().Write(kSignature, sizeof kSignature);
  std::uint8_t header[13];
  PutBigEndian32(header, static_cast<std::uint32_t>(Width()));
  PutBigEndian32(header + 4, static_cast<std::uint32_t>(Height()));
  // Indexes take a byte each even for small palettes: FFmpeg (5.1) misplaces the pixels of
  // packed 1, 2 and 4-bit frames that do not start at x = 0.
  header[8] = 8;
  header[9] = indexed_ ? 3 : 2;  // colour type: palette or RGB
  header[10] = 0;                // deflate
  header[11] = 0;                // adaptive filtering
  header[12] = 0;                // not interlaced
  WriteChunk("IHDR", header, sizeof header);

  // The frame count is patched in by Complete.
  std::uint8_t control[8];
  PutBigEndian32(control, 0);
  PutBigEndian32(control + 4, Plays());
  // The 8 skipped bytes are the chunk's length and type, so the offset points at acTL's frame
  // count.
  animationControlAt_ = Output().Size() + 8;
  WriteChunk("acTL", control, sizeof control);

  if (indexed_) {
    std::vector<std::uint8_t> entries;
    for (const platform::Rgb& c : palette_) entries.insert(entries.end(), {c.r, c.g, c.b});
    // The spare entry's colour is never shown; only its alpha of 0 in tRNS matters.
    if (transparentIndex_ >= 0) entries.insert(entries.end(), {0, 0, 0});
    WriteChunk("PLTE", entries.data(), entries.size());
    if (transparentIndex_ >= 0) {
      // One alpha per palette entry up to the spare: every real colour opaque, the spare fully
      // transparent.
      std::vector<std::uint8_t> alpha(palette_.size() + 1, 255);
      alpha.back() = 0;
      WriteChunk("tRNS", alpha.data(), alpha.size());
    }
  }
}

void ApngWriter::TakeSamples(const platform::Picture& frame, int number) {
  const int width = Width(), height = Height();
  // Sized from the canvas every frame, one byte per pixel in an indexed file, three in an RGB one.
  current_.resize(static_cast<std::size_t>(width) * height * bytesPerPixel_);
  const auto outsidePalette = [&] {
    return AnimationError("Frame " + std::to_string(number) +
                          " has colours outside the animated PNG's palette (taken from the first frame)");
  };
  if (!indexed_) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = frame.row(y);
      std::uint8_t* out = current_.data() + static_cast<std::size_t>(y) * width * 3;
      if (frame.depth() == 8) {
        for (int x = 0; x < width; ++x) {
          const platform::Rgb c = TableColour(frame.colorTable(), in[x]);
          out[3 * x] = c.r, out[3 * x + 1] = c.g, out[3 * x + 2] = c.b;
        }
      } else {
        const int step = frame.bytesPerPixel();
        // Memory holds blue, green, red (and a fourth byte that step skips), reordered here to
        // PNG's red, green, blue.
        for (int x = 0; x < width; ++x, in += step) out[3 * x] = in[2], out[3 * x + 1] = in[1], out[3 * x + 2] = in[0];
      }
    }
    return;
  }

  // Indexed: a table from the frame's indexes (or colours) to the file's palette.
  std::unordered_map<std::uint32_t, int> byColour;
  // Filling from the last entry down leaves the lowest index for a colour the table lists twice:
  // with entries 3 and 7 alike, 3 wins.
  for (int i = static_cast<int>(palette_.size()) - 1; i >= 0; --i) byColour[PackedColour(palette_[i])] = i;
  const auto find = [&](platform::Rgb c) {
    const auto it = byColour.find(PackedColour(c));
    return it == byColour.end() ? -1 : it->second;
  };
  if (frame.depth() == 8) {
    std::array<int, 256> map{};
    // A frame with the first frame's very table keeps its indexes without lookups.
    const bool same = frame.colorTable() == palette_;
    for (int i = 0; i < 256; ++i) {
      // All 256 byte values get a mapping, and one whose colour is not in the palette gets -1;
      // that fails only when a pixel actually uses it.
      map[i] = same && i < static_cast<int>(palette_.size()) ? i : find(TableColour(frame.colorTable(), i));
    }
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = frame.row(y);
      std::uint8_t* out = current_.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const int index = map[in[x]];
        if (index < 0) throw outsidePalette();
        out[x] = static_cast<std::uint8_t>(index);
      }
    }
    return;
  }
  const int step = frame.bytesPerPixel();
  // The start value lies outside any 24-bit colour, so the first pixel is always looked up; later
  // runs of one colour reuse its index.
  std::uint32_t lastColour = 0xFFFFFFFF;
  int lastIndex = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = frame.row(y);
    std::uint8_t* out = current_.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, in += step) {
      const std::uint32_t colour = (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
      if (colour != lastColour) {
        const auto it = byColour.find(colour);
        if (it == byColour.end()) throw outsidePalette();
        lastColour = colour;
        lastIndex = it->second;
      }
      out[x] = static_cast<std::uint8_t>(lastIndex);
    }
  }
}

// Bounds every pixel where current_ differs from previous_; rows are compared whole first, and
// only differing rows are scanned from both ends.
ApngWriter::Rect ApngWriter::ChangedRect() const {
  const int width = Width(), height = Height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel_;
  int top = -1, bottom = -1, left = width, right = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* now = current_.data() + y * rowBytes;
    const std::uint8_t* before = previous_.data() + y * rowBytes;
    if (std::memcmp(now, before, rowBytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    int first = 0;
    while (std::memcmp(now + first * bytesPerPixel_, before + first * bytesPerPixel_, bytesPerPixel_) == 0) ++first;
    int last = width - 1;
    while (std::memcmp(now + last * bytesPerPixel_, before + last * bytesPerPixel_, bytesPerPixel_) == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  // Nothing changed: one pixel (APNG frames cannot be empty), written as it already is.
  if (top < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

void ApngWriter::WriteFrameControl(const Rect& rect, int delayMs, bool blendOver) {
  std::uint8_t control[26];
  // fcTL and fdAT share one counter, incremented as each chunk is written.
  PutBigEndian32(control, sequence_++);
  PutBigEndian32(control + 4, static_cast<std::uint32_t>(rect.width));
  PutBigEndian32(control + 8, static_cast<std::uint32_t>(rect.height));
  PutBigEndian32(control + 12, static_cast<std::uint32_t>(rect.x));
  PutBigEndian32(control + 16, static_cast<std::uint32_t>(rect.y));
  const auto [numerator, denominator] = ApngDelayFraction(delayMs);
  PutBigEndian16(control + 20, numerator);
  PutBigEndian16(control + 22, denominator);
  control[24] = kDisposeNone;
  control[25] = blendOver ? kBlendOver : kBlendSource;
  WriteChunk("fcTL", control, sizeof control);
}

// Each frame gets a fresh zlib stream, which may span several chunks.
void ApngWriter::WriteImageData(const Rect& rect, bool first, bool maskUnchanged) {
  FrameDeflate deflater;
  z_stream& zs = deflater.stream;
  // Room for fdAT's sequence number in front of the compressed bytes.
  std::vector<std::uint8_t> chunk(4 + kChunkData);
  zs.next_out = chunk.data() + 4;
  zs.avail_out = kChunkData;
  const auto emit = [&] {
    // Writes whatever deflate has put in the buffer, then resets the buffer for more.
    const std::size_t produced = kChunkData - zs.avail_out;
    if (produced == 0) return;
    if (first) {
      WriteChunk("IDAT", chunk.data() + 4, produced);
    } else {
      // The sequence number goes into the four bytes reserved in front, so fdAT's data needs no
      // copy.
      PutBigEndian32(chunk.data(), sequence_++);
      WriteChunk("fdAT", chunk.data(), produced + 4);
    }
    zs.next_out = chunk.data() + 4;
    zs.avail_out = kChunkData;
  };
  const auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = deflate(&zs, flush);
      if (result == Z_STREAM_ERROR) throw AnimationError("zlib's compression failed");
      // A full buffer is written out and deflate called again on the rest of the same input.
      if (zs.avail_out == 0) {
        emit();
        continue;
      }
      // With Z_FINISH the loop waits for the stream's end; otherwise it stops once all input is
      // taken and the buffer still has room.
      if (flush == Z_FINISH ? result == Z_STREAM_END : zs.avail_in == 0) break;
    }
  };

  const std::size_t canvasRow = static_cast<std::size_t>(Width()) * bytesPerPixel_;
  const std::size_t packedLength = static_cast<std::size_t>(rect.width) * bytesPerPixel_;
  std::vector<std::uint8_t> row(packedLength), above(packedLength);
  std::array<std::vector<std::uint8_t>, 5> candidates;
  for (auto& candidate : candidates) candidate.assign(packedLength + 1, 0);
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint8_t* now = current_.data() + y * canvasRow + static_cast<std::size_t>(rect.x) * bytesPerPixel_;
    std::vector<std::uint8_t>* filtered = nullptr;
    if (indexed_) {
      // Palette rows go unfiltered: indexes are no quantities a neighbour predicts.
      // The first frame has no earlier canvas to compare with.
      const std::uint8_t* before = maskUnchanged ? previous_.data() + y * canvasRow + rect.x : nullptr;
      std::vector<std::uint8_t>& out = candidates[0];
      out[0] = 0;
      for (int x = 0; x < rect.width; ++x)
        out[1 + x] = maskUnchanged && now[x] == before[x] ? static_cast<std::uint8_t>(transparentIndex_) : now[x];
      filtered = &out;
    } else {
      std::memcpy(row.data(), now, packedLength);
      // above holds the rectangle's previous raw row; none for its first row.
      FilterRow(row.data(), y > rect.y ? above.data() : nullptr, packedLength, 3, candidates, filtered);
      // After the swap above holds this row unfiltered, ready for the next one.
      std::swap(row, above);
    }
    feed(filtered->data(), filtered->size(), Z_NO_FLUSH);
  }
  // Z_FINISH flushes what deflate still holds, and the final emit writes the last, partly filled
  // chunk.
  feed(nullptr, 0, Z_FINISH);
  emit();
}

void ApngWriter::Encode(const platform::Picture& frame, int delayMs) {
  const bool first = FrameCount() == 0;
  // The header must come first: TakeSamples depends on indexed_, the palette and bytesPerPixel_
  // that WriteHeader sets.
  if (first) WriteHeader(frame);
  TakeSamples(frame, FrameCount() + 1);
  if (first) {
    const Rect whole{0, 0, Width(), Height()};
    // The first fcTL comes before IDAT, so the whole-canvas default image is also frame one,
    // written with SOURCE.
    WriteFrameControl(whole, delayMs, false);
    WriteImageData(whole, true, false);
  } else {
    const Rect changed = ChangedRect();
    // Masking and OVER are used only when the palette has a spare entry.
    const bool mask = indexed_ && transparentIndex_ >= 0;
    WriteFrameControl(changed, delayMs, mask);
    WriteImageData(changed, false, mask);
  }
  // previous_ becomes this frame's canvas; current_ is resized and refilled by the next
  // TakeSamples.
  std::swap(current_, previous_);
}

void ApngWriter::Complete() {
  WriteChunk("IEND", nullptr, 0);
  std::uint8_t control[8];
  PutBigEndian32(control, static_cast<std::uint32_t>(FrameCount()));
  PutBigEndian32(control + 4, Plays());
  // The CRC covers the new frame count, so it is recomputed over acTL's type and its new data.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>("acTL"), 4);
  crc = crc32(crc, control, sizeof control);
  std::uint8_t tail[4];
  PutBigEndian32(tail, static_cast<std::uint32_t>(crc));
  Output().Overwrite(animationControlAt_, control, sizeof control);
  // The CRC sits right after acTL's 8 data bytes.
  Output().Overwrite(animationControlAt_ + sizeof control, tail, sizeof tail);
}

}  // namespace output
