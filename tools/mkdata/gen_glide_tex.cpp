// Textures of the Glide screen module, as TGA or PCX pictures:
//   glidetex Graphics/TetextD1.tga art=font [format=...]
//   glidetex Graphics/bak.tga art=bak
//   glidetex Graphics/VX2_PG.tga art=panel text=PAUSED   ('_' stands for a blank)
//   glidetex Graphics/bar.tga art=bar
//   glidetex Graphics/DwaterD1.tga art=water
//   glidetex Graphics/NaclouD1.tga art=cloud
//   glidetex Graphics/DgrassD1.tga art=grass    (terrain tiles: grass with a shore
//   glidetex Graphics/DrockD1.tga art=rock       patch, rock for hills)
// format: tga24 (the default), tga32, tga8 (colour-mapped), each with "rle" behind
// for run-length packets (tga24rle, ...); pcx8 (palette) or pcx24 (three planes).
// tga8 and pcx8 need a picture of at most 256 colours.
// The font is 16 x 16 cells of 16 x 16 texels, character c in cell (c mod 16, c / 16),
// white glyphs on black (black is transparent when text is drawn); cells 16..23 are
// the frames of the blinking edit-line cursor.
#include <cmath>
#include <map>
#include <string>

#include "common/writers/pcx_writer.h"
#include "common/writers/tga_writer.h"
#include "platform/display/bitmap_font.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// A glyph of the bitmap font, each font pixel scale x scale texels, its top-left
// corner at (x, y).
void DrawGlyph(TgaPicture& p, int x, int y, char c, int scaleX, int scaleY, std::uint32_t colour) {
  const std::uint8_t* rows = plat::FontGlyph(c);
  for (int r = 0; r < plat::kFontGlyphHeight; ++r)
    for (int b = 0; b < plat::kFontGlyphWidth; ++b)
      if (rows[r] & (0x10 >> b))
        for (int dy = 0; dy < scaleY; ++dy)
          for (int dx = 0; dx < scaleX; ++dx) p.Set(x + b * scaleX + dx, y + r * scaleY + dy, colour);
}

void Font(TgaPicture& p) {
  p.Resize(256, 256);
  for (int c = 33; c < 127; ++c) DrawGlyph(p, (c % 16) * 16 + 3, (c / 16) * 16, char(c), 2, 2, Rgb(255, 255, 255));
  // The cursor blinks: four frames of an underline, four empty ones.
  for (int k = 0; k < 4; ++k)
    for (int y = 13; y < 16; ++y)
      for (int x = 1; x < 15; ++x) p.Set(((16 + k) % 16) * 16 + x, 16 + y, Rgb(255, 255, 255));
}

// Steel-blue tiles with a bevel, repeated over the screen behind everything.
void Backdrop(TgaPicture& p) {
  p.Resize(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int cx = x % 32, cy = y % 32;
      int shade = 70 + ((x * 7 + y * 13) % 9);
      if (cx == 0 || cy == 0) shade = 120;
      else if (cx == 31 || cy == 31) shade = 30;
      p.Set(x, y, Rgb(shade / 2, shade * 2 / 3, shade));
    }
}

void Panel(TgaPicture& p, const std::string& text) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const int edge = std::min(std::min(x, y), std::min(255 - x, 255 - y));
      std::uint32_t c = Rgb(20, 28 + y / 16, 48 + y / 8);
      if (edge < 4) c = Rgb(200, 170, 60);
      else if (edge < 6) c = Rgb(90, 70, 20);
      p.Set(x, y, c);
    }
  const int scale = text.size() * 12 <= 224 ? 2 : 1;
  const int width = int(text.size()) * plat::kFontCellWidth * scale;
  int x = (256 - width) / 2;
  for (char c : text) {
    DrawGlyph(p, x, 120, c == '_' ? ' ' : c, scale, scale * 2, Rgb(255, 230, 140));
    x += plat::kFontCellWidth * scale;
  }
}

void Bar(TgaPicture& p) {
  p.Resize(182, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 182; ++x) p.Set(x, y, Rgb(40 + x, 200 - y * 10, 40));
}

void Water(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = std::sin(x * 0.0982) + std::sin(y * 0.0491 + x * 0.0245);
      p.Set(x, y, Rgb(10, 60 + int(v * 12), 120 + int(v * 20)));
    }
}

void Cloud(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = std::sin(x * 0.0491) * std::cos(y * 0.0736) + std::sin((x + y) * 0.0245);
      const int s = 170 + int(v * 40);
      p.Set(x, y, Rgb(s, s, std::min(255, s + 20)));
    }
}

// Smooth noise of period 256 in both directions, -1..1: lattice values every `cell`
// texels (a fixed hash), blended with a smooth step, so that the picture repeats
// without a seam.
double LatticeNoise(int x, int y, int cell, unsigned seed) {
  auto value = [&](int i, int j) {
    const int n = 256 / cell;
    unsigned h = unsigned((i % n + n) % n) * 73856093u ^ unsigned((j % n + n) % n) * 19349663u ^ seed * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 1023) / 511.5 - 1.0;
  };
  const int i = x / cell, j = y / cell;
  const double fx = double(x % cell) / cell, fy = double(y % cell) / cell;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = value(i, j) + (value(i + 1, j) - value(i, j)) * sx;
  const double bottom = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * sx;
  return top + (bottom - top) * sy;
}
// Three octaves of it, -1..1.
double Noise(int x, int y, unsigned seed) {
  return 0.55 * LatticeNoise(x, y, 64, seed) + 0.3 * LatticeNoise(x, y, 16, seed + 1) +
         0.15 * LatticeNoise(x, y, 4, seed + 2);
}

// Smooth noise, -1..1, repeating every `periodX` x `periodY` texels (not whole
// numbers, as a tile's part of the picture may be): `cellsX` x `cellsY` lattice values
// over one period, blended with a smooth step.
double PeriodicNoise(int x, int y, double periodX, double periodY, int cellsX, int cellsY, unsigned seed) {
  auto value = [&](int i, int j) {
    unsigned h = unsigned((i % cellsX + cellsX) % cellsX) * 73856093u ^
                 unsigned((j % cellsY + cellsY) % cellsY) * 19349663u ^ seed * 83492791u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 1023) / 511.5 - 1.0;
  };
  const double u = (x + 0.5) / periodX * cellsX, v = (y + 0.5) / periodY * cellsY;
  const int i = int(std::floor(u)), j = int(std::floor(v));
  const double fx = u - i, fy = v - j;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double top = value(i, j) + (value(i + 1, j) - value(i, j)) * sx;
  const double bottom = value(i, j + 1) + (value(i + 1, j + 1) - value(i, j + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Grass in patches of lighter and darker green with tufts, so that distance and
// shading show. A grass cell of the sample maps shows texels 0..217.6 x 0..128 (its
// tile's part of the picture): the noise repeats over exactly that part, so that
// neighbouring cells meet without a seam. Texels 224..255 x 129..191 are the shore
// patch (sand and shallow water): plain shore cells whose triangles map there show the
// water texture instead.
void Grass(TgaPicture& p) {
  p.Resize(256, 256);
  constexpr double kTileX = 256 * 0.85, kTileY = 128;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = 0.55 * PeriodicNoise(x, y, kTileX, kTileY, 4, 2, 1) +
                       0.3 * PeriodicNoise(x, y, kTileX, kTileY, 14, 8, 2) +
                       0.15 * PeriodicNoise(x, y, kTileX, kTileY, 54, 32, 3);
      const bool tuft = PeriodicNoise(x, y, kTileX, kTileY, 54, 32, 7) > 0.55;
      const int g = 118 + int(v * 26) + (tuft ? 14 : 0);
      std::uint32_t c = Rgb(52 + int(v * 14), g, 36 + int(v * 8));
      if (x >= 224 && x < 255 && y >= 129 && y < 192) c = Rgb(196, 182, 120);
      p.Set(x, y, c);
    }
}

// Brown-ochre rock in layers.
void Rock(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = std::sin(y * 0.22 + std::sin(x * 0.05) * 2.0) + 0.4 * std::cos(x * 0.31 + y * 0.07);
      const int s = 112 + int(v * 18) + int(Noise(x, y, 11) * 22);
      p.Set(x, y, Rgb(s * 5 / 4, s, s * 3 / 4));
    }
}

// Pale sand with small ripples.
void Sand(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = std::sin(x * 0.19 + y * 0.05) + 0.5 * std::sin(y * 0.41 + x * 0.02);
      const int s = 200 + int(v * 8) + int(Noise(x, y, 21) * 14);
      p.Set(x, y, Rgb(s, s * 9 / 10, s * 2 / 3));
    }
}

// A grey road running along z (the texture's v), with pale edge lines and dashes.
void Road(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      int s = 78 + ((x * 7 + y * 13) % 5) * 3 + int(Noise(x, y, 41) * 8);
      if (x < 12 || x >= 244) s = 150;
      if ((x >= 20 && x < 26) || (x >= 230 && x < 236)) s = 220;
      if (x >= 124 && x < 132 && (y / 32) % 2 == 0) s = 230;
      p.Set(x, y, Rgb(s, s, s * 19 / 20));
    }
}

// Brown earth with darker clods.
void Dirt(TgaPicture& p) {
  p.Resize(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double v = std::sin(x * 0.37) * std::cos(y * 0.29) + 0.3 * std::sin((x + y) * 0.11);
      const int s = 120 + int(v * 16) + int(Noise(x, y, 31) * 22);
      p.Set(x, y, Rgb(s, s * 3 / 4, s / 2));
    }
}

// The picture's colours as a palette and indexes; false beyond 256 colours.
bool ToIndexed(const TgaPicture& p, std::vector<std::uint32_t>& indexes, std::vector<std::uint32_t>& palette) {
  std::map<std::uint32_t, std::uint32_t> index;
  indexes.clear();
  palette.clear();
  for (std::uint32_t c : p.pixels) {
    const std::uint32_t rgb = c & 0xFFFFFFu;
    auto it = index.find(rgb);
    if (it == index.end()) {
      if (palette.size() == 256) return false;
      it = index.emplace(rgb, std::uint32_t(palette.size())).first;
      palette.push_back(rgb);
    }
    indexes.push_back(it->second);
  }
  return true;
}

bool Encode(TgaPicture& p, const std::string& format, std::vector<std::uint8_t>& out, std::string& error) {
  if (format == "pcx8" || format == "pcx24") {
    PcxPicture pcx;
    pcx.width = p.width;
    pcx.height = p.height;
    pcx.planes = format == "pcx8" ? 1 : 3;
    if (pcx.planes == 1) {
      if (!ToIndexed(p, pcx.pixels, pcx.palette)) return error = "the picture has more than 256 colours", false;
    } else {
      for (std::uint32_t c : p.pixels) pcx.pixels.push_back(c & 0xFFFFFFu);
    }
    out = EncodePcx(pcx);
    return true;
  }
  std::string kind = format;
  p.runLength = kind.size() > 3 && kind.compare(kind.size() - 3, 3, "rle") == 0;
  if (p.runLength) kind.resize(kind.size() - 3);
  if (kind == "tga24") {
    p.bitsPerPixel = 24;
  } else if (kind == "tga32") {
    p.bitsPerPixel = 32;
  } else if (kind == "tga8") {
    std::vector<std::uint32_t> indexes;
    if (!ToIndexed(p, indexes, p.palette)) return error = "the picture has more than 256 colours", false;
    p.pixels = std::move(indexes);
    p.bitsPerPixel = 8;
  } else {
    error = "format=" + format + " is none of tga24, tga32, tga8 (with rle), pcx8, pcx24";
    return false;
  }
  out = EncodeTga(p);
  return true;
}

}  // namespace

bool GenerateGlideTexture(Params& params, std::vector<std::uint8_t>& out) {
  const std::string art = params.Text("art", "");
  const std::string text = params.Text("text", "");
  const std::string format = params.Text("format", "tga24");
  if (!params.error.empty()) return false;
  TgaPicture p;
  if (art == "font") Font(p);
  else if (art == "bak") Backdrop(p);
  else if (art == "panel") Panel(p, text);
  else if (art == "bar") Bar(p);
  else if (art == "water") Water(p);
  else if (art == "cloud") Cloud(p);
  else if (art == "grass") Grass(p);
  else if (art == "rock") Rock(p);
  else if (art == "sand") Sand(p);
  else if (art == "road") Road(p);
  else if (art == "dirt") Dirt(p);
  else {
    params.error = "art=" + art + " is none of font, bak, panel, bar, water, cloud, grass, rock, sand, road, dirt";
    return false;
  }
  return Encode(p, format, out, params.error);
}

}  // namespace mkdata
