#include "palette/fixed_palettes.h"

#include <algorithm>
#include <array>

namespace palette {

namespace {

constexpr std::array<platform::Rgb, 20> kSystem20 = {{
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

// The halftone palette GDI hands out for a true-colour screen: the 256-entry cube of eight
// red levels, eight green levels and four blue levels (0, 32, ..., 224 and 0, 64, 128, 192),
// entry i being red 32 (i & 7), green 32 ((i >> 3) & 7), blue 64 (i >> 6), whose first and
// last ten entries are replaced by the 20 static colours. Six static colours (dark green,
// yellow, blue, magenta and cyan, and 128 grey) therefore appear a second time in the cube.
std::vector<platform::Rgb> MakeHalftone() {
  std::vector<platform::Rgb> p;
  for (int i = 0; i < 256; ++i)
    p.push_back({static_cast<std::uint8_t>(32 * (i & 7)), static_cast<std::uint8_t>(32 * ((i >> 3) & 7)),
                 static_cast<std::uint8_t>(64 * (i >> 6))});
  std::copy(kSystem20.begin(), kSystem20.begin() + 10, p.begin());
  std::copy(kSystem20.begin() + 10, kSystem20.end(), p.end() - 10);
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

}  // namespace palette
