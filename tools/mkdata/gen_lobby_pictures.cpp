// The lobby plug-in's pictures:
//   lobbybg    lobbylink-101.bmp width=132 height=132        the offer's background, 8-bit
//   mappicture Maps/Sun.bmp width=343 height=310 seed=7      a map's picture, 24-bit; its sea
//                                                            is pure cyan, which the offer
//                                                            shows as the background
#include <cmath>

#include "common/writers/bmp_writer.h"
#include "tools/mkdata/generators.h"

namespace mkdata {

bool GenerateLobbyBackground(Params& params, std::vector<std::uint8_t>& out) {
  const long width = params.Integer("width", 144, 8, 1024);
  const long height = params.Integer("height", 144, 8, 1024);
  if (!params.error.empty()) return false;
  BmpPicture p;
  p.Resize(int(width), int(height), 8);
  // A ramp of deep blues (0..127) and one of greys (128..255) for the grid.
  for (int i = 0; i < 128; ++i) {
    p.palette[std::size_t(i)] = std::uint32_t(i / 8) << 16 | std::uint32_t(i / 4 + 8) << 8 | std::uint32_t(i + 40);
    const std::uint32_t g = std::uint32_t(48 + i);
    p.palette[std::size_t(128 + i)] = g << 16 | (g + 8 > 255 ? 255 : g + 8) << 8 | (g + 24 > 255 ? 255 : g + 24);
  }
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = std::hypot(cx, cy);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Lighter in the middle, a grid every 16 pixels and a frame around it all.
      const double d = std::hypot(x - cx, y - cy) / r;
      int index = int(110 * (1.0 - d * d));
      if (x % 16 == 0 || y % 16 == 0) index = 128 + 40;
      if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) index = 128 + 100;
      p.SetIndex(x, y, std::uint8_t(index < 0 ? 0 : index));
    }
  }
  out = EncodeBmp(p);
  return true;
}

bool GenerateMapPicture(Params& params, std::vector<std::uint8_t>& out) {
  const long width = params.Integer("width", 343, 8, 4096);
  const long height = params.Integer("height", 310, 8, 4096);
  const long seed = params.Integer("seed", 1, 0, 1000);
  if (!params.error.empty()) return false;
  BmpPicture p;
  p.Resize(int(width), int(height), 24);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // An island whose coast wobbles with the angle; sea is pure cyan.
      const double dx = (x - cx) / (width * 0.40), dy = (y - cy) / (height * 0.36);
      const double a = std::atan2(dy, dx);
      const double coast = 1.0 + 0.12 * std::sin(3 * a + double(seed)) + 0.07 * std::sin(7 * a - 0.5 * double(seed));
      const double d = std::hypot(dx, dy) / coast;
      std::uint32_t colour = 0x00FFFF;
      if (d < 0.78) colour = 0x3C8C32;        // grass
      else if (d < 0.90) colour = 0x6E9E46;   // lighter grass by the beach
      else if (d < 1.0) colour = 0xD2C382;    // sand
      if (d < 0.30 && (x / 6 + y / 6) % 2 == 0) colour = 0x7A6A52;  // the hills in the middle
      // Two bases, one at each end of the island.
      if (std::abs(x - cx * 0.55) < 8 && std::abs(y - cy) < 8) colour = 0xC83232;
      if (std::abs(x - cx * 1.45) < 8 && std::abs(y - cy) < 8) colour = 0x3250C8;
      p.SetRgb(x, y, colour);
    }
  }
  out = EncodeBmp(p);
  return true;
}

}  // namespace mkdata
