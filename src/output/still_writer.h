// Writing one still picture in any of the eight still formats, with the output window's options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/still_options.h"
#include "platform/picture.h"

namespace output {

enum class OutputFormat;

// EXIF texts every JPEG carries.
inline constexpr const char* kExifMake = "Pip";
inline constexpr const char* kExifModel = "Ferrowen Digital Studio";
inline constexpr const char* kExifSoftware = "Mottlecast";

// The still formats a file extension selects: the lower-case extension with its dot (".jpg").
// Returns false for an extension no still writer handles.
bool StillFormatForExtension(const std::string& extension, OutputFormat& format);

// The encoded file for `picture` (24 or 32 bits) in `format` (any format but AnimatedGif)
// with `options`. Throws std::runtime_error with a readable message on failure.
std::vector<std::uint8_t> EncodeStillPicture(const platform::Picture& picture, OutputFormat format,
                                             const StillImageOptions& options);

// Why a still picture of width x height cannot be written in `format` (any but AnimatedGif),
// or "" when it can: the file format's own largest side, and the largest width, height and
// area the picture library is allowed here (its resource policy). Every encode checks it first.
std::string StillSizeProblem(std::int64_t width, std::int64_t height, OutputFormat format);

// Encodes and writes `path` through a temporary file in the same folder that is renamed into
// place only when complete, so a failure leaves any existing file untouched. Throws std::runtime_error,
// platform::WriteFailure (with the system's reason) when the file system refused the file.
// With mayReplace false a file that exists at `path` by the time the picture is put in place
// (made meanwhile by another program) is kept and platform::TargetExistsError says so.
void WriteStillPicture(const platform::Picture& picture, const std::string& path, OutputFormat format,
                       const StillImageOptions& options, bool mayReplace = true);

// Writes `bytes` to `path` through platform::AtomicFile; throws platform::WriteFailure on failure
// (platform::TargetExistsError for a file kept at `path`, as for WriteStillPicture).
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, bool mayReplace = true);

// The EXIF block (starting "Exif\0\0") with Make, Model and Software in IFD0, built with libexif.
std::vector<std::uint8_t> BuildExifBlock(const std::string& make, const std::string& model, const std::string& software);

// Inserts `exif` as an APP1 segment after the start-of-image marker of a JPEG stream (after
// its JFIF APP0 segment when it has one).
std::vector<std::uint8_t> InsertExifSegment(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>& exif);

}  // namespace output
