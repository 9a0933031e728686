// The twelve picture effects: the filters on a TPixelBuffer, and the two ways the program
// applies the selected effect (to the preview display, and in place to a working picture).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "effects/pixel_buffer.h"
#include "platform/picture.h"

namespace effects {

// The effect names in their order; the index is the effect's tag (its button and icon).
inline constexpr std::array<std::string_view, 12> kEffectNames = {
    "None",   "Black/White", "GrayScale", "Emboss", "Invert", "Blur",
    "Sharpen", "Noise",      "Brighten",  "Red",    "Green",  "Blue"};

// Tag of an effect name (exact, case-sensitive); unknown names give 0, "None".
int EffectTag(std::string_view name);

// A rectangle as left, top, right (exclusive), bottom (exclusive).
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The part of frame that a picture of the given rectangle's size fills with its aspect ratio
// kept and centred; margins are rounded half to even. Both rectangles must be non-empty.
TRect FitPictureRect(const TRect& picture, const TRect& frame);

// Shows frame (24 or 32 bits; 8 bits is taken as 32) in target: fills target black, fits and
// resamples the frame, applies the named effect exactly as ApplyEffectInPlace does and draws it
// at the fitted place. Afterwards frame holds the fitted, effect-applied picture. An empty
// frame or target draws nothing.
void DrawFrameWithEffect(platform::Picture& target, platform::Picture& frame, std::string_view effectName);

// Applies the named effect to a full-size working picture (24 bits; 32 works too) in place;
// unknown names, "None" included, leave it unchanged. Throws std::invalid_argument at 8 bits.
void ApplyEffectInPlace(platform::Picture& working, std::string_view effectName);

// --- Filters on a buffer. All work in place on 24- and 32-bit buffers (at 32 bits the fourth
// byte is left alone, except by InvertBytes) and do nothing on an empty buffer.

// Every byte of the pixel memory, row padding and fourth bytes included, becomes 255 - b.
void InvertBytes(TPixelBuffer& dib);
// Runs passes diagonal averaging passes at distances 1, 2, ..., passes.
void DiagonalBlur(TPixelBuffer& dib, int passes);
// One in-place pass of (10 x centre - four diagonal samples) / 6, clamped to 0..255.
void DiagonalSharpen(TPixelBuffer& dib, int distance);
// Each colour byte becomes (right neighbour + 255 - itself) div 2; the last column 127.
void EmbossRight(TPixelBuffer& dib);
// Adds a random offset in -(amplitude div 2) .. amplitude - 1 - amplitude div 2 to each
// colour byte, clamped; with sameForAllChannels one offset per pixel, so greys stay grey.
// amplitude is taken modulo 256. Uses one process-wide generator seeded once from the clock.
void AddNoise(TPixelBuffer& dib, int amplitude, bool sameForAllChannels);
// Per-channel levels in -255..255: v > 0 lifts the dark end to v, v < 0 lowers the bright
// end to 255 + v; 0 keeps the channel, -255 clears it.
void ChannelLevels(TPixelBuffer& dib, int red, int green, int blue);
// Makes destination an 8-bit grey copy of source (equal channel weights, grey ramp table).
void MakeGrayInto(const TPixelBuffer& source, TPixelBuffer& destination);

// A byte lookup table indexed by a colour byte.
using TRampTable = std::array<std::uint8_t, 256>;
// Fills entries first..last with a ramp from value start to value end in truncating 16.16
// steps of ((end - start + 1) x 65536) div (last - first); 0..255 from 0 to 85 gives v x 22102 div 65536.
void FillRamp(TRampTable& table, int first, int last, int start, int end);

// "Brighten": the screen blend of the picture with itself on every colour byte,
// v -> 255 - (255 - v)^2 div 256 (0 -> 1, 128 -> 192, 255 -> 255).
void ScreenBlendSelf(platform::Picture& picture);
// The output "GrayScale": every pixel becomes (21 R + 71 G + 8 B) div 100 on all channels.
void LuminanceGray(platform::Picture& picture);
// The output "Invert": every colour byte v becomes 255 - v.
void InvertColours(platform::Picture& picture);

}  // namespace effects
