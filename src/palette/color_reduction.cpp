/*
 * Turns a picture into an 8-bit indexed one. ReducePicture picks the palette of the mode (fixed,
 * octree-built, or wholly delegated for high fidelity). WalkWithDither then chooses a dithering
 * engine, and Walk runs it with the mode's lookup over every row. Both helpers are templates, so
 * the engine and lookup calls are resolved at compile time, and allocation failures anywhere in a
 * reduction come out as ReductionError.
 */
#include "palette/color_reduction.h"

#include <new>
#include <stdexcept>

#include "palette/color_lookup.h"
#include "palette/color_quantizer.h"
#include "palette/dither.h"
#include "palette/fixed_palettes.h"
#include "palette/hifi_quantizer.h"

namespace palette {

namespace {

// Walks the picture in the engine's serpentine order and stores each pixel's index.
// Engine and lookup are concrete types here, so the per-pixel calls inline.
template <class Engine, class Lookup>
void Walk(const platform::Picture& source, platform::Picture& target, Engine& engine, Lookup& lookup) {
  const int width = source.width();
  const int bpp = source.bytesPerPixel();
  for (int y = 0; y < source.height(); ++y) {
    const std::uint8_t* in = source.row(y);
    std::uint8_t* out = target.row(y);
    // The engine chooses each column of the row in its own order and ends the row by returning a
    // column outside 0..width-1.
    for (int x = engine.Column(); x >= 0 && x < width; x = engine.Column()) {
      const std::uint8_t* px = in + x * bpp;
      // Source bytes are blue, green, red and are passed on as red, green, blue.
      out[x] = engine.DitherWith(lookup, px[2], px[1], px[0]);
    }
    engine.NextLine();
  }
}

template <class Lookup>
void WalkWithDither(const platform::Picture& source, platform::Picture& target, DitherKind dither, Lookup& lookup) {
  switch (dither) {
    case DitherKind::DitherFloydSteinberg: {
      TFloydSteinbergDitherer engine(source.width(), lookup);
      Walk(source, target, engine, lookup);
      return;
    }
    case DitherKind::DitherStucki: {
      TStuckiDitherer engine(source.width(), lookup);
      Walk(source, target, engine, lookup);
      return;
    }
    // Any value other than the two diffusing kinds uses the plain TDitherEngine.
    case DitherKind::DitherNone:
    default: {
      TDitherEngine engine(source.width(), lookup);
      Walk(source, target, engine, lookup);
      return;
    }
  }
}

}  // namespace

const platform::Picture& TrueColour(const platform::Picture& source, platform::Picture& scratch) {
  // 24- and 32-bit sources are returned as they are, with no copy.
  if (source.depth() != 8) return source;
  scratch = platform::Picture(source.width(), source.height(), 24);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) scratch.setPixel(x, y, source.pixel(x, y));
  return scratch;
}

platform::Picture ReducePicture(const platform::Picture& source, ReductionMode mode, DitherKind dither,
                                unsigned paletteBits) {
  // Clamped so that 1 << paletteBits stays between 2 and 256.
  if (paletteBits < 1) paletteBits = 1;
  if (paletteBits > 8) paletteBits = 8;
  try {
    // High fidelity builds its palette and dithers on its own, before any expansion of an 8-bit
    // source.
    if (mode == ReductionMode::ReduceHighFidelity) return ReduceHighFidelityPicture(source, paletteBits);
    platform::Picture scratch;
    const platform::Picture& rgb = TrueColour(source, scratch);

    std::vector<platform::Rgb> palette;
    switch (mode) {
      case ReductionMode::ReduceSystem20: palette = System20Palette(); break;
      case ReductionMode::ReduceHalftone256: palette = Halftone256Palette(); break;
      case ReductionMode::ReduceGray4: palette = Gray4Palette(); break;
      case ReductionMode::ReduceBlackWhite: palette = BlackWhitePalette(); break;
      case ReductionMode::ReduceGray256: palette = Gray256Palette(); break;
      case ReductionMode::ReduceWebSafe216: palette = WebSafe216Palette(); break;
      case ReductionMode::ReduceOptimized: {
        // paletteBits 4 gives a 16-leaf tree and a 16-entry table; the fixed modes ignore
        // paletteBits.
        const int colours = 1 << paletteBits;
        TColorQuantizer quantizer(colours, 8);
        quantizer.AddPicture(rgb);
        palette = quantizer.Palette();
        // Entries after the last leaf stay black, so the output is reproducible.
        palette.resize(static_cast<std::size_t>(colours), platform::Rgb{0, 0, 0});
        break;
      }
      default:
        throw ReductionError("Colour reduction mode " + std::to_string(static_cast<int>(mode)) +
                           " cannot reduce a picture");
    }

    platform::Picture target(source.width(), source.height(), 8);
    target.colorTable() = palette;
    // An empty picture has nothing to walk, and an empty palette would leave the lookup nothing to
    // return.
    if (target.empty() || palette.empty()) return target;

    // Black/white, grey 256 and web-safe use arithmetic lookups whose indices match those tables'
    // order; the others search the palette through the bucket cache.
    switch (mode) {
      case ReductionMode::ReduceBlackWhite: {
        TMonochromeLookup lookup;
        WalkWithDither(rgb, target, dither, lookup);
        break;
      }
      case ReductionMode::ReduceGray256: {
        TGrayScaleLookup lookup;
        WalkWithDither(rgb, target, dither, lookup);
        break;
      }
      case ReductionMode::ReduceWebSafe216: {
        TNetscapeColorLookup lookup;
        WalkWithDither(rgb, target, dither, lookup);
        break;
      }
      default: {
        TFastColorLookup lookup(palette);
        WalkWithDither(rgb, target, dither, lookup);
        break;
      }
    }
    return target;
  } catch (const std::bad_alloc&) {
    throw ReductionError(kErrReductionMemory);
  } catch (const std::length_error&) {
    throw ReductionError(kErrReductionMemory);
  }
}

platform::Picture IndexedPicture(const platform::Picture& source, ReductionMode mode, DitherKind dither,
                                 unsigned paletteBits) {
  // Already indexed or empty pictures are returned unchanged, whatever mode is asked for.
  if (source.depth() == 8 || source.empty()) return source;
  return ReducePicture(source, mode, dither, paletteBits);
}

platform::Picture ReduceToBlackWhite(const platform::Picture& picture, bool dithered) {
  // paletteBits is left at its default; the black-and-white table has two entries either way.
  return ReducePicture(picture, ReductionMode::ReduceBlackWhite,
                       dithered ? DitherKind::DitherStucki : DitherKind::DitherNone);
}

}  // namespace palette
