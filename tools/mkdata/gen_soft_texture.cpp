// Textures and 2D pictures of the software screen module: the Glide module's
// pictures of the same names, as 8-bit BMP files whose pixels are indexes of the
// software module's display palette (the sample palette, ordered-dithered):
//
//   softtex Graphics/TetextD1.bmp art=font
//   softtex Graphics/VX2_PG.bmp art=panel text=PAUSED
//   softtex Graphics/DgrassD1.bmp art=grass dither=0
//
// `art` and `text` are those of the Glide pictures (glidetex). The font's black is
// transparent: its texels become 253, and its colour table gives entry 253 the key
// colour of 2D pictures, cyan, so that the same file serves as the glyph texture and
// as the keyed overlay font. The models' skins mark the texels in the owner's colour
// by alpha 0: here they are texel 254, which the module draws in that colour. The
// other model pictures with see-through texels (the effects' puffs, flames and rings,
// the sun and its flares) fade by alpha where the other modules blend; the palette
// has no alpha, so here a texel is see-through (253) by an ordered threshold on its
// alpha: none at 255, all at 0, and in between a share that follows it.
#include <algorithm>
#include <string>

#include "common/writers/bmp_writer.h"
#include "common/bytes.h"
#include "screen/soft/sample_palette.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr std::uint8_t kTransparent = 253;
constexpr std::uint8_t kOwnerColour = 254;

// The pixels (0xAARRGGBB, row 0 at the top; alpha 255 without a channel) of an
// uncompressed true-colour TGA.
bool DecodeTga(const std::vector<std::uint8_t>& bytes, int& width, int& height, std::vector<std::uint32_t>& out) {
  ByteReader in(bytes.data(), bytes.size());
  const int idLength = in.U8();
  in.Skip(1);
  const int type = in.U8();
  in.Skip(9);
  width = in.U16();
  height = in.U16();
  const int bits = in.U8();
  const int descriptor = in.U8();
  in.Skip(std::size_t(idLength));
  if (!in.ok() || type != 2 || (bits != 24 && bits != 32) || width < 1 || height < 1) return false;
  const std::size_t bpp = std::size_t(bits / 8);
  if (in.remaining() < std::size_t(width) * std::size_t(height) * bpp) return false;
  out.assign(std::size_t(width) * std::size_t(height), 0);
  const bool topFirst = (descriptor & 0x20) != 0;
  for (int row = 0; row < height; ++row) {
    const int y = topFirst ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = in.U8(), g = in.U8(), r = in.U8();
      const std::uint32_t a = bpp == 4 ? in.U8() : 255;
      out[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          (a << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    }
  }
  return in.ok();
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The model pictures whose alpha 0 marks the texels drawn in the owner's colour (the
// other modules tint them; here they become the owner-colour texel).
bool OwnerTinted(const std::string& art) {
  for (const char* a : {"skin", "building", "walls", "padmark", "tankskin", "asvskin", "heliskin", "jeepskin", "jetskin", "ptboatskin"})
    if (art == a) return true;
  return false;
}

}  // namespace

bool GenerateSoftTexture(Params& params, std::vector<std::uint8_t>& out) {
  const std::string art = params.Text("art", "");
  // from=hud: the HUD's and map screen's pictures; from=model: the render models'
  // textures; else the board module's textures.
  const std::string from = params.Text("from", "");
  std::vector<std::uint8_t> tga;
  const bool made = from == "hud"     ? GenerateHudTexture(params, tga)
                    : from == "model" ? GenerateModelTexture(params, tga)
                                      : GenerateGlideTexture(params, tga);
  if (!made) return false;
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  if (!DecodeTga(tga, width, height, rgb)) {
    params.error = "the picture could not be converted";
    return false;
  }
  BmpPicture p;
  p.Resize(width, height, 8);
  p.palette = SoftSamplePalette();
  const bool font = art == "font";
  const bool tinted = from == "model" && OwnerTinted(art);
  const bool seeThrough = from == "model" && !tinted &&
                          std::any_of(rgb.begin(), rgb.end(), [](std::uint32_t argb) { return (argb >> 24) == 0; });
  // dither=0: each texel the nearest colour, for pictures shown far smaller than a
  // texel a pixel (the terrain's), whose dither would beat against the pixel grid.
  const bool dither = params.Integer("dither", 1, 0, 1) != 0;
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      const std::uint32_t c = argb & 0xFFFFFFu;
      if (font) {
        // Glyphs take the text's colour when drawn, as the board's texture-times-colour
        // combine gives them: their texels are the owner-colour index.
        p.SetIndex(x, y, c == 0 ? kTransparent : kOwnerColour);
        continue;
      }
      if (tinted && (argb >> 24) == 0) {
        p.SetIndex(x, y, kOwnerColour);
        continue;
      }
      if (seeThrough && int(argb >> 24) < 8 + 16 * kBayer[y & 3][x & 3]) {
        p.SetIndex(x, y, kTransparent);
        continue;
      }
      // The cube's steps are 51 apart: a 4 x 4 ordered dither keeps gradients smooth.
      const int bias = dither ? (kBayer[y & 3][x & 3] - 8) * 51 / 16 : 0;
      const std::uint32_t d = (std::uint32_t(Clamp255(int((c >> 16) & 255) + bias)) << 16) |
                              (std::uint32_t(Clamp255(int((c >> 8) & 255) + bias)) << 8) |
                              std::uint32_t(Clamp255(int(c & 255) + bias));
      p.SetIndex(x, y, SoftSamplePaletteIndex(d));
    }
  // The cyan key of the overlay's copy of the font, and white glyphs where the
  // picture is shown as it is rather than in a text colour.
  if (font) {
    p.palette[kTransparent] = 0x00FFFF;
    p.palette[kOwnerColour] = 0xFFFFFF;
  }
  out = EncodeBmp(p);
  return true;
}

}  // namespace mkdata
