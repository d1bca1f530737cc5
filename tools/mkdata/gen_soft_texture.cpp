// Textures and 2D pictures of the software screen module: 8-bit BMP files whose
// pixels are indexes of the module's display palette (texel 253 transparent).
//
//   softtex Graphics/TetextD1.bmp pattern=font
//   softtex Graphics/bak.bmp pattern=backdrop width=256 height=256
//   softtex Graphics/panel.bmp pattern=panel width=128 height=64 colour=0x2050A0
//   softtex Graphics/DWaterD1.bmp pattern=tiles width=64 height=64 colour=0x2060C0
//
// The font's colour table gives entry 253 the 2D pictures' key colour, cyan, so that
// the same file is a texture with transparent texels and a keyed overlay picture.
#include <string>

#include "common/bmp_writer.h"
#include "platform/bitmap_font.h"
#include "screen/soft/sample_palette.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr std::uint8_t kTransparent = 253;

std::uint32_t Scale(std::uint32_t rgb, int percent) {
  auto c = [&](int shift) {
    int v = int((rgb >> shift) & 255) * percent / 100;
    return std::uint32_t(v > 255 ? 255 : v);
  };
  return (c(16) << 16) | (c(8) << 8) | c(0);
}

// 16 x 16 cells of 16 x 16 texels: each character of the layer's own font, its
// pixels doubled, white over a black drop shadow.
void Font(BmpPicture& p) {
  const std::uint8_t white = SoftSamplePaletteIndex(0xFFFFFF), black = SoftSamplePaletteIndex(0x000000);
  for (auto& px : p.pixels) px = kTransparent;
  for (int c = 33; c < 127; ++c) {
    const std::uint8_t* rows = plat::FontGlyph(char(c));
    const int cx = (c % 16) * 16 + 2, cy = (c / 16) * 16;
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < plat::kFontGlyphHeight; ++r)
        for (int col = 0; col < plat::kFontGlyphWidth; ++col) {
          if (!(rows[r] & (0x10 >> col))) continue;
          const int off = pass == 0 ? 2 : 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
              const int x = cx + col * 2 + dx + off, y = cy + r * 2 + dy + off;
              if (x < p.width && y < p.height && (x - cx + 2) < 16 && (y - cy) < 16)
                p.SetIndex(x, y, pass == 0 ? black : white);
            }
        }
  }
  p.palette[kTransparent] = 0x00FFFF;
}

void Backdrop(BmpPicture& p, std::uint32_t colour) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int d = ((x / 8 + y / 8) & 1) ? 85 : 100;
      const int glow = 60 + 40 * y / (p.height > 0 ? p.height : 1);
      p.SetIndex(x, y, SoftSamplePaletteIndex(Scale(colour, d * glow / 100)));
    }
}

void Panel(BmpPicture& p, std::uint32_t colour) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool edge = x < 2 || y < 2 || x >= p.width - 2 || y >= p.height - 2;
      p.SetIndex(x, y, SoftSamplePaletteIndex(edge ? Scale(colour, 160) : Scale(colour, 70)));
    }
}

void Tiles(BmpPicture& p, std::uint32_t colour) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool seam = (x % 16) == 0 || (y % 16) == 0;
      const int wave = ((x * 7 + y * 13) % 23) * 2;
      p.SetIndex(x, y, SoftSamplePaletteIndex(Scale(colour, seam ? 60 : 85 + wave)));
    }
}

}  // namespace

bool GenerateSoftTexture(Params& params, std::vector<std::uint8_t>& out) {
  const std::string pattern = params.Text("pattern", "tiles");
  const bool font = pattern == "font";
  const long width = params.Integer("width", font ? 256 : 64, 1, 4096);
  const long height = params.Integer("height", font ? 256 : 64, 1, 4096);
  const long colour = params.Integer("colour", 0x808080, 0, 0xFFFFFF);
  if (!params.error.empty()) return false;
  BmpPicture p;
  p.Resize(int(width), int(height), 8);
  p.palette = SoftSamplePalette();
  if (font) Font(p);
  else if (pattern == "backdrop") Backdrop(p, std::uint32_t(colour));
  else if (pattern == "panel") Panel(p, std::uint32_t(colour));
  else if (pattern == "tiles") Tiles(p, std::uint32_t(colour));
  else {
    params.error = "pattern must be font, backdrop, panel or tiles";
    return false;
  }
  out = EncodeBmp(p);
  return true;
}

}  // namespace mkdata
