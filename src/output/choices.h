// Every list of choices the program offers, one table each. A row ties the engine's value to
// the command line's name for it and the text the windows show; rows stand in the order of
// the window's list, so a row's place is its item index there (and the number Setup.ini keeps
// for the output format). The command line's parser and help, the windows' lists and the
// format pages all read these tables, and nothing else holds the lists.
//
// A new output format is one more row at the end of kFormatChoices (with its value appended to
// OutputFormat) and its writer; the rows of the first nine never move.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "effects/effect_filters.h"
#include "output/animation_options.h"
#include "output/output_types.h"
#include "output/still_options.h"

namespace output {

// One item of a list: the engine's value, the command line's name (matched without regard to
// case) and the window's text.
template <typename Value>
struct Choice {
  Value value{};
  std::string_view cliName;
  std::string_view windowText;
};

// The options a format offers: the output window's page under the format list and the
// command line's format options.
enum class FormatOptions { None, AnimatedGif, Jpeg, Bmp, Tga, Tif, Ico, WebP, Apng, Avif };

struct FormatChoice {
  OutputFormat value;
  std::string_view cliName;
  std::string_view windowText;
  std::string_view extension;  // of the files written, without the dot
  FormatOptions options;
};

// ComboBox1 of the output window; --format.
inline constexpr FormatChoice kFormatChoices[] = {
    {OutputFormat::AnimatedGif, "animated-gif", "Animated GIF (*.gif)", "gif", FormatOptions::AnimatedGif},
    {OutputFormat::StillGif, "still-gif", "Still GIF (*.gif)", "gif", FormatOptions::None},
    {OutputFormat::Jpeg, "jpg", "JPEG Bitmap (*.jpg)", "jpg", FormatOptions::Jpeg},
    {OutputFormat::Bmp, "bmp", "Windows Bitmap (*.bmp)", "bmp", FormatOptions::Bmp},
    {OutputFormat::Tga, "tga", "Targa Bitmap (*.tga)", "tga", FormatOptions::Tga},
    {OutputFormat::Tif, "tif", "TIFF Bitmap (*.tif)", "tif", FormatOptions::Tif},
    {OutputFormat::Pcx, "pcx", "PaintBrush (*.pcx)", "pcx", FormatOptions::None},
    {OutputFormat::Png, "png", "Portable Network Graphics (*.png)", "png", FormatOptions::None},
    {OutputFormat::Ico, "ico", "Windows Icon (*.ico)", "ico", FormatOptions::Ico},
    {OutputFormat::AnimatedWebP, "webp", "Animated WebP (*.webp)", "webp", FormatOptions::WebP},
    {OutputFormat::AnimatedPng, "apng", "Animated PNG (*.png)", "png", FormatOptions::Apng},
    {OutputFormat::AnimatedAvif, "avif", "Animated AVIF (*.avif)", "avif", FormatOptions::Avif},
};

// ComboBox2 of the output window; --gif-quality.
inline constexpr Choice<GifQuality> kGifQualityChoices[] = {
    {GifQuality::BestQuality, "best", "Best Quality (slowest)"},
    {GifQuality::Windows256, "win256", "Windows 256 Colors"},
    {GifQuality::Netscape216, "web216", "Netscape 216 Colors"},
    {GifQuality::GrayScale, "gray", "GrayScale "},
    {GifQuality::Windows20, "win20", "Windows 20 Colors"},
    {GifQuality::Windows4Gray, "gray4", "Windows 4 GrayScale "},
    {GifQuality::Monochrome, "mono", "Monochrome B/W"},
    {GifQuality::HighFidelity, "hifi", "High Fidelity"},
};

// The compression of an animated WebP (webp_mode); --lossless and --mixed.
inline constexpr Choice<WebPCompression> kWebPModeChoices[] = {
    {WebPCompression::Lossy, "lossy", "Lossy"},
    {WebPCompression::Lossless, "lossless", "Lossless"},
    {WebPCompression::Mixed, "mixed", "Mixed"},
};

// The colours of an animated PNG (apng_colors); --apng-colors. The palettes are the GIF's
// fixed ones, under the GIF's texts.
inline constexpr Choice<ApngColors> kApngColorChoices[] = {
    {ApngColors::TrueColor24, "24", "24-Bit True Color"},
    {ApngColors::Windows256, "win256", "Windows 256 Colors"},
    {ApngColors::Netscape216, "web216", "Netscape 216 Colors"},
    {ApngColors::GrayScale, "gray", "GrayScale "},
    {ApngColors::Windows20, "win20", "Windows 20 Colors"},
    {ApngColors::Windows4Gray, "gray4", "Windows 4 GrayScale "},
    {ApngColors::Monochrome, "mono", "Monochrome B/W"},
};

// ComboBox1 of the main window ("Interpolation Option for resize"); --filter.
inline constexpr Choice<ResizeFilter> kResizeFilterChoices[] = {
    {ResizeFilter::Smooth, "smooth", "Smooth"},
    {ResizeFilter::Sharpen, "sharpen", "Sharpen"},
    {ResizeFilter::Sawtooth, "sawtooth", "Sawtooth"},
};

// CycleTimes of the output window; --cycle.
inline constexpr Choice<CycleItem> kCycleChoices[] = {
    {CycleItem::AlwaysCycling, "always", "Always cycling"},
    {CycleItem::FiveTimes, "5", "5 Times"},
    {CycleItem::TwoTimes, "2", "2 Times"},
    {CycleItem::OneTime, "1", "1 Times"},
};

// The colours of a Windows Bitmap (bmp_bw .. bmp_24); --bmp.
inline constexpr Choice<BmpColors> kBmpColorChoices[] = {
    {BmpColors::BlackWhite, "bw", "B/W"},
    {BmpColors::BlackWhiteDithering, "bw-dither", "B/W_Dithering"},
    {BmpColors::Colors16, "16", "16 Color"},
    {BmpColors::Colors256, "256", "256 Color"},
    {BmpColors::TrueColor24, "24", "24-Bit True Color"},
};

// The colours of a Targa or TIFF file (tga_bw .. tga_24, TIF_BW .. TIF_24); --tga, --tif.
inline constexpr Choice<LayeredColors> kLayeredColorChoices[] = {
    {LayeredColors::Monochrome, "mono", "Monochrome"},
    {LayeredColors::Colors256, "256", "256 Color"},
    {LayeredColors::TrueColor24, "24", "24-Bit True Color"},
};

// TIF_COMBOBOX1; --tif-compression.
inline constexpr Choice<TifCompression> kTifCompressionChoices[] = {
    {TifCompression::Uncompressed, "none", "UNCOMPRESSED"},
    {TifCompression::Lzw, "lzw", "LZW"},
    {TifCompression::Jpeg, "jpeg", "JPEG"},
    {TifCompression::Zip, "zip", "ZIP"},
};

// The colours of an icon (ico_16, ico_256, ico_32); --ico-colors.
inline constexpr Choice<IcoColors> kIcoColorChoices[] = {
    {IcoColors::Colors16, "16", "16 Color"},
    {IcoColors::Colors256, "256", "256 Color"},
    {IcoColors::TrueColor, "16m", "16M Color"},
};

// The side of an icon in pixels (ico_size_16 .. ico_size_64); --ico-size.
inline constexpr Choice<int> kIcoSizeChoices[] = {
    {16, "16", "16*16"},
    {32, "32", "32*32"},
    {64, "64", "64*64"},
};

// The effects in the picker's order; an effect's name is its value, its command-line name
// and its text alike.
inline constexpr auto kEffectChoices = [] {
  std::array<Choice<std::string_view>, effects::kEffectNames.size()> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = {effects::kEffectNames[i], effects::kEffectNames[i], effects::kEffectNames[i]};
  return rows;
}();

// The row whose value is `value`; null when no row has it.
template <typename Rows, typename Value>
constexpr auto RowOf(const Rows& rows, const Value& value) -> decltype(&*std::begin(rows)) {
  for (const auto& row : rows)
    if (row.value == value) return &row;
  return nullptr;
}

// The row at place `index` of the window's list; null outside the list.
template <typename Rows>
constexpr auto RowAt(const Rows& rows, int index) -> decltype(&*std::begin(rows)) {
  if (index < 0 || index >= static_cast<int>(std::size(rows))) return nullptr;
  return &*(std::begin(rows) + index);
}

// The place of `value` in the window's list; -1 when no row has it.
template <typename Rows, typename Value>
constexpr int IndexOf(const Rows& rows, const Value& value) {
  const auto* row = RowOf(rows, value);
  return row == nullptr ? -1 : static_cast<int>(row - &*std::begin(rows));
}

// The row whose command-line name is `name`, case ignored; null when none is.
template <typename Rows>
constexpr auto RowNamed(const Rows& rows, std::string_view name) -> decltype(&*std::begin(rows)) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& row : rows)
    if (std::equal(row.cliName.begin(), row.cliName.end(), name.begin(), name.end(),
                   [&](char a, char b) { return lower(a) == lower(b); }))
      return &row;
  return nullptr;
}

// The row of a format the engine writes (the first row for a value no row has).
const FormatChoice& FormatRow(OutputFormat format);

}  // namespace output
