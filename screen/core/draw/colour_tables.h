// Fixed colour tables of the screen-module core, as 0x00RRGGBB: the 26 colours of
// player and team colour entries ("a" to "z" in text colour codes) and the 64
// constant colours of translucent effects (greys, tans, fire colours).
#pragma once

#include <array>
#include <cstdint>

// Holds two colour tables fixed at compile time, so they need no setup call before use. The
// palette is written out, while the translucent table is built by a constexpr function that fills
// consecutive index ranges. Colours are found by position, so reordering entries changes what a
// stored index shows.
inline constexpr std::array<std::uint32_t, 26> ColorPalette = {
    0xFF8F00, 0x008BA3, 0xE3C763, 0xA300A3, 0xFF0000, 0xFFFF00, 0x008F00, 0x0000FF, 0xABABAB,
    0x57FF57, 0x00FFFF, 0xA35353, 0xFFFFFF, 0xFF57FF, 0x9F9FFF, 0xFFBF9F, 0xA38377, 0xFFCBDB,
    0xA3A300, 0xBFFFBB, 0x63009F, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000,
};

namespace colour_tables_detail {
// Components are not masked, so each must lie in 0..255; a larger one would spill into its
// neighbour. Rgb(195, 175, 111) gives 0xC3AF6F.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
constexpr std::uint32_t Grey(int v) { return Rgb(v, v, v); }
constexpr std::array<std::uint32_t, 64> MakeTranslucentColours() {
  std::array<std::uint32_t, 64> t{};
  t[0] = Grey(255);
  // Starts at 1 because i = 0 would give 256, which does not fit a component.
  for (int i = 1; i <= 16; ++i) t[i] = Grey(256 - 16 * i);  // 240, 224, ..., 16, 0
  const std::uint32_t tans[8] = {Rgb(195, 175, 111), Rgb(180, 161, 103), Rgb(165, 147, 95), Rgb(150, 133, 88),
                                 Rgb(136, 119, 80),  Rgb(121, 105, 73),  Rgb(106, 91, 65),  Rgb(96, 88, 64)};
  for (int i = 0; i < 8; ++i) t[17 + i] = tans[i];
  const std::uint32_t fire[23] = {
      Rgb(255, 235, 23), Rgb(255, 207, 19), Rgb(255, 179, 15), Rgb(255, 150, 11), Rgb(255, 118, 7),
      Rgb(255, 89, 0),   Rgb(255, 57, 0),   Rgb(231, 51, 0),   Rgb(211, 45, 0),   Rgb(191, 43, 0),
      Rgb(171, 36, 0),   Rgb(151, 34, 0),   Rgb(111, 25, 0),   Rgb(120, 21, 0),   Rgb(85, 16, 0),
      Rgb(75, 14, 0),    Rgb(55, 10, 0),    Rgb(45, 8, 0),     Rgb(40, 6, 0),     Rgb(35, 4, 0),
      Rgb(30, 2, 0),     Rgb(25, 0, 0),     Rgb(20, 5, 5)};
  for (int i = 0; i < 23; ++i) t[25 + i] = fire[i];
  // The fire colours end at index 47, so these greys take 48..56.
  for (int i = 0; i < 9; ++i) t[48 + i] = Grey(15 + 10 * i);  // 15, 25, ..., 95
  for (int i = 57; i < 64; ++i) t[i] = 0;
  return t;
}
}  // namespace colour_tables_detail

inline constexpr std::array<std::uint32_t, 64> TranslucentColourTable = colour_tables_detail::MakeTranslucentColours();
