/*
 * Encodes a captured picture in any of the capture dialog's types and writes it to a file.
 * CaptureFormatFor and WithCaptureExtension turn a file name and the dialog's chosen entry into a
 * type and a full name. EncodeCapture sends the seven types the output window also writes through
 * EncodeStillPicture with that window's options. The rest go through ImageMagick, and its
 * exceptions come back as std::runtime_error. WriteCapture passes the encoded bytes to
 * WriteFileAtomically.
 */
#include "output/capture_writer.h"

#include <Magick++.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "output/generation.h"
#include "output/magick_image.h"
#include "output/picture_ops.h"
#include "output/still_writer.h"

namespace output {
namespace {

// Each byte goes through unsigned char so bytes above 127 never reach tolower as negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The extension of the file name part, lower case without the dot; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  // Only the file name is searched, so a dot in a folder name, as in "shots.v2/frame", gives no
  // extension.
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  // A name without a dot, a leading-dot name such as ".bmp", and a trailing dot such as "frame."
  // all give no extension; "frame.PNG" gives "png".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  return Lower(name.substr(dot + 1));
}

std::vector<std::uint8_t> Encode(Magick::Image& image, const char* magick) {
  Magick::Blob blob;
  // Sets the type that write() encodes into the blob; an empty result throws with the type's name.
  image.magick(magick);
  image.write(&blob);
  const auto* data = static_cast<const std::uint8_t*>(blob.data());
  if (data == nullptr || blob.length() == 0) throw std::runtime_error(std::string("Cannot encode the picture as ") + magick);
  return {data, data + blob.length()};
}

std::vector<std::uint8_t> EncodeWithMagick(const platform::Picture& picture, CaptureFormat format) {
  Magick::Image image = ToMagick(picture);
  switch (format) {
    // Falls through, so PXM files hold the same bytes as PPM.
    case CaptureFormat::Pxm:  // a binary portable pixmap under its own name
    case CaptureFormat::Ppm:
      return Encode(image, "PPM");  // ImageMagick writes the binary form (P6) unless told otherwise
    case CaptureFormat::Pgm:
      image.type(Magick::GrayscaleType);
      return Encode(image, "PGM");
    case CaptureFormat::Pbm:
      image.type(Magick::BilevelType);
      return Encode(image, "PBM");
    case CaptureFormat::Jp2: return Encode(image, "JP2");
    case CaptureFormat::J2k: return Encode(image, "J2K");
    case CaptureFormat::Dcx: return Encode(image, "DCX");
    case CaptureFormat::Os2Bmp:
      // The OS/2 1.x bitmap: a 12-byte core header, 24 bits per pixel.
      image.type(Magick::TrueColorType);
      return Encode(image, "BMP2");
    // The types EncodeCapture sends to EncodeStillPicture land here and throw.
    default: break;
  }
  throw std::runtime_error("Unknown capture format");
}

}  // namespace

std::optional<CaptureFormat> CaptureFormatFor(const std::string& path, int chosenFilter) {
  const std::string extension = ExtensionOf(path);
  if (extension.empty()) return std::nullopt;
  // The chosen entry wins only when its extension matches. So "x.bmp" with entry 6 gives Os2Bmp,
  // while the loop below returns the first match, Windows Bmp at entry 5.
  if (chosenFilter >= 0 && chosenFilter < static_cast<int>(kCaptureFilters.size()) &&
      kCaptureFilters[static_cast<std::size_t>(chosenFilter)].Extension == extension)
    return kCaptureFilters[static_cast<std::size_t>(chosenFilter)].Format;
  for (const CaptureFilter& filter : kCaptureFilters)
    if (filter.Extension == extension) return filter.Format;
  return std::nullopt;
}

std::string WithCaptureExtension(const std::string& path, int chosenFilter) {
  // "frame" with entry 2 becomes "frame.tif"; an empty path, a path that already has an extension,
  // and an index outside the table are returned unchanged.
  if (path.empty() || !ExtensionOf(path).empty()) return path;
  if (chosenFilter < 0 || chosenFilter >= static_cast<int>(kCaptureFilters.size())) return path;
  return path + "." + kCaptureFilters[static_cast<std::size_t>(chosenFilter)].Extension;
}

std::vector<std::uint8_t> EncodeCapture(const platform::Picture& picture, CaptureFormat format,
                                        const StillImageOptions& options) {
  if (picture.empty()) throw std::runtime_error("There is no picture to save.");
  switch (format) {
    case CaptureFormat::Jpeg: return EncodeStillPicture(picture, OutputFormat::Jpeg, options);
    case CaptureFormat::Gif: return EncodeStillPicture(picture, OutputFormat::StillGif, options);
    case CaptureFormat::Tif: return EncodeStillPicture(picture, OutputFormat::Tif, options);
    case CaptureFormat::Pcx: return EncodeStillPicture(picture, OutputFormat::Pcx, options);
    case CaptureFormat::Png: return EncodeStillPicture(picture, OutputFormat::Png, options);
    case CaptureFormat::Bmp: return EncodeStillPicture(picture, OutputFormat::Bmp, options);
    case CaptureFormat::Tga: return EncodeStillPicture(picture, OutputFormat::Tga, options);
    default: break;
  }
  // Only Magick::Exception is rewrapped; the std::runtime_error that Encode throws for an empty
  // blob passes through as it is.
  try {
    return EncodeWithMagick(picture, format);
  } catch (const Magick::Exception& error) {
    throw std::runtime_error(error.what());
  }
}

void WriteCapture(const platform::Picture& picture, const std::string& path, CaptureFormat format,
                  const StillImageOptions& options) {
  WriteFileAtomically(path, EncodeCapture(picture, format, options));
}

}  // namespace output
