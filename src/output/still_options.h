// The per-format options of the still-image formats, as the output window offers them.
#pragma once

#include "platform/picture.h"

namespace output {

// Colours of a Windows Bitmap file ("B/W", "B/W_Dithering", "16 Color", "256 Color", "24-Bit True Color").
enum class BmpColors { BlackWhite, BlackWhiteDithering, Colors16, Colors256, TrueColor24 };
// Colours of a Targa or TIFF file ("Monochrome", "256 Color", "24-Bit True Color").
enum class LayeredColors { Monochrome, Colors256, TrueColor24 };
// TIFF compression ("UNCOMPRESSED", "LZW", "JPEG", "ZIP"), in the order of TIF_COMBOBOX1.
enum class TifCompression { Uncompressed, Lzw, Jpeg, Zip };
// Icon colours ("16 Color", "256 Color", "16M Color").
enum class IcoColors { Colors16, Colors256, TrueColor };

// Every option of the still-image formats; the defaults are the window's design values.
struct StillImageOptions {
  int JpegQuality = 80;  // jpeg_quality, 1..100
  BmpColors Bmp = BmpColors::TrueColor24;
  LayeredColors Tga = LayeredColors::TrueColor24;
  bool TgaCompression = false;  // tga_comession: run-length compression
  LayeredColors Tif = LayeredColors::TrueColor24;
  TifCompression TifCompressionKind = TifCompression::Uncompressed;
  IcoColors Ico = IcoColors::Colors256;
  int IcoSize = 32;                 // 16, 32 or 64
  bool IcoTransparent = false;      // ico_tc "TranspColor "
  platform::Rgb IcoTransparentColor{255, 255, 255};  // ico_c's fill, white until picked
};

}  // namespace output
