// Writing a captured frame: the fifteen picture types of the capture's save dialog.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/still_options.h"
#include "platform/picture.h"

namespace output {

// The picture types the capture offers, in the order of its save dialog.
enum class CaptureFormat { Jpeg, Gif, Tif, Pcx, Png, Bmp, Os2Bmp, Tga, Pxm, Ppm, Pgm, Pbm, Jp2, J2k, Dcx };

// One entry of the save dialog: its name, its extension (lower case, no dot) and what it writes.
struct CaptureFilter {
  const char* Name;
  const char* Extension;
  CaptureFormat Format;
};

inline constexpr std::array<CaptureFilter, 15> kCaptureFilters{{
    {"JPEG Bitmap (JPG)", "jpg", CaptureFormat::Jpeg},
    {"CompuServe Bitmap (GIF)", "gif", CaptureFormat::Gif},
    {"TIFF Bitmap (TIF)", "tif", CaptureFormat::Tif},
    {"PaintBrush (PCX)", "pcx", CaptureFormat::Pcx},
    {"Portable Network Graphics (PNG)", "png", CaptureFormat::Png},
    {"Windows Bitmap (BMP)", "bmp", CaptureFormat::Bmp},
    {"OS/2 Bitmap (BMP)", "bmp", CaptureFormat::Os2Bmp},
    {"Targa Bitmap (TGA)", "tga", CaptureFormat::Tga},
    {"Portable PixMap (PXM)", "pxm", CaptureFormat::Pxm},
    {"Portable PixMap (PPM)", "ppm", CaptureFormat::Ppm},
    {"Portable GreyMap (PGM)", "pgm", CaptureFormat::Pgm},
    {"Portable Bitmap (PBM)", "pbm", CaptureFormat::Pbm},
    {"JPEG2000 (JP2)", "jp2", CaptureFormat::Jp2},
    {"JPEG2000 Code Stream (J2K)", "j2k", CaptureFormat::J2k},
    {"Multipage PCX (DCX)", "dcx", CaptureFormat::Dcx},
}};

// The entry the save dialog opens with: "TIFF Bitmap (TIF)".
inline constexpr std::size_t kDefaultCaptureFilter = 2;

// The type a file name selects by its extension (case does not matter). ".bmp" is a Windows
// bitmap unless the OS/2 entry was the one chosen in the dialog (`chosenFilter`, an index
// into kCaptureFilters, or -1). Nothing for an extension no entry has.
std::optional<CaptureFormat> CaptureFormatFor(const std::string& path, int chosenFilter = -1);

// `path` with the chosen entry's extension added when it has none.
std::string WithCaptureExtension(const std::string& path, int chosenFilter);

// The encoded file of a 24- or 32-bit picture. The formats the output window also writes use
// its current options (JPEG quality, TIFF and Targa settings...); "PXM" is a binary portable
// pixmap. Throws std::runtime_error with a readable message on failure.
std::vector<std::uint8_t> EncodeCapture(const platform::Picture& picture, CaptureFormat format,
                                        const StillImageOptions& options);

// Encodes and writes `path` through a temporary file renamed into place when complete.
// Throws std::runtime_error when the picture cannot be encoded or the file cannot be written.
void WriteCapture(const platform::Picture& picture, const std::string& path, CaptureFormat format,
                  const StillImageOptions& options);

}  // namespace output
