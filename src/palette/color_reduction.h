// Turning a true-colour picture into an 8-bit indexed picture of at most 256 colours.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "platform/picture.h"

namespace palette {

// Every failure of a reduction; what() is an English message a user can act on.
class ReductionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a reduction that ran out of memory.
inline constexpr const char* kErrReductionMemory = "Failed to allocate memory for GIF DIB";

// How true-colour pictures are reduced; the numbers are the stored values.
enum class ReductionMode : std::uint8_t {
  ReduceNone = 0,         // not reduced: ReducePicture refuses it
  ReduceSystem20 = 1,     // the 20 static colours of the Windows default palette
  ReduceHalftone256 = 2,  // the Windows halftone palette
  ReduceGray4 = 3,        // black, 128 grey, 192 grey, white
  ReduceBlackWhite = 4,   // black, white
  ReduceGray256 = 5,      // entry i is (i, i, i)
  ReduceWebSafe216 = 6,   // entry 36r + 6g + b is (51r, 51g, 51b)
  ReduceOptimized = 7,    // octree palette of the picture
  ReduceHighFidelity = 8, // Wu + k-means palette of the picture, limited error diffusion (dither kind ignored)
};

// How the quantisation error is spread while reducing.
enum class DitherKind : std::uint8_t {
  DitherNone = 0,
  DitherFloydSteinberg = 1,
  DitherStucki = 2,
};

// Palette bits when none are given: tables of up to 256 entries.
inline constexpr unsigned kDefaultPaletteBits = 8;

// The source as 24 or 32 bits: itself, or for an 8-bit picture its expansion through its
// colour table, made in scratch.
const platform::Picture& TrueColour(const platform::Picture& source, platform::Picture& scratch);

// Returns a new 8-bit indexed picture of the source's size whose colour table is the
// whole palette of `mode` in order (2^paletteBits entries for ReduceOptimized, unused
// entries black) and whose pixels are chosen by the lookup of `mode` under the engine of
// `dither`, rows top to bottom in serpentine order. The source may be 8 (through its
// colour table), 24 or 32 bits deep. paletteBits is clamped to 1..8. ReduceHighFidelity
// builds its own palette of up to 2^paletteBits entries (unused ones black) and dithers
// with its own limited diffusion, whatever `dither` says. Throws ReductionError for
// ReduceNone or an unknown mode.
platform::Picture ReducePicture(const platform::Picture& source, ReductionMode mode, DitherKind dither,
                                unsigned paletteBits = kDefaultPaletteBits);

// The picture as an 8-bit indexed picture: an 8-bit or empty one as it is, any other
// through ReducePicture.
platform::Picture IndexedPicture(const platform::Picture& source, ReductionMode mode, DitherKind dither,
                                 unsigned paletteBits = kDefaultPaletteBits);

// The picture in black and white: ReducePicture's ReduceBlackWhite (an 8-bit picture with
// the table black, white), a plain threshold or, when dithered, Stucki's diffusion. The
// effect "Black/White" and the black-and-white stills both reduce through here.
platform::Picture ReduceToBlackWhite(const platform::Picture& picture, bool dithered);

}  // namespace palette
