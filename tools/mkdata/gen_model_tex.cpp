// Textures of the sample render models, as 32-bit TGA pictures whose alpha matters:
//   modeltex Graphics/MdSkinD1.tga art=skin
// skin: light hull plates (alpha 0: tinted with the owner's colour when drawn) with
//   dark seams and hatches (alpha 255: plain grey shading);
// skinmask: the same plates for the OpenGL module's ".tgt" form, whose alpha marks
//   where the owner's colour shows (255 on the plates, 0 on seams and hatches);
// building: the walls of buildings, grey panels in plain shading (alpha 255) with a
//   band and a door in the owner's colour (alpha 0): a building nobody owns, whose
//   colour entry is black, still shows its walls; buildingmask: its ".tgt" form;
// tankskin: armour plates in the owner's colour (alpha 0) broken by dark olive
//   camouflage patches and seams every 16 texels (alpha 255), the seams also marking
//   the tracks' movement where they scroll; tankskinmask: its ".tgt" form;
// asvskin: the ASV's plates in the owner's colour (alpha 0) under sand-brown diagonal
//   stripes and seams every 16 texels (alpha 255); asvskinmask: its ".tgt" form;
// heliskin: the helicopter's plates in the owner's colour (alpha 0) under dark grey
//   bands along the fuselage and rivet seams every 16 texels (alpha 255);
//   heliskinmask: its ".tgt" form;
// ptboatskin: the PT boat's grey hull plates with dark seams and a black waterline
//   (alpha 255) under a band and deck stripes in the owner's colour (alpha 0);
//   ptboatskinmask: its ".tgt" form;
// jeepskin: the jeep's body panels in the owner's colour (alpha 0) with a dark canvas
//   band, a grille and seams every 16 texels (alpha 255); jeepskinmask: its ".tgt" form;
// walls: the map buildings' walls, windows under a band in the owner's colour
//   (alpha 0); padmark: bunker doors' and station pads' concrete in a border striped
//   in the owner's colour (alpha 0); wallsmask, padmarkmask: their ".tgt" forms;
// scorched: the burnt-out wreck, charred black and grey with rust, plain shading;
// glass: a pale blue pane, partly transparent;
// tread: dark and light bars across the texture (scrolled on tracks);
// concrete: grey blocks, all plain shading;
// foliage: mottled green leaves, plain shading;
// glow: an orange flame fading out towards its edges;
// sun: a white-yellow disc with a soft halo on black (black is keyed out);
// flaredisc, flarering, flarehex: lens-flare elements, a soft disc, a thin ring and a
//   hexagon, pale on black, opacity in the alpha channel;
// the effects' frames, each dimmed and thinned by level=0..1 (default 1): fireball (a
//   yellow core in orange flame), flak (a dark puff round an orange flash), dust (a
//   tan cloud), dirt (brown clods), ring (a pale shock ring), puff (a soft white puff,
//   coloured by the effect's layout), spark (a bright flame, also coloured).
#include <algorithm>
#include <cmath>
#include <string>

#include "common/writers/tga_writer.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

constexpr std::uint32_t Argb(int a, int r, int g, int b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

void Skin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 32 == 0 || y % 32 == 0 || x % 32 == 31 || y % 32 == 31;
      const bool hatch = x >= 40 && x < 56 && y >= 8 && y < 24;
      const int v = 210 + ((x * 5 + y * 3) % 7) * 4;
      if (seam || hatch) p.Set(x, y, Argb(255, 70, 72, 68));
      else p.Set(x, y, Argb(0, v, v, v));
    }
}

void TankSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 16 == 0;
      const int w = (x * 7 + y * 13 + (x / 9) * (y / 11) * 5) % 29;
      const bool patch = std::sin(x * 0.21 + y * 0.07) + std::cos(y * 0.17 - x * 0.05) > 0.9;
      if (seam) p.Set(x, y, Argb(255, 38, 40, 32));
      else if (patch) p.Set(x, y, Argb(255, 64 + w, 72 + w, 44 + w / 2));
      else p.Set(x, y, Argb(0, 200 + w, 200 + w, 200 + w));
    }
}
void AsvSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 16 == 0;
      const int w = (x * 5 + y * 11) % 23;
      const bool stripe = (x + y) % 24 < 7;
      if (seam) p.Set(x, y, Argb(255, 44, 38, 30));
      else if (stripe) p.Set(x, y, Argb(255, 120 + w, 100 + w, 60 + w / 2));
      else p.Set(x, y, Argb(0, 200 + w, 200 + w, 200 + w));
    }
}
void HeliSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 16 == 0;
      const bool band = y % 32 >= 20 && y % 32 < 28;
      const int w = (x * 7 + y * 3) % 17;
      if (seam) p.Set(x, y, Argb(255, 36, 38, 40));
      else if (band) p.Set(x, y, Argb(255, 70 + w, 74 + w, 78 + w));
      else p.Set(x, y, Argb(0, 205 + w, 205 + w, 205 + w));
    }
}
void JeepSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 16 == 0;
      const bool canvas = y >= 40 && y < 52;
      const bool grille = y < 10 && x % 4 < 2;
      const int w = (x * 11 + y * 5) % 19;
      if (seam || grille) p.Set(x, y, Argb(255, 34, 36, 30));
      else if (canvas) p.Set(x, y, Argb(255, 92 + w, 88 + w, 60 + w / 2));
      else p.Set(x, y, Argb(0, 200 + w, 200 + w, 200 + w));
    }
}
// The jet: panels in the team colour with dark seams, a dark band along the spine
// and white chevrons.
void JetSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 16 == 0;
      const bool spine = x >= 28 && x < 36;
      const bool chevron = std::abs((x - 32) / 2) + 8 == y % 32 || std::abs((x - 32) / 2) + 9 == y % 32;
      const int w = (x * 5 + y * 9) % 13;
      if (seam) p.Set(x, y, Argb(255, 40, 42, 46));
      else if (spine) p.Set(x, y, Argb(255, 60 + w, 64 + w, 70 + w));
      else if (chevron) p.Set(x, y, Argb(255, 230, 230, 230));
      else p.Set(x, y, Argb(0, 200 + w, 204 + w, 208 + w));
    }
}
void PtBoatSkin(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool seam = x % 16 == 0 || y % 32 == 0;
      const bool waterline = y >= 52;
      const bool band = (y >= 20 && y < 28) || (x >= 28 && x < 36 && y < 20);
      const int w = (x * 3 + y * 7) % 11;
      if (waterline) p.Set(x, y, Argb(255, 30 + w, 30 + w, 34 + w));
      else if (seam) p.Set(x, y, Argb(255, 70, 74, 80));
      else if (band) p.Set(x, y, Argb(0, 215 + w, 215 + w, 215 + w));
      else p.Set(x, y, Argb(255, 128 + w, 134 + w, 142 + w));
    }
}
void Scorched(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = (x * 11 + y * 17 + (x * y) % 13) % 31;
      const bool rust = std::sin(x * 0.33) * std::cos(y * 0.29) > 0.55;
      if (rust) p.Set(x, y, Argb(255, 92 + v, 48 + v / 2, 24));
      else p.Set(x, y, Argb(255, 22 + v, 20 + v, 18 + v));
    }
}
void Building(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool band = y >= 6 && y < 14;
      const bool door = x >= 24 && x < 40 && y >= 40;
      const bool seam = y % 16 == 15 || x % 32 == 0;
      if (band || door) {
        p.Set(x, y, Argb(0, 220, 220, 220));
      } else {
        const int v = seam ? 120 : 190 + ((x * 7 + y * 5) % 9) * 2;
        p.Set(x, y, Argb(255, v, v, v - 8));
      }
    }
}

// Walls of the map's buildings, one picture for 4 x 4 units: two floors of two
// windows (dark panes in pale frames) in weathered pale concrete under a band in the
// owner's colour (alpha 0) at each 4 units' height.
void Walls(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int wx = x % 32, wy = y % 32;
      const bool band = y < 6;
      const bool frame = wx >= 6 && wx < 26 && wy >= 12 && wy < 28 && y >= 6;
      const bool pane = wx >= 8 && wx < 24 && wy >= 14 && wy < 26 && y >= 6;
      const int n = ((x * 37 + y * 91) ^ (x * y)) % 11;
      if (band) p.Set(x, y, Argb(0, 225, 225, 225));
      else if (pane) p.Set(x, y, Argb(255, 38 + (wy - 14) * 2, 52 + (wy - 14) * 2, 72 + (wy - 14) * 3));
      else if (frame) p.Set(x, y, Argb(255, 214, 212, 204));
      else if (y == 6 || y == 63) p.Set(x, y, Argb(255, 96, 94, 90));
      else p.Set(x, y, Argb(255, 168 + n, 162 + n, 150 + n));
    }
}

// The top of a bunker's door or a station's pad: concrete slabs inside a border of
// stripes in the owner's colour (alpha 0) and dark grey.
void PadMark(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int edge = std::min(std::min(x, y), std::min(63 - x, 63 - y));
      const bool stripe = edge < 6 && ((x + y) / 6) % 2 == 0;
      const bool joint = edge >= 6 && (x % 16 == 0 || y % 16 == 0);
      const int n = (x * 13 + y * 7) % 9;
      if (stripe) p.Set(x, y, Argb(0, 225, 225, 225));
      else if (edge < 6) p.Set(x, y, Argb(255, 52, 52, 50));
      else if (joint) p.Set(x, y, Argb(255, 100, 100, 96));
      else p.Set(x, y, Argb(255, 150 + n, 150 + n, 144 + n));
    }
}

// The ".tgt" form of a picture whose alpha 0 marks the owner-tinted texels: the
// OpenGL module's mask has 255 there and 0 elsewhere.
void TintMask(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t c = p.pixels[std::size_t(y) * 64 + std::size_t(x)];
      p.Set(x, y, (c & 0x00FFFFFFu) | ((c >> 24) ? 0u : 0xFF000000u));
    }
}

void Glass(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool frame = x < 3 || y < 3 || x > 60 || y > 60;
      p.Set(x, y, frame ? Argb(255, 40, 60, 80) : Argb(200, 150, 210, 255 - (x + y) / 4));
    }
}

void Tread(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = (y / 8) % 2 ? 50 : 110;
      p.Set(x, y, Argb(255, v, v, v - 10));
    }
}

void Concrete(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool joint = y % 16 == 0 || (x + (y / 16) * 16) % 32 == 0;
      const int v = joint ? 90 : 160 + ((x * 7 + y * 11) % 13);
      p.Set(x, y, Argb(255, v, v, v - 6));
    }
}

// Leaves: mottled greens, all plain shading.
void Foliage(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = (x * 13 + y * 7 + (x * y) % 11) % 23;
      p.Set(x, y, Argb(255, 40 + v, 96 + v * 3, 36 + v));
    }
}

void Glow(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double dx = (x - 31.5) / 32.0, dy = (y - 31.5) / 32.0;
      const double f = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy));
      p.Set(x, y, Argb(int(255 * f), 255, 120 + int(100 * f), 30));
    }
}

// Opacity f (0..1) of a colour on black: black where nothing shows, so that the
// chroma key drops it.
std::uint32_t OnBlack(double f, int r, int g, int b) {
  if (f <= 0.02) return 0;
  f = std::min(1.0, f);
  return Argb(int(255 * f), int(r * f), int(g * f), int(b * f));
}

void Sun(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      const double f = d < 0.35 ? 1.0 : std::max(0.0, 1.0 - (d - 0.35) / 0.65);
      p.Set(x, y, OnBlack(f * f, 255, 250, d < 0.35 ? 235 : 170));
    }
}

void FlareDisc(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      p.Set(x, y, OnBlack(std::sqrt(std::max(0.0, 1.0 - d)), 170, 210, 255));
    }
}

void FlareRing(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      p.Set(x, y, OnBlack(1.0 - std::fabs(d - 0.8) * 6.0, 255, 200, 130));
    }
}

void FlareHex(TgaPicture& p) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double dx = std::fabs(x - 31.5) / 32.0, dy = std::fabs(y - 31.5) / 32.0;
      const double e = std::max(dy, dx * 0.8660254 + dy * 0.5);
      p.Set(x, y, OnBlack(e < 0.85 ? 0.8 + 0.2 * (1.0 - e) : 0.0, 200, 255, 190));
    }
}

// A round cloud of the given colours: `core` towards the centre, `edge` outside,
// ragged by a fixed pattern, its opacity falling off towards the rim and scaled by
// `level`, as are its colours.
void Cloud(TgaPicture& p, double level, int cr, int cg, int cb, int er, int eg, int eb, double ragged) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      const double noise = std::sin(x * 0.9 + y * 0.4) * std::cos(y * 0.7 - x * 0.3);
      const double f = std::clamp(1.0 - d - ragged * noise * 0.25, 0.0, 1.0);
      const double c = std::clamp(1.0 - d * 1.6, 0.0, 1.0);
      const auto mix = [&](int a, int b) { return int((a * c + b * (1.0 - c)) * (0.35 + 0.65 * level)); };
      p.Set(x, y, Argb(int(255 * f * level), mix(cr, er), mix(cg, eg), mix(cb, eb)));
    }
}

void Dirt(TgaPicture& p, double level) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool clod = ((x / 6) * 7 + (y / 6) * 13) % 5 == 0 && std::hypot(x - 31.5, y - 31.5) < 30.0;
      p.Set(x, y, clod ? Argb(int(255 * level), 96, 70, 40) : Argb(0, 0, 0, 0));
    }
}

void Ring(TgaPicture& p, double level) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
      const double f = std::clamp(1.0 - std::fabs(d - 0.8) * 8.0, 0.0, 1.0) * level;
      p.Set(x, y, Argb(int(255 * f), 240, 235, 220));
    }
}

}  // namespace

bool GenerateModelTexture(Params& params, std::vector<std::uint8_t>& out) {
  const std::string art = params.Text("art", "");
  const double level = std::clamp(params.Number("level", 1.0), 0.0, 1.0);
  if (!params.error.empty()) return false;
  TgaPicture p;
  p.Resize(64, 64, 32);
  if (art == "skin") Skin(p);
  else if (art == "skinmask") Skin(p), TintMask(p);
  else if (art == "tankskin") TankSkin(p);
  else if (art == "tankskinmask") TankSkin(p), TintMask(p);
  else if (art == "asvskin") AsvSkin(p);
  else if (art == "asvskinmask") AsvSkin(p), TintMask(p);
  else if (art == "heliskin") HeliSkin(p);
  else if (art == "heliskinmask") HeliSkin(p), TintMask(p);
  else if (art == "jeepskin") JeepSkin(p);
  else if (art == "jeepskinmask") JeepSkin(p), TintMask(p);
  else if (art == "jetskin") JetSkin(p);
  else if (art == "jetskinmask") JetSkin(p), TintMask(p);
  else if (art == "ptboatskin") PtBoatSkin(p);
  else if (art == "ptboatskinmask") PtBoatSkin(p), TintMask(p);
  else if (art == "scorched") Scorched(p);
  else if (art == "building") Building(p);
  else if (art == "walls") Walls(p);
  else if (art == "wallsmask") Walls(p), TintMask(p);
  else if (art == "padmark") PadMark(p);
  else if (art == "padmarkmask") PadMark(p), TintMask(p);
  else if (art == "buildingmask") Building(p), TintMask(p);
  else if (art == "glass") Glass(p);
  else if (art == "tread") Tread(p);
  else if (art == "concrete") Concrete(p);
  else if (art == "glow") Glow(p);
  else if (art == "foliage") Foliage(p);
  else if (art == "sun") Sun(p);
  else if (art == "flaredisc") FlareDisc(p);
  else if (art == "flarering") FlareRing(p);
  else if (art == "flarehex") FlareHex(p);
  else if (art == "fireball") Cloud(p, level, 255, 240, 160, 230, 90, 20, 1.0);
  else if (art == "flak") Cloud(p, level, 255, 170, 60, 50, 45, 40, 1.2);
  else if (art == "dust") Cloud(p, level, 215, 190, 140, 170, 145, 100, 0.8);
  else if (art == "dirt") Dirt(p, level);
  else if (art == "ring") Ring(p, level);
  else if (art == "puff") Cloud(p, level, 255, 255, 255, 225, 225, 225, 0.6);
  else if (art == "spark") Cloud(p, level, 255, 255, 230, 255, 200, 120, 0.4);
  else {
    params.error = "art=" + art + " is none of skin, skinmask, tankskin, tankskinmask, asvskin, asvskinmask, heliskin, heliskinmask, ptboatskin, ptboatskinmask, scorched, building, "
                   "buildingmask, walls, wallsmask, padmark, padmarkmask, glass, tread, concrete, glow, foliage, sun, flaredisc, flarering, flarehex, fireball, flak, dust, dirt, ring, puff, spark";
    return false;
  }
  out = EncodeTga(p);
  return true;
}

}  // namespace mkdata
