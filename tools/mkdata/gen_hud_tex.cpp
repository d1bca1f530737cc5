// Textures of the HUD and the map screen, as TGA pictures, with art at the texel
// rectangles the HUD, the map screen and the tally draw from:
//   hudtex Graphics/Radar05.tga art=radar    256 x 256, 24-bit (the HUD rewrites it)
//   hudtex Graphics/CiCityD1.tga art=sprites gauge bars and icons, altimeter strips, digits
//   hudtex Graphics/SelScrD1.tga art=panel   map-screen panel art and vehicle pictures
//   hudtex Graphics/SMFlag.tga art=flag      128 x 256, 32-bit: the flag (alpha where tinted)
//                                            over the empty slot
// Black is transparent wherever these are drawn.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/writers/tga_writer.h"
#include "platform/display/bitmap_font.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr std::uint32_t Rgb(int r, int g, int b, int a = 255) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

void Fill(TgaPicture& p, int x, int y, int w, int h, std::uint32_t c) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) p.Set(x + i, y + j, c);
}

void Frame(TgaPicture& p, int x, int y, int w, int h, std::uint32_t c) {
  Fill(p, x, y, w, 1, c);
  Fill(p, x, y + h - 1, w, 1, c);
  Fill(p, x, y, 1, h, c);
  Fill(p, x + w - 1, y, 1, h, c);
}

void Glyph(TgaPicture& p, int x, int y, char c, int sx, int sy, std::uint32_t colour) {
  const std::uint8_t* rows = plat::FontGlyph(c);
  for (int r = 0; r < plat::kFontGlyphHeight; ++r)
    for (int b = 0; b < plat::kFontGlyphWidth; ++b)
      if (rows[r] & (0x10 >> b)) Fill(p, x + b * sx, y + r * sy, sx, sy, colour);
}

void Radar(TgaPicture& p) {
  p.Resize(256, 256);
  Fill(p, 0, 0, 256, 256, Rgb(0, 0, 144));
}

// An 18 x 18 gauge icon: a frame and a letter.
void Icon(TgaPicture& p, int x, int y, int w, char letter, std::uint32_t colour) {
  Fill(p, x + 1, y + 1, w - 2, 16, Rgb(20, 30, 40));
  Frame(p, x + 1, y + 1, w - 2, 16, colour);
  Glyph(p, x + (w - plat::kFontGlyphWidth * 2) / 2, y + 2, letter, 2, 2, colour);
}

void Sprites(TgaPicture& p) {
  p.Resize(256, 256);
  // Gauge bars: high, middle and low band, empty.
  Fill(p, 141, 127, 16, 4, Rgb(60, 220, 60));
  Fill(p, 141, 132, 16, 4, Rgb(240, 220, 40));
  Fill(p, 124, 132, 16, 4, Rgb(230, 50, 30));
  Fill(p, 124, 127, 16, 4, Rgb(70, 70, 80));
  // The altimeter's strips are rows of these cells: the ground strip row 133 of the
  // low band, the air strip row 128 of the high band, the marker the middle band.
  // Gauge icons by index.
  Icon(p, 123, 139, 18, 'A', Rgb(255, 200, 80));  // 7 and 10
  Icon(p, 123, 158, 18, 'T', Rgb(120, 220, 255)); // 15
  Icon(p, 140, 158, 18, 'B', Rgb(255, 120, 120)); // 16
  Icon(p, 124, 176, 18, 'R', Rgb(255, 160, 60));  // 9
  Icon(p, 140, 176, 18, 'M', Rgb(200, 200, 255)); // 8
  Icon(p, 125, 194, 18, 'H', Rgb(255, 80, 80));   // 4 hit points
  Icon(p, 141, 194, 18, 'F', Rgb(255, 230, 60));  // 5 fuel
  Icon(p, 142, 212, 12, 'S', Rgb(220, 220, 220)); // 6
  Icon(p, 237, 199, 18, 'G', Rgb(160, 255, 160)); // 11
  // Count digits 24 x 32.
  for (int n = 0; n < 10; ++n) {
    const int x = 160 + 23 * (n % 4), y = 98 + 32 * (n / 4);
    Glyph(p, x + 5, y + 3, char('0' + n), 3, 4, Rgb(255, 230, 120));
  }
}

// A plate with a bevel.
void Plate(TgaPicture& p, int x, int y, int w, int h, int r, int g, int b) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int edge = std::min(std::min(i, j), std::min(w - 1 - i, h - 1 - j));
      const int k = edge == 0 ? 60 : edge == 1 ? 30 : -((i + j) % 7);
      p.Set(x + i, y + j, Rgb(std::clamp(r + k, 1, 255), std::clamp(g + k, 1, 255), std::clamp(b + k, 1, 255)));
    }
}

// A vehicle silhouette in a rectangle; `vertical` puts its length along y.
void Vehicle(TgaPicture& p, int x, int y, int w, int h, char kind, bool vertical) {
  const std::uint32_t body = Rgb(120, 150, 110), dark = Rgb(60, 80, 60), light = Rgb(200, 220, 180);
  auto Box = [&](float fx, float fy, float fw, float fh, std::uint32_t c) {
    // Fractions of the length (fx, fw) and of the width (fy, fh).
    if (vertical) Fill(p, x + int(fy * w), y + int(fx * h), std::max(1, int(fh * w)), std::max(1, int(fw * h)), c);
    else Fill(p, x + int(fx * w), y + int(fy * h), std::max(1, int(fw * w)), std::max(1, int(fh * h)), c);
  };
  switch (kind) {
    case 't':  // tank: tracks, hull, turret, gun
      Box(0.05f, 0.55f, 0.8f, 0.35f, dark);
      Box(0.1f, 0.35f, 0.7f, 0.25f, body);
      Box(0.3f, 0.12f, 0.3f, 0.25f, body);
      Box(0.6f, 0.2f, 0.38f, 0.08f, light);
      break;
    case 'a':  // ASV: hull and launcher
      Box(0.05f, 0.5f, 0.9f, 0.35f, body);
      Box(0.1f, 0.8f, 0.8f, 0.15f, dark);
      Box(0.3f, 0.2f, 0.4f, 0.3f, light);
      break;
    case 'j':  // jeep: body, wheels, gun
      Box(0.1f, 0.35f, 0.8f, 0.35f, body);
      Box(0.15f, 0.7f, 0.15f, 0.25f, dark);
      Box(0.7f, 0.7f, 0.15f, 0.25f, dark);
      Box(0.4f, 0.1f, 0.1f, 0.25f, light);
      break;
    case 'f':  // jet: fuselage and wings
      Box(0.05f, 0.42f, 0.9f, 0.16f, light);
      Box(0.45f, 0.05f, 0.2f, 0.9f, body);
      Box(0.05f, 0.25f, 0.1f, 0.5f, body);
      break;
    case 'h':  // helicopter: cabin, tail, rotor
      Box(0.45f, 0.3f, 0.4f, 0.4f, body);
      Box(0.05f, 0.45f, 0.45f, 0.1f, body);
      Box(0.1f, 0.05f, 0.85f, 0.06f, light);
      break;
    default:  // PT boat: hull and cabin
      Box(0.02f, 0.4f, 0.96f, 0.45f, body);
      Box(0.4f, 0.15f, 0.25f, 0.3f, light);
      break;
  }
}

void Panel(TgaPicture& p) {
  p.Resize(256, 256);
  Plate(p, 0, 0, 85, 80, 40, 70, 90);   // the column's left end
  Plate(p, 86, 0, 67, 80, 40, 70, 90);  // its right end
  Plate(p, 154, 1, 8, 40, 150, 140, 90);  // the strip along each row
  // The chosen-row markers: triangles pointing right and left.
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 24; ++i) {
      const int d = std::abs(j - 12);
      if (i >= 2 + d && i < 22) p.Set(101 + i, 84 + j, Rgb(255, 210, 40));
      if (i < 22 - d && i >= 2) p.Set(101 + i, 112 + j, Rgb(255, 210, 40));
    }
  // The picture frame's corner and edge strip, and the roster box.
  Plate(p, 0, 140, 35, 35, 110, 100, 70);
  Fill(p, 28, 148, 7, 27, Rgb(0, 0, 0));
  Plate(p, 36, 140, 12, 35, 110, 100, 70);
  Plate(p, 0, 190, 96, 50, 30, 50, 70);
  // The vehicle pictures.
  Vehicle(p, 138, 193, 117, 45, 't', false);
  Vehicle(p, 1, 81, 96, 56, 'a', false);
  Vehicle(p, 171, 1, 84, 50, 'j', false);
  Vehicle(p, 129, 80, 47, 109, 'f', true);
  Vehicle(p, 177, 52, 42, 116, 'h', true);
  Vehicle(p, 220, 52, 34, 138, 'p', true);
}

void Flag(TgaPicture& p) {
  p.Resize(128, 256, 32);
  // The flag: a grey pole in its own colour, the cloth white with the alpha bit so
  // that it takes the team's colour.
  Fill(p, 20, 10, 10, 110, Rgb(170, 170, 170, 0));
  for (int j = 0; j < 60; ++j)
    for (int i = 0; i < 80; ++i) {
      const int wave = int(6.0 * std::sin(i * 0.08));
      p.Set(30 + i, 14 + j + wave, Rgb(255, 255, 255, 255));
    }
  // The empty slot: a grey frame.
  Frame(p, 16, 144, 96, 96, Rgb(140, 140, 140, 0));
  Frame(p, 17, 145, 94, 94, Rgb(140, 140, 140, 0));
}

}  // namespace

bool GenerateHudTexture(Params& params, std::vector<std::uint8_t>& out) {
  const std::string art = params.Text("art", "");
  if (!params.error.empty()) return false;
  TgaPicture p;
  if (art == "radar") Radar(p);
  else if (art == "sprites") Sprites(p);
  else if (art == "panel") Panel(p);
  else if (art == "flag") Flag(p);
  else {
    params.error = "art=" + art + " is none of radar, sprites, panel, flag";
    return false;
  }
  out = EncodeTga(p);
  return true;
}

}  // namespace mkdata
