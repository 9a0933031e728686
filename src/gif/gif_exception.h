// The one error type of the GIF encoder and the texts it carries.
#pragma once

#include <stdexcept>
#include <string>

namespace gif {

// Every failure of the GIF encoder is reported as a GIFException whose what() is an
// English message a user can act on (but for a file kept where one was to be written,
// platform::TargetExistsError).
class GIFException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Messages of the encoder, kept in one place so callers and tests compare the same text.
inline constexpr const char* kErrObjectTypeNotSupported = "Object type not supported for operation";
inline constexpr const char* kErrColorTableOverflow = "Color table overflow";
inline constexpr const char* kErrColorNotInColorTable = "Color not in color table";
inline constexpr const char* kErrUnsupportedGIFVersion = "Unsupported GIF version";
inline constexpr const char* kErrDIBAllocation = "Failed to allocate memory for GIF DIB";
inline constexpr const char* kErrPictureNotIndexed = "A GIF frame is made from an indexed picture";
inline constexpr const char* kErrOutOfSystemResources = "Out of system resources";

// Warnings: reported to the document's warning handler, dropped when none is set.
inline constexpr const char* kWarnInvalidColorIndex = "Invalid color index";
inline constexpr const char* kWarnImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* kWarnImageHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* kWarnImageExceedsScreen = "Image exceeds Logical Screen size";

// Progress messages.
inline constexpr const char* kProgressConverting = "Converting...";
inline constexpr const char* kProgressOptimizing = "Optimizing...";
inline constexpr const char* kProgressSaving = "Saving...";

}  // namespace gif
