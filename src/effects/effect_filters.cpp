#include "effects/effect_filters.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "palette/color_reduction.h"
#include "platform/timing.h"

namespace effects {

namespace {

enum EffectTagValue : int {
  kNone = 0,
  kBlackWhite = 1,
  kGrayScale = 2,
  kEmboss = 3,
  kInvert = 4,
  kBlur = 5,
  kSharpen = 6,
  kNoise = 7,
  kBrighten = 8,
  kRed = 9,
  kGreen = 10,
  kBlue = 11,
};

constexpr int kBlurPasses = 3;
constexpr int kSharpenDistance = 1;
constexpr int kNoiseAmplitude = 50;

std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

bool IsColourBuffer(const TPixelBuffer& dib) { return dib.BitsPerPixel() == 24 || dib.BitsPerPixel() == 32; }

void RequireColourBuffer(const TPixelBuffer& dib, const char* filter) {
  if (!IsColourBuffer(dib)) {
    throw std::invalid_argument(std::string(filter) + " needs a 24-bit or 32-bit pixel buffer");
  }
}

// The unclamped part of one row of a diagonal pass, bytes [begin, end): every byte reads the
// same channel reach bytes to the left and right in the rows above and below. The three rows
// are distinct, which the restrict qualifiers promise.
template <class Combine>
void DiagonalInterior(const std::uint8_t* __restrict above, const std::uint8_t* __restrict below,
                      std::uint8_t* __restrict row, int begin, int end, int reach, int p, Combine combine) {
  if (p == 3) {
    for (int i = begin; i < end; ++i) {
      row[i] = combine(above[i - reach] + above[i + reach] + below[i - reach] + below[i + reach], row[i]);
    }
  } else {
    for (int i = begin; i < end; i += 4) {
      for (int c = 0; c < 3; ++c) {
        const int k = i + c;
        row[k] = combine(above[k - reach] + above[k + reach] + below[k - reach] + below[k + reach], row[k]);
      }
    }
  }
}

// One in-place pass over every colour byte with the four diagonal samples at distance r,
// clamped to the buffer. Samples are read live, so rows (and pixels) already visited in this
// pass feed their new values forward; blur and sharpen both depend on that order.
template <class Combine>
void DiagonalPass(TPixelBuffer& dib, int r, Combine combine) {
  const int width = dib.Width();
  const int rows = dib.AbsHeight();
  const int p = dib.BytesPerPixel();
  r = std::max(r, 0);
  // Byte offsets of the left and right sample columns, built once per pass.
  std::vector<int> leftOffset(static_cast<std::size_t>(width));
  std::vector<int> rightOffset(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    leftOffset[static_cast<std::size_t>(x)] = std::max(x - r, 0) * p;
    rightOffset[static_cast<std::size_t>(x)] = std::min(x + r, width - 1) * p;
  }
  // Columns whose samples need no clamping: r <= x < width - r.
  const int interiorBegin = std::min(r, width);
  const int interiorEnd = std::max(width - r, interiorBegin);
  auto clampedPixels = [&](const std::uint8_t* above, const std::uint8_t* below, std::uint8_t* row, int from, int to) {
    for (int x = from; x < to; ++x) {
      const int a = leftOffset[static_cast<std::size_t>(x)];
      const int b = rightOffset[static_cast<std::size_t>(x)];
      std::uint8_t* pixel = row + x * p;
      for (int c = 0; c < 3; ++c) pixel[c] = combine(above[a + c] + above[b + c] + below[a + c] + below[b + c], pixel[c]);
    }
  };
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* above = dib.Rows(std::max(y - r, 0));
    const std::uint8_t* below = dib.Rows(std::min(y + r, rows - 1));
    std::uint8_t* row = dib.Rows(y);
    if (above == row || below == row) {
      // A clamped edge row samples itself: keep the exact left-to-right order.
      clampedPixels(above, below, row, 0, width);
      continue;
    }
    // The samples come from two other rows, so the pixels of this row do not depend on each
    // other and the interior can run as one flat loop the compiler can vectorise.
    clampedPixels(above, below, row, 0, interiorBegin);
    DiagonalInterior(above, below, row, interiorBegin * p, interiorEnd * p, r * p, p, combine);
    clampedPixels(above, below, row, interiorEnd, width);
  }
}

// The process-wide noise generator (splitmix64), seeded once from the clock at start-up.
std::atomic<std::uint64_t> gNoiseState{
    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
    static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};

struct NoiseSource {
  std::uint64_t state;
  std::uint32_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
  }
  // Uniform in 0..range-1 (0 when range is 0), by the multiply-high method: no division per draw.
  int Below(std::uint32_t range) { return static_cast<int>((static_cast<std::uint64_t>(Next()) * range) >> 32); }
};

// The picture's colour bytes, row by row, skipping padding and the fourth byte at 32 bits.
template <class PerPixel>
void ForEachPixel(platform::Picture& picture, PerPixel perPixel) {
  const int p = picture.bytesPerPixel();
  for (int y = 0; y < picture.height(); ++y) {
    std::uint8_t* px = picture.row(y);
    for (int x = 0; x < picture.width(); ++x, px += p) perPixel(px);
  }
}

void RequireColourPicture(const platform::Picture& picture, const char* what) {
  if (picture.depth() != 24 && picture.depth() != 32) {
    throw std::invalid_argument(std::string(what) + " needs a 24-bit or 32-bit picture");
  }
}

// The same picture at another depth, colours kept (8-bit pictures through their colour table).
platform::Picture ConvertDepth(const platform::Picture& source, int depth) {
  platform::Picture converted(source.width(), source.height(), depth);
  TPixelBuffer dib;
  dib.LoadFromPicture(source);
  dib.PaintAt(converted, 0, 0);
  return converted;
}

// Runs the buffer filter an effect stands for; other effects leave the buffer alone.
void RunBufferFilter(TPixelBuffer& dib, int tag) {
  switch (tag) {
    case kEmboss: EmbossRight(dib); break;
    case kInvert: InvertBytes(dib); break;
    case kBlur: DiagonalBlur(dib, kBlurPasses); break;
    case kSharpen: DiagonalSharpen(dib, kSharpenDistance); break;
    case kNoise: AddNoise(dib, kNoiseAmplitude, true); break;
    case kRed: ChannelLevels(dib, 0, -255, -255); break;
    case kGreen: ChannelLevels(dib, -255, 0, -255); break;
    case kBlue: ChannelLevels(dib, -255, -255, 0); break;
    default: break;
  }
}

// "Black/White": the picture reduced to black and white without dithering, drawn back at
// the picture's own depth.
void ReduceToBlackWhite(platform::Picture& picture) {
  const platform::Picture reduced = palette::ReduceToBlackWhite(picture, false);
  TPixelBuffer dib;
  dib.LoadFromPicture(reduced);
  dib.PaintAt(picture, 0, 0);
}

// Copies picture onto target with its top-left corner at (x, y), clipped.
void DrawPicture(platform::Picture& target, const platform::Picture& picture, int x, int y) {
  TPixelBuffer dib;
  dib.LoadFromPicture(picture);
  dib.PaintAt(target, x, y);
}

}  // namespace

int EffectTag(std::string_view name) {
  for (std::size_t i = 1; i < kEffectNames.size(); ++i) {
    if (kEffectNames[i] == name) return static_cast<int>(i);
  }
  return kNone;
}

TRect FitPictureRect(const TRect& picture, const TRect& frame) {
  const double a = static_cast<double>(picture.Width()) / frame.Width();
  const double b = static_cast<double>(picture.Height()) / frame.Height();
  TRect fitted = frame;
  if (a >= b) {
    const int c = static_cast<int>(platform::RoundHalfEven((frame.Height() - picture.Height() / a) / 2));
    fitted.Top = frame.Top + c;
    fitted.Bottom = frame.Bottom - c;
  } else {
    const int c = static_cast<int>(platform::RoundHalfEven((frame.Width() - picture.Width() / b) / 2));
    fitted.Left = frame.Left + c;
    fitted.Right = frame.Right - c;
  }
  return fitted;
}

void DrawFrameWithEffect(platform::Picture& target, platform::Picture& frame, std::string_view effectName) {
  if (frame.empty() || target.empty()) return;
  RequireColourPicture(target, "Drawing a frame");
  if (frame.depth() == 8) frame = ConvertDepth(frame, 32);

  const TRect display{0, 0, target.width(), target.height()};
  const TRect fitted = FitPictureRect(TRect{0, 0, frame.width(), frame.height()}, display);
  target.fill(0);
  // A frame far narrower (or flatter) than the display fits into less than one pixel; there is
  // nothing of it to show, and resampling to an empty size would divide by zero.
  if (fitted.Width() <= 0 || fitted.Height() <= 0) return;

  {
    // Resampled straight from the frame's rows: the same pixels as loading it into a buffer
    // first, without copying a whole decoded frame for every preview picture.
    TPixelBuffer resized;
    resized.SetGeometry(fitted.Width(), fitted.Height(), static_cast<std::uint8_t>(frame.depth()));
    TPixelBuffer::ResamplePicture(frame, resized);
    frame = platform::Picture(fitted.Width(), fitted.Height(), frame.depth());
    resized.PaintAt(frame, 0, 0);
  }

  // The effect the output gives a picture, by the same code.
  ApplyEffectInPlace(frame, effectName);
  DrawPicture(target, frame, fitted.Left, fitted.Top);
}

void ApplyEffectInPlace(platform::Picture& working, std::string_view effectName) {
  RequireColourPicture(working, "Applying an effect");
  if (working.empty()) return;
  const int tag = EffectTag(effectName);
  switch (tag) {
    case kNone: break;
    case kBlackWhite: ReduceToBlackWhite(working); break;
    case kGrayScale: LuminanceGray(working); break;
    case kInvert: InvertColours(working); break;
    case kBrighten: ScreenBlendSelf(working); break;
    default: {
      TPixelBuffer dib;
      dib.LoadFromPicture(working);
      RunBufferFilter(dib, tag);
      dib.PaintAt(working, 0, 0);
      break;
    }
  }
}

void InvertBytes(TPixelBuffer& dib) {
  // The whole pixel memory at once: row padding and fourth bytes are inverted too, which
  // nothing reads, and it lets the loop run over one flat block.
  std::uint8_t* bytes = dib.Pixels();
  const std::size_t size = dib.ImageSize();
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

void DiagonalBlur(TPixelBuffer& dib, int passes) {
  if (dib.Empty()) return;
  RequireColourBuffer(dib, "Blur");
  for (int r = 1; r <= passes; ++r) {
    DiagonalPass(dib, r, [](int sum, std::uint8_t) { return static_cast<std::uint8_t>(sum >> 2); });
  }
}

void DiagonalSharpen(TPixelBuffer& dib, int distance) {
  if (dib.Empty()) return;
  RequireColourBuffer(dib, "Sharpen");
  // Kernel: four diagonal samples weighted 1, the centre -10; divided by the weight sum -6.
  // C++ division truncates towards zero, as the kernel's result is defined.
  DiagonalPass(dib, distance, [](int sum, std::uint8_t centre) { return ClampByte((sum - 10 * centre) / -6); });
}

void EmbossRight(TPixelBuffer& dib) {
  if (dib.Empty()) return;
  RequireColourBuffer(dib, "Emboss");
  const int width = dib.Width();
  const int p = dib.BytesPerPixel();
  for (int y = 0; y < dib.AbsHeight(); ++y) {
    std::uint8_t* px = dib.Rows(y);
    // Left to right, so pixel x + 1 still holds its own value when pixel x reads it.
    for (int x = 0; x < width - 1; ++x, px += p) {
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>((px[p + c] + (255 - px[c])) >> 1);
    }
    px[0] = px[1] = px[2] = 127;
  }
}

void AddNoise(TPixelBuffer& dib, int amplitude, bool sameForAllChannels) {
  if (dib.Empty()) return;
  RequireColourBuffer(dib, "Noise");
  const std::uint32_t range = static_cast<std::uint32_t>(amplitude) & 0xFF;
  const int half = static_cast<int>(range / 2);
  const int p = dib.BytesPerPixel();
  NoiseSource noise{gNoiseState.load(std::memory_order_relaxed)};
  for (int y = 0; y < dib.AbsHeight(); ++y) {
    std::uint8_t* px = dib.Rows(y);
    for (int x = 0; x < dib.Width(); ++x, px += p) {
      if (sameForAllChannels) {
        const int offset = noise.Below(range) - half;
        for (int c = 0; c < 3; ++c) px[c] = ClampByte(px[c] + offset);
      } else {
        for (int c = 0; c < 3; ++c) px[c] = ClampByte(px[c] + noise.Below(range) - half);
      }
    }
  }
  gNoiseState.store(noise.state, std::memory_order_relaxed);
}

void FillRamp(TRampTable& table, int first, int last, int start, int end) {
  first = std::clamp(first, 0, 255);
  last = std::clamp(last, 0, 255);
  const int n = last - first;
  if (n <= 0) {
    table[static_cast<std::size_t>(first)] = ClampByte(start);
    return;
  }
  // 16.16 steps; the +1 on the span lets the truncating division still reach the end value.
  const std::int64_t step = (static_cast<std::int64_t>(end - start + 1) * 65536) / n;
  for (int k = 0; k <= n; ++k) {
    table[static_cast<std::size_t>(first + k)] = ClampByte(static_cast<int>((static_cast<std::int64_t>(start) * 65536 + k * step) / 65536));
  }
}

void ChannelLevels(TPixelBuffer& dib, int red, int green, int blue) {
  if (dib.Empty()) return;
  RequireColourBuffer(dib, "Channel levels");
  auto levelTable = [](int v) {
    TRampTable table{};
    v = std::clamp(v, -255, 255);
    if (v >= 0) {
      FillRamp(table, 0, 255, v, 255);  // lifts the dark end
    } else {
      FillRamp(table, 0, 255, 0, v + 255);  // lowers the bright end
    }
    return table;
  };
  const TRampTable tables[3] = {levelTable(blue), levelTable(green), levelTable(red)};
  const int p = dib.BytesPerPixel();
  for (int y = 0; y < dib.AbsHeight(); ++y) {
    std::uint8_t* px = dib.Rows(y);
    for (int x = 0; x < dib.Width(); ++x, px += p) {
      px[0] = tables[0][px[0]];
      px[1] = tables[1][px[1]];
      px[2] = tables[2][px[2]];
    }
  }
}

void MakeGrayInto(const TPixelBuffer& source, TPixelBuffer& destination) {
  RequireColourBuffer(source, "Grey conversion");
  destination.SetGeometry(source.Width(), source.Height(), 8);
  const platform::Rgb blackToWhite[2] = {{0, 0, 0}, {255, 255, 255}};
  destination.SetColourGradient(0, 255, blackToWhite);
  if (source.Empty() || destination.Empty()) return;
  // Each channel maps to 0..85, so three of them sum to at most 255: one byte index.
  TRampTable third{};
  FillRamp(third, 0, 255, 0, 85);
  const int p = source.BytesPerPixel();
  for (int y = 0; y < source.AbsHeight(); ++y) {
    const std::uint8_t* px = source.Rows(y);
    std::uint8_t* out = destination.Rows(y);
    for (int x = 0; x < source.Width(); ++x, px += p) {
      out[x] = static_cast<std::uint8_t>(third[px[0]] + third[px[1]] + third[px[2]]);
    }
  }
}

void ScreenBlendSelf(platform::Picture& picture) {
  RequireColourPicture(picture, "Brighten");
  std::uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(255 - ((255 - v) * (255 - v)) / 256);
  ForEachPixel(picture, [&](std::uint8_t* px) {
    px[0] = table[px[0]];
    px[1] = table[px[1]];
    px[2] = table[px[2]];
  });
}

void LuminanceGray(platform::Picture& picture) {
  RequireColourPicture(picture, "Grey conversion");
  ForEachPixel(picture, [](std::uint8_t* px) {
    const auto g = static_cast<std::uint8_t>((21 * px[2] + 71 * px[1] + 8 * px[0]) / 100);
    px[0] = px[1] = px[2] = g;
  });
}

void InvertColours(platform::Picture& picture) {
  RequireColourPicture(picture, "Invert");
  ForEachPixel(picture, [](std::uint8_t* px) {
    px[0] = static_cast<std::uint8_t>(255 - px[0]);
    px[1] = static_cast<std::uint8_t>(255 - px[1]);
    px[2] = static_cast<std::uint8_t>(255 - px[2]);
  });
}

}  // namespace effects
