// Output file names, the overwrite question and the delay text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "output/output_types.h"

namespace output {

// The extension of the files of a format, without the dot (its row of kFormatChoices).
std::string ExtensionFor(OutputFormat format);

// File name of the video without its last dot and what follows; a name without a dot stays whole.
std::string OutputBaseName(const std::string& videoPath);

// Folder part of a path (without the trailing separator); empty for a bare name.
std::string FolderOf(const std::string& path);

// The destination folder with a trailing '/' added when missing; an empty folder gives an empty prefix.
std::string FolderPrefix(const std::string& folder);

// `number` in decimal, zero-padded to as many digits as `total` has (25 pictures: "00".."24").
std::string PaddedNumber(std::int64_t number, std::int64_t total);

// dir + base + "." + ext for a single file, dir + base + digits + "." + ext for numbered pictures.
std::string OutputFileName(const std::string& folderPrefix, const std::string& base, const std::string& ext,
                           bool numbered, std::int64_t number, std::int64_t total);

// Why the files of a run cannot have their names in the folder of folderPrefix: empty when they
// can, else "<first name>: File name too long (N bytes; the folder takes names of at most M)".
// Arguments as for OutputFileName; numbered names have as many digits as total.
std::string NameLengthProblem(const std::string& folderPrefix, const std::string& base, const std::string& ext,
                              bool numbered, std::int64_t total);

// The overwrite question for `path`: its file name part (past 40 characters cut to its first
// 40 + "..."), a carriage return, then "already exist,overwrite currently file?". `cut` says whether it was cut.
std::string OverwriteQuestion(const std::string& path, bool* cut = nullptr);

// Reads a delay text: digits with at most one full stop ("0.25", "2", ".5"); nullopt for
// anything else ("1.2.3", "", "-1", "1e2").
std::optional<double> ParseDecimal(const std::string& text);

// A number in its normal short decimal form, never with an exponent ("0.1", "0.25", "2", "0.00001").
std::string FormatDecimal(double value);

// The delay field read as generation reads it: the text as a number of seconds (0.1 when it is
// not a number), round(seconds x 100) hundredths (the GIF keeps their low 16 bits), and the
// number written back in its normal form for the field.
struct GifDelay {
  double Seconds = 0.1;
  std::uint32_t Hundredths = 10;
  std::string Text = "0.1";
};
GifDelay ReadDelay(const std::string& text);

}  // namespace output
