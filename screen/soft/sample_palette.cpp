/*
 * Builds a fixed 256-colour palette, matches RGB colours to it, and paints a dithered
 * sky-and-ground picture with it. The palette is made once, on first use, and shared by the search
 * and the picture. Each pixel is computed in RGB, shifted by a small dither bias and then reduced
 * to the nearest permitted index.
 */
#include "screen/soft/sample_palette.h"

namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

std::array<std::uint32_t, 256> MakePalette() {
  std::array<std::uint32_t, 256> p{};
  // Six levels 51 apart cover 0 to 255 exactly. For example, r 1, g 2, b 3 lands in entry 36 + 12
  // + 3 = 51 with colour 0x336699.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p[r * 36 + g * 6 + b] = Rgb(r * 51, g * 51, b * 51);
  const std::uint32_t extra[20] = {
      0xA8A8A8, 0xFF8F00, 0x003D2B,  // 2D grey, orange, dark green
      Rgb(255, 235, 23), Rgb(255, 179, 15), Rgb(255, 118, 7), Rgb(255, 57, 0), Rgb(191, 43, 0), Rgb(111, 25, 0),
      Rgb(55, 10, 0),  // fire
      Rgb(195, 175, 111), Rgb(150, 133, 88), Rgb(106, 91, 65),  // tans
      0xE3C763, 0xA38377, 0xFFBF9F, 0xFFCBDB, 0xBFFFBB, 0x9F9FFF, 0xABABAB,  // player colours
  };
  // Position in the list fixes the index: orange is second and so becomes entry 217, which entry
  // 254 copies below. Reordering the list would change both.
  for (int i = 0; i < 20; ++i) p[216 + i] = extra[i];
  // Seventeen greys from 8 to 248 fill entries 236 to 252.
  for (int i = 0; i < 17; ++i) p[236 + i] = Rgb(8 + 15 * i, 8 + 15 * i, 8 + 15 * i);
  p[253] = p[5 * 36 + 5];  // magenta: transparent texels
  p[254] = p[217];         // orange: owner colour texels
  p[255] = p[215];         // white
  return p;
}

}  // namespace

const std::array<std::uint32_t, 256>& SoftSamplePalette() {
  static const std::array<std::uint32_t, 256> palette = MakePalette();
  return palette;
}

std::uint8_t SoftSamplePaletteIndex(std::uint32_t rgb) {
  const auto& p = SoftSamplePalette();
  const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
  int best = 0, bestDistance = 1 << 30;
  // Stops before 253 so that the reserved entries are never returned. On a tie the lowest index
  // wins, because only a strictly smaller distance replaces the best.
  for (int i = 0; i < 253; ++i) {
    const int dr = r - int((p[i] >> 16) & 255), dg = g - int((p[i] >> 8) & 255), db = b - int(p[i] & 255);
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return std::uint8_t(best);
}

BmpPicture SoftBackgroundPicture(int width, int height) {
  BmpPicture picture;
  picture.Resize(width, height, 8);
  picture.palette = SoftSamplePalette();
  // A sky fading from deep blue to haze above a dark green ground with a faint grid.
  const int horizon = height * 5 / 8;
  // At the default height of 480 the horizon is row 300. Above it f runs from 0 to 254 and blends
  // the sky; below it the ground's green falls from 70 to 41, with grid lines every 32 columns and
  // 24 rows.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb;
      if (y < horizon) {
        const int f = y * 255 / (horizon > 0 ? horizon : 1);
        rgb = Rgb(60 + (140 * f) / 255, 96 + (110 * f) / 255, 170 + (50 * f) / 255);
      } else {
        const bool grid = ((x % 32) == 0) || (((y - horizon) % 24) == 0);
        rgb = grid ? Rgb(60, 110, 60) : Rgb(20, 70 - (y - horizon) * 30 / (height - horizon + 1), 30);
      }
      // Ordered dither between neighbouring cube levels keeps the gradient smooth.
      const int bayer[4] = {0, 2, 3, 1};
      // The 2 x 2 pattern gives biases of -12, 12, 24 and 0, the same for all three channels of a
      // pixel.
      const int bias = (bayer[(x & 1) * 2 + (y & 1)] - 1) * 12;
      auto channel = [&](int shift) {
        const int v = int((rgb >> shift) & 255) + bias;
        // Clamping is needed because a value outside 0 to 255 would spill into the neighbouring
        // channels when Rgb packs them.
        return v < 0 ? 0 : v > 255 ? 255 : v;
      };
      picture.SetIndex(x, y, SoftSamplePaletteIndex(Rgb(channel(16), channel(8), channel(0))));
    }
  }
  return picture;
}
