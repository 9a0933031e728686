/*
 * Builds the fixed palettes as function-local statics, each made on first call and then returned
 * by const reference. Only the halftone palette needs assembly: the 20 static colours are split
 * into the first and last ten, with the filtered cube and the greys placed between them.
 */
#include "gif/fixed_palettes.h"

#include <array>

namespace gif {

namespace {

constexpr std::array<platform::Rgb, 20> kSystem20 = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

// Grey shades that fill the gaps between the cube's greys: i * 255 / 29 rounded for
// i = 1..28 (none equals a cube level or a static grey).
constexpr std::array<std::uint8_t, 28> kHalftoneGreys = {9,   18,  26,  35,  44,  53,  62,  70,  79,  88,
                                                         97,  106, 114, 123, 132, 141, 149, 158, 167, 176,
                                                         185, 193, 202, 211, 220, 229, 237, 246};

// Linear scan over the 20 static colours; halftone construction calls it once for each of the 216
// cube colours.
bool IsStatic(const platform::Rgb& c) {
  for (const platform::Rgb& s : kSystem20)
    if (s == c) return true;
  return false;
}

std::vector<platform::Rgb> MakeHalftone() {
  // The first ten static colours take entries 0..9, so the cube colours start at entry 10.
  std::vector<platform::Rgb> p(kSystem20.begin(), kSystem20.begin() + 10);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // Level 51 x 5 is exactly 255, so the cube spans the full 0..255 range in six even steps.
        const platform::Rgb c{static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                              static_cast<std::uint8_t>(51 * b)};
        // Eight cube colours are skipped: black, white and the six fully saturated primaries and
        // secondaries, which only use 0 and 255. For example, (255, 0, 0) is dropped here and
        // appears once, among the last ten static colours; this leaves 216 - 8 = 208.
        if (!IsStatic(c)) p.push_back(c);
      }
  // The greys take entries 218..245, after 10 static colours and 208 cube colours.
  for (const std::uint8_t v : kHalftoneGreys) p.push_back({v, v, v});
  // The last ten static colours fill entries 246..255, bringing the total to exactly 256.
  p.insert(p.end(), kSystem20.begin() + 10, kSystem20.end());
  return p;
}

std::vector<platform::Rgb> MakeWebSafe() {
  std::vector<platform::Rgb> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                     static_cast<std::uint8_t>(51 * b)});
  return p;
}

std::vector<platform::Rgb> MakeGray256() {
  std::vector<platform::Rgb> p;
  for (int i = 0; i < 256; ++i) p.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                             static_cast<std::uint8_t>(i)});
  return p;
}

}  // namespace

const std::vector<platform::Rgb>& System20Palette() {
  static const std::vector<platform::Rgb> palette(kSystem20.begin(), kSystem20.end());
  return palette;
}

const std::vector<platform::Rgb>& Halftone256Palette() {
  // C++ initialises a function-local static only once, even when several threads make the first
  // call at the same time.
  static const std::vector<platform::Rgb> palette = MakeHalftone();
  return palette;
}

const std::vector<platform::Rgb>& Gray4Palette() {
  static const std::vector<platform::Rgb> palette = {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}};
  return palette;
}

const std::vector<platform::Rgb>& BlackWhitePalette() {
  static const std::vector<platform::Rgb> palette = {{0, 0, 0}, {255, 255, 255}};
  return palette;
}

const std::vector<platform::Rgb>& Gray256Palette() {
  static const std::vector<platform::Rgb> palette = MakeGray256();
  return palette;
}

const std::vector<platform::Rgb>& WebSafe216Palette() {
  static const std::vector<platform::Rgb> palette = MakeWebSafe();
  return palette;
}

}  // namespace gif
