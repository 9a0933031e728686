#include "output/still_writer.h"

#include <Magick++.h>
#include <libexif/exif-data.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "output/magick_image.h"
#include "output/output_types.h"
#include "output/picture_ops.h"
#include "palette/color_reduction.h"
#include "platform/atomic_file.h"
#include "platform/write_failure.h"

namespace output {
namespace {

// Pads the palette of a palette image with black entries up to `colours` entries. (Magick++'s
// own colorMapSize blanks the first entry of an image made by quantising, so the palette is
// resized here.)
void PadPalette(Magick::Image& image, std::size_t colours) {
  image.modifyImage();
  MagickCore::Image* core = image.image();
  if (core->storage_class != MagickCore::PseudoClass || core->colormap == nullptr || core->colors >= colours) return;
  auto* map = static_cast<MagickCore::PixelPacket*>(
      MagickCore::ResizeQuantumMemory(core->colormap, colours + 1, sizeof(MagickCore::PixelPacket)));
  if (map == nullptr) throw std::runtime_error("Cannot enlarge the palette");
  for (std::size_t i = core->colors; i < colours; ++i) map[i] = MagickCore::PixelPacket{};  // black, opaque
  core->colormap = map;
  core->colors = colours;
}

// Reduces the image to at most `colours` palette entries held as a palette picture of exactly
// `colours` entries: ImageMagick's writers size the pixels by the palette, so a picture of few
// colours would otherwise come out at 1 bit where 4 or 8 were chosen. Quantising in RGB keeps
// a grey or black-and-white picture from becoming a grey image, which the TIFF and GIF
// writers store by its grey levels instead. Transparent pixels keep their transparency.
void ReduceToPalette(Magick::Image& image, std::size_t colours) {
  const bool transparent = image.matte();
  image.quantizeColorSpace(Magick::sRGBColorspace);
  image.quantizeColors(colours);
  image.quantizeDither(false);
  image.quantize();
  image.type(transparent ? Magick::PaletteMatteType : Magick::PaletteType);
  image.depth(8);
  PadPalette(image, colours);
}

void MakeBilevel(Magick::Image& image) {
  image.type(Magick::BilevelType);
  image.depth(1);
}

std::vector<std::uint8_t> ToBytes(Magick::Image& image, const char* magick) {
  image.magick(magick);
  Magick::Blob blob;
  image.write(&blob);
  const auto* data = static_cast<const std::uint8_t*>(blob.data());
  if (data == nullptr || blob.length() == 0) throw std::runtime_error(std::string("Cannot encode the ") + magick + " picture");
  return std::vector<std::uint8_t>(data, data + blob.length());
}

// ImageMagick leaves unwritten the byte that pads an odd-length TIFF strip to an even offset.
// In a memory blob that byte keeps whatever the heap held, so the same picture gave different
// files; in a real file the gap reads as zero. TIFFs are therefore encoded through a private
// temporary file (its name is ours: letters and digits only, nothing ImageMagick would expand).
std::vector<std::uint8_t> ToBytesThroughFile(Magick::Image& image, const char* magick) {
  std::string path = (std::filesystem::temp_directory_path() / "mottlecast-encode-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error(std::string("Cannot encode the ") + magick + " picture: no temporary file");
  ::close(fd);
  struct RemoveOnExit {
    const std::string& path;
    ~RemoveOnExit() { ::unlink(path.c_str()); }
  } remove{path};
  image.write(std::string(magick) + ":" + path);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) throw std::runtime_error(std::string("Cannot encode the ") + magick + " picture");
  return bytes;
}

// ImageMagick tags Deflate TIFFs with the Adobe code 8; the file is to carry the code 32946,
// which every TIFF reader decodes the same way. Patches tag 259 of the first IFD in place.
void SetTiffCompressionCode(std::vector<std::uint8_t>& tiff, std::uint16_t code) {
  if (tiff.size() < 8) return;
  const bool little = tiff[0] == 'I';
  auto read16 = [&](std::size_t at) -> std::uint32_t {
    return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
  };
  auto read32 = [&](std::size_t at) -> std::uint32_t {
    return little ? read16(at) | (read16(at + 2) << 16) : (read16(at) << 16) | read16(at + 2);
  };
  const std::size_t ifd = read32(4);
  if (ifd + 2 > tiff.size()) return;
  const std::uint32_t entries = read16(ifd);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > tiff.size()) return;
    if (read16(entry) != 259) continue;
    const std::size_t value = entry + 8;
    tiff[value + (little ? 0 : 1)] = static_cast<std::uint8_t>(code & 0xFF);
    tiff[value + (little ? 1 : 0)] = static_cast<std::uint8_t>(code >> 8);
    return;
  }
}

// CRC-32 of a PNG chunk (ISO 3309, as the PNG format defines it), over type and data.
std::uint32_t PngCrc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// ImageMagick's PNG writer trims the palette to the colours in use (its option to keep the
// palette fails in the version we build with). Pads the PLTE chunk with black entries up to
// `colours` entries; indices, and so the pixels, stay as they are.
std::vector<std::uint8_t> PadPngPalette(const std::vector<std::uint8_t>& png, std::size_t colours) {
  auto be32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(png[at]) << 24 | static_cast<std::uint32_t>(png[at + 1]) << 16 |
           static_cast<std::uint32_t>(png[at + 2]) << 8 | png[at + 3];
  };
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = be32(at);
    if (at + 12 + length > png.size()) break;
    if (std::memcmp(png.data() + at + 4, "PLTE", 4) != 0) {
      at += 12 + length;
      continue;
    }
    if (length % 3 != 0 || length / 3 >= colours) return png;
    std::vector<std::uint8_t> chunk = {0, 0, 0, 0, 'P', 'L', 'T', 'E'};
    const std::size_t padded = colours * 3;
    for (int shift = 24; shift >= 0; shift -= 8) chunk[3 - shift / 8] = static_cast<std::uint8_t>(padded >> shift);
    chunk.insert(chunk.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                 png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunk.resize(8 + padded, 0);
    const std::uint32_t crc = PngCrc(chunk.data() + 4, chunk.size() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    std::vector<std::uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length), png.end());
    return out;
  }
  throw std::runtime_error("Cannot encode the PNG picture: no palette was written");
}

std::vector<std::uint8_t> EncodeJpeg(const platform::Picture& picture, const StillImageOptions& options) {
  Magick::Image image = ToMagick(picture);
  image.type(Magick::TrueColorType);
  image.quality(static_cast<std::size_t>(std::clamp(options.JpegQuality, 1, 100)));
  image.strip();
  const std::vector<std::uint8_t> jpeg = ToBytes(image, "JPEG");
  return InsertExifSegment(jpeg, BuildExifBlock(kExifMake, kExifModel, kExifSoftware));
}

// Every BMP choice is a plain bitmap: ImageMagick would otherwise run-length compress an
// 8-bit palette picture (RLE8).
std::vector<std::uint8_t> ToPlainBmpBytes(Magick::Image& image) {
  image.compressType(Magick::NoCompression);
  return ToBytes(image, "BMP3");
}

std::vector<std::uint8_t> EncodeBmp(const platform::Picture& picture, const StillImageOptions& options) {
  switch (options.Bmp) {
    case BmpColors::BlackWhite:
    case BmpColors::BlackWhiteDithering: {
      const platform::Picture bw = palette::ReduceToBlackWhite(picture, options.Bmp == BmpColors::BlackWhiteDithering);
      Magick::Image image = ToMagick(ToDepth24(bw));
      MakeBilevel(image);
      return ToPlainBmpBytes(image);
    }
    case BmpColors::Colors16: {
      Magick::Image image = ToMagick(picture);
      ReduceToPalette(image, 16);
      return ToPlainBmpBytes(image);
    }
    case BmpColors::Colors256: {
      Magick::Image image = ToMagick(picture);
      ReduceToPalette(image, 256);
      return ToPlainBmpBytes(image);
    }
    case BmpColors::TrueColor24: {
      Magick::Image image = ToMagick(picture);
      image.type(Magick::TrueColorType);
      return ToPlainBmpBytes(image);
    }
  }
  throw std::runtime_error("Unknown BMP colour option");
}

void ApplyLayeredColours(Magick::Image& image, LayeredColors colours) {
  switch (colours) {
    case LayeredColors::Monochrome: MakeBilevel(image); break;
    case LayeredColors::Colors256: ReduceToPalette(image, 256); break;
    case LayeredColors::TrueColor24: image.type(Magick::TrueColorType); break;
  }
}

std::vector<std::uint8_t> EncodeTga(const platform::Picture& picture, const StillImageOptions& options) {
  Magick::Image image = ToMagick(picture);
  ApplyLayeredColours(image, options.Tga);
  image.compressType(options.TgaCompression ? Magick::RLECompression : Magick::NoCompression);
  return ToBytes(image, "TGA");
}

std::vector<std::uint8_t> EncodeTif(const platform::Picture& picture, const StillImageOptions& options) {
  Magick::Image image = ToMagick(picture);
  ApplyLayeredColours(image, options.Tif);
  bool zip = false;
  switch (options.TifCompressionKind) {
    case TifCompression::Uncompressed: image.compressType(Magick::NoCompression); break;
    case TifCompression::Lzw: image.compressType(Magick::LZWCompression); break;
    case TifCompression::Jpeg:
      // JPEG inside TIFF always uses quality 90, whatever the JPEG format's own setting says.
      image.compressType(Magick::JPEGCompression);
      image.quality(90);
      break;
    case TifCompression::Zip:
      image.compressType(Magick::ZipCompression);
      zip = true;
      break;
  }
  std::vector<std::uint8_t> bytes = ToBytesThroughFile(image, "TIFF");
  if (zip) SetTiffCompressionCode(bytes, 32946);
  return bytes;
}

// An icon pixel is see-through or not (the mask of a palette icon has no shades): a pixel
// more than half covered by the transparent colour becomes fully transparent, the others
// fully opaque.
void MakeOpacityBilevel(Magick::Image& image) {
  image.modifyImage();
  const MagickCore::Quantum transparent = Magick::Color::scaleDoubleToQuantum(1.0);  // IM6 counts opacity
  const std::size_t columns = image.columns();
  const std::size_t rows = image.rows();
  Magick::PixelPacket* pixels = image.getPixels(0, 0, columns, rows);
  if (pixels == nullptr) throw std::runtime_error("Cannot read the icon's pixels");
  for (std::size_t i = 0; i < columns * rows; ++i)
    pixels[i].opacity = pixels[i].opacity > transparent / 2 ? transparent : MagickCore::Quantum{0};
  image.syncPixels();
}

std::vector<std::uint8_t> EncodeIco(const platform::Picture& picture, const StillImageOptions& options) {
  const int size = options.IcoSize == 16 || options.IcoSize == 64 ? options.IcoSize : 32;
  Magick::Image image = ToMagick(picture);
  // The transparent colour is matched on the full-size picture, where its pixels still hold
  // exactly the chosen colour; the resize then carries the transparency along (a shrunk
  // pixel blends colour and coverage of the pixels it stands for). Matching after the resize
  // would leave the blended pixels along the border opaque and pale.
  if (options.IcoTransparent) {
    const auto& c = options.IcoTransparentColor;
    Magick::ColorRGB colour(c.r / 255.0, c.g / 255.0, c.b / 255.0);
    image.colorFuzz(0);
    image.transparent(colour);
  }
  image.filterType(Magick::LanczosFilter);
  Magick::Geometry exact(size, size);
  exact.aspect(true);
  image.resize(exact);
  if (options.IcoTransparent) MakeOpacityBilevel(image);
  switch (options.Ico) {
    case IcoColors::Colors16: ReduceToPalette(image, 16); break;
    case IcoColors::Colors256: ReduceToPalette(image, 256); break;
    case IcoColors::TrueColor:
      image.type(options.IcoTransparent ? Magick::TrueColorMatteType : Magick::TrueColorType);
      break;
  }
  return ToBytes(image, "ICO");
}

}  // namespace

bool StillFormatForExtension(const std::string& extension, OutputFormat& format) {
  static const std::pair<const char*, OutputFormat> kTable[] = {
      {".jpg", OutputFormat::Jpeg}, {".bmp", OutputFormat::Bmp}, {".tga", OutputFormat::Tga},
      {".tif", OutputFormat::Tif},  {".pcx", OutputFormat::Pcx}, {".png", OutputFormat::Png},
      {".ico", OutputFormat::Ico},  {".gif", OutputFormat::StillGif}};
  for (const auto& [ext, f] : kTable) {
    if (extension == ext) {
      format = f;
      return true;
    }
  }
  return false;
}

std::vector<std::uint8_t> EncodeStillPicture(const platform::Picture& picture, OutputFormat format,
                                             const StillImageOptions& options) {
  if (format != OutputFormat::AnimatedGif) {
    const std::string problem = StillSizeProblem(picture.width(), picture.height(), format);
    if (!problem.empty()) throw std::runtime_error(problem);
  }
  if (picture.empty()) throw std::runtime_error("There is no picture to write");
  if (picture.depth() != 24 && picture.depth() != 32) throw std::runtime_error("Still pictures are written from 24 or 32 bits");
  InitializeMagickOnce();
  try {
    switch (format) {
      case OutputFormat::Jpeg: return EncodeJpeg(picture, options);
      case OutputFormat::Bmp: return EncodeBmp(picture, options);
      case OutputFormat::Tga: return EncodeTga(picture, options);
      case OutputFormat::Tif: return EncodeTif(picture, options);
      case OutputFormat::Pcx: {
        Magick::Image image = ToMagick(picture);
        ReduceToPalette(image, 256);
        return ToBytes(image, "PCX");
      }
      case OutputFormat::Png: {
        Magick::Image image = ToMagick(picture);
        ReduceToPalette(image, 256);
        // 8-bit indices and a palette of 256 entries like the still GIF's, however few
        // colours the picture holds.
        image.defineValue("png", "color-type", "3");
        image.defineValue("png", "bit-depth", "8");
        return PadPngPalette(ToBytes(image, "PNG8"), 256);
      }
      case OutputFormat::Ico: return EncodeIco(picture, options);
      case OutputFormat::StillGif: {
        Magick::Image image = ToMagick(picture);
        ReduceToPalette(image, 256);
        return ToBytes(image, "GIF");
      }
      case OutputFormat::AnimatedGif:
      case OutputFormat::AnimatedWebP:
      case OutputFormat::AnimatedPng:
      case OutputFormat::AnimatedAvif: break;
    }
  } catch (const Magick::ErrorResourceLimit&) {
    throw std::runtime_error("Not enough memory to encode a picture of " + SizeText(picture.width(), picture.height()) +
                             " pixels within ImageMagick's resource policy.");
  } catch (const Magick::ErrorCache&) {  // "cache resources exhausted": no room for the pixels
    throw std::runtime_error("Not enough memory to encode a picture of " + SizeText(picture.width(), picture.height()) +
                             " pixels within ImageMagick's resource policy.");
  } catch (const Magick::Exception& error) {
    throw std::runtime_error(std::string("Cannot encode the picture: ") + error.what());
  }
  throw std::runtime_error("An animation is not a still format");
}

std::string StillSizeProblem(std::int64_t width, std::int64_t height, OutputFormat format) {
  InitializeMagickOnce();
  // Sides the file formats can store at all (ICO pictures are made small first).
  std::int64_t formatSide = 0;
  const char* formatName = "";
  switch (format) {
    case OutputFormat::Jpeg: formatSide = 65500; formatName = "JPEG"; break;
    case OutputFormat::StillGif: formatSide = 65535; formatName = "GIF"; break;
    case OutputFormat::Tga: formatSide = 65535; formatName = "TGA"; break;
    case OutputFormat::Pcx: formatSide = 65535; formatName = "PCX"; break;
    default: break;
  }
  if (formatSide > 0 && (width > formatSide || height > formatSide)) {
    return "A picture of " + SizeText(width, height) + " pixels is too large for a " + formatName +
           " file, which stores at most " + std::to_string(formatSide) + " pixels on a side.";
  }
  // Beyond these the library refuses the picture (and some of its calls then abort).
  const auto limit = [](MagickCore::ResourceType type) {
    return static_cast<std::int64_t>(std::min<MagickCore::MagickSizeType>(
        MagickCore::GetMagickResourceLimit(type), static_cast<MagickCore::MagickSizeType>(INT64_MAX)));
  };
  const std::int64_t maxWidth = limit(MagickCore::WidthResource);
  const std::int64_t maxHeight = limit(MagickCore::HeightResource);
  const std::int64_t maxArea = limit(MagickCore::AreaResource);
  if (width > maxWidth || height > maxHeight || (height > 0 && width > maxArea / height)) {
    return "A picture of " + SizeText(width, height) + " pixels is too large to write here: at most " +
           SizeText(maxWidth, maxHeight) + " pixels and " + std::to_string(maxArea) +
           " pixels in all (ImageMagick's resource policy).";
  }
  return "";
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, bool mayReplace) {
  platform::AtomicFile file(path);
  if (!file.isOpen()) throw platform::WriteFailure(file.error(), file.errorNumber());
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.file()) != bytes.size()) {
    const int error = errno;
    file.discard();
    throw platform::WriteFailure(platform::SystemErrorText("Cannot write", path, error), error);
  }
  if (!file.commit(mayReplace ? platform::AtomicFile::Existing::Replace : platform::AtomicFile::Existing::Keep)) {
    if (file.targetExisted()) throw platform::TargetExistsError(file.error());
    throw platform::WriteFailure(file.error(), file.errorNumber());
  }
}

void WriteStillPicture(const platform::Picture& picture, const std::string& path, OutputFormat format,
                       const StillImageOptions& options, bool mayReplace) {
  WriteFileAtomically(path, EncodeStillPicture(picture, format, options), mayReplace);
}

std::vector<std::uint8_t> BuildExifBlock(const std::string& make, const std::string& model, const std::string& software) {
  ExifData* exif = exif_data_new();
  if (exif == nullptr) throw std::runtime_error("Cannot build the EXIF block");
  exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
  ExifMem* mem = exif_mem_new_default();
  auto addText = [&](ExifTag tag, const std::string& text) {
    ExifEntry* entry = exif_entry_new_mem(mem);
    const std::size_t size = text.size() + 1;  // ASCII tags count their terminating zero
    auto* buffer = static_cast<unsigned char*>(exif_mem_alloc(mem, static_cast<ExifLong>(size)));
    std::memcpy(buffer, text.c_str(), size);
    entry->data = buffer;
    entry->size = static_cast<unsigned int>(size);
    entry->tag = tag;
    entry->components = size;
    entry->format = EXIF_FORMAT_ASCII;
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_unref(entry);
  };
  addText(EXIF_TAG_MAKE, make);
  addText(EXIF_TAG_MODEL, model);
  addText(EXIF_TAG_SOFTWARE, software);
  unsigned char* data = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &data, &size);
  exif_mem_unref(mem);
  exif_data_unref(exif);
  if (data == nullptr || size == 0) throw std::runtime_error("Cannot build the EXIF block");
  std::vector<std::uint8_t> block(data, data + size);
  std::free(data);
  return block;
}

std::vector<std::uint8_t> InsertExifSegment(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif) {
  if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) throw std::runtime_error("Not a JPEG stream");
  // A segment's length field counts itself and is 16 bits wide.
  const std::size_t length = exif.size() + 2;
  if (length > 0xFFFF) throw std::runtime_error("The EXIF block is too large for a JPEG segment");
  // A JFIF APP0 segment stays first, as JFIF readers expect; the EXIF segment follows it.
  std::size_t at = 2;
  if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
    const std::size_t app0 = 2 + (static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5]);
    if (2 + app0 <= jpeg.size()) at = 2 + app0;
  }
  std::vector<std::uint8_t> out;
  out.reserve(jpeg.size() + length + 2);
  out.insert(out.end(), jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  out.push_back(0xFF);
  out.push_back(0xE1);
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.insert(out.end(), exif.begin(), exif.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

}  // namespace output
