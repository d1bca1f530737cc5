/*
 * Turns a 256-colour palette into lookup tables, so that darkening, mixing, fog and sky drawing
 * become index look-ups instead of arithmetic on colours. Table entries come from one
 * nearest-colour search, run over the palette's channels laid out as floats. BuildShadeTables
 * keeps a copy of its palette, which the fog and sky builds fall back on when the display offers
 * none, so a palette must be known before either of them can fill anything. BuildSkyGradient must
 * run before DrawSkyGradient, which only picks ready-made four-pixel patterns and writes them to
 * the locked drawing surface.
 */
#include "screen/soft/palette_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/core/draw/colour_tables.h"
#include "screen/core/draw/draw_state.h"
#include "screen/soft/pictures.h"
#include "screen/soft/rasteriser.h"

std::uint8_t ShadeTable[64][256];
std::uint8_t BlendTable[256][256];
std::uint8_t FogTable[64][256];
std::uint8_t FogShadeTable[64][256];
std::uint8_t EffectColorIndexTable[64];
std::uint8_t ColorEntryIndexTable[26];
std::uint8_t Color2DIndexTable[9];
SkyGradientPatterns SkyGradientTable;

namespace {

plat::PaletteEntries g_tablePalette{};
bool g_haveTablePalette = false;
int g_fogBuilds = 0;

// The palette the tables are built from: the display's while its background
// picture exists, else the one last given to BuildShadeTables.
bool ReadTablePalette(plat::PaletteEntries& out) {
  if (g_display.background && g_display.palette) {
    out = g_display.palette->entries();
    return true;
  }
  // With neither source, `out` stays untouched and the callers leave their tables as they were.
  if (!g_haveTablePalette) return false;
  out = g_tablePalette;
  return true;
}

// Shade level 0 is applied first and the fog second, so both tables must hold their new contents
// by now. That is why the two builders call this as their last step.
void BuildFogShadeTable() {
  for (int k = 0; k < 64; ++k)
    for (int i = 0; i < 256; ++i) FogShadeTable[k][i] = FogTable[k][ShadeTable[0][i]];
}

std::uint32_t Rgb(int r, int g, int b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); }
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace

namespace {

// A palette's channels side by side, for the nearest-colour search. As floats: the
// squared distances are whole numbers below 2^24, exact in a float, and floats are
// multiplied several lanes at a time on every x86-64 processor.
struct PaletteChannels {
  float r[256], g[256], b[256];
  explicit PaletteChannels(const plat::PaletteEntry* entries, int count = 256) {
    for (int i = 0; i < 256; ++i) {
      // Entries from `count` on are not read, so the caller's array may be shorter than 256. They
      // become black here, and the search has to leave them out by its own count.
      const bool used = i < count;
      r[i] = used ? entries[i].red : 0.0f, g[i] = used ? entries[i].green : 0.0f, b[i] = used ? entries[i].blue : 0.0f;
    }
  }
};

// The nearest of the first `count` entries: the first entry closer than a squared
// distance of 5 (near enough: the search stops there), else the first of the
// closest. Four entries at a time: their distances and the least of them, then the
// first four that hold an entry below the mark.
std::uint8_t NearestIndex(const PaletteChannels& p, std::uint32_t rgb, int count) {
  if (count <= 0) return 0;
  count = std::min(count, 256);
  const float r = float((rgb >> 16) & 255), g = float((rgb >> 8) & 255), b = float(rgb & 255);
  alignas(16) float d[256];
  constexpr float kBeyond = 1e9f;  // farther than any entry: the unused ones
#if defined(__SSE2__)
  const __m128 vr = _mm_set1_ps(r), vg = _mm_set1_ps(g), vb = _mm_set1_ps(b);
  __m128 least = _mm_set1_ps(kBeyond);
  // The loop runs over all 256 slots whatever the count, so every group that is loaded again below
  // has been written.
  for (int i = 0; i < 256; i += 4) {
    const __m128 dr = _mm_sub_ps(vr, _mm_loadu_ps(p.r + i)), dg = _mm_sub_ps(vg, _mm_loadu_ps(p.g + i));
    const __m128 db = _mm_sub_ps(vb, _mm_loadu_ps(p.b + i));
    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)), _mm_mul_ps(db, db));
    // With a count of 9, for example, the group 8..11 keeps lane 0 and has lanes 1 to 3 pushed out
    // of reach.
    if (i + 4 > count) {  // the entries from `count` on take no part
      alignas(16) float lane[4];
      _mm_store_ps(lane, v);
      for (int k = 0; k < 4; ++k)
        if (i + k >= count) lane[k] = kBeyond;
      v = _mm_load_ps(lane);
    }
    _mm_store_ps(d + i, v);
    least = _mm_min_ps(least, v);
  }
  // Swapping the halves and then the neighbours leaves the least of the four lanes in lane 0.
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
  const float smallest = _mm_cvtss_f32(least);
  // Distances are whole numbers, so adding 0.5 admits only entries equal to the least. Below 5 the
  // order decides instead: with distances 9, 4, 0 the answer is index 1, although index 2 matches
  // exactly.
  const __m128 wanted = _mm_set1_ps(smallest < 5.0f ? 5.0f : smallest + 0.5f);  // the first entry below this
  // Bit k of the mask stands for lane k, so the lowest set bit is the earliest entry of the group.
  for (int i = 0; i < count; i += 4)
    if (const int below = _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(d + i), wanted)))
      return std::uint8_t(i + __builtin_ctz(unsigned(below)));
  return 0;
#else
  float smallest = kBeyond;
  for (int i = 0; i < count; ++i) {
    const float dr = r - p.r[i], dg = g - p.g[i], db = b - p.b[i];
    d[i] = dr * dr + dg * dg + db * db;
    smallest = std::min(smallest, d[i]);
  }
  const float wanted = smallest < 5.0f ? 5.0f : smallest + 0.5f;
  for (int i = 0; i < count; ++i)
    if (d[i] < wanted) return std::uint8_t(i);
  return 0;
#endif
}

}  // namespace

std::uint8_t NearestPaletteIndex(const plat::PaletteEntry* entries, std::uint32_t rgb, int count) {
  count = std::clamp(count, 0, 256);
  return NearestIndex(PaletteChannels(entries, count), rgb, count);
}

void BuildShadeTables(const plat::PaletteEntries& palette) {
  // Stands before the early return, so it is reset even when the palette is unchanged.
  CurrentColorIndex = 0;
  // The tables depend on the palette only: built once per palette, not again each
  // time the same palette is set.
  if (g_haveTablePalette && std::memcmp(g_tablePalette.data(), palette.data(), sizeof palette) == 0) return;
  g_tablePalette = palette;
  g_haveTablePalette = true;
  const plat::PaletteEntry* p = palette.data();
  const PaletteChannels channels(p);
  // Darkened and mixed colours repeat often: each colour's nearest entry is kept in a
  // small direct-mapped memo (whole colour as the key), with the same answers.
  static std::uint32_t memoKey[4096];
  static std::uint8_t memoIndex[4096];
  // The memo is static and still holds the last palette's indexes, so it must be emptied for each
  // build. The filler has a non-zero top byte and therefore cannot equal a 24-bit colour.
  std::fill(std::begin(memoKey), std::end(memoKey), 0xFFFFFFFFu);
  auto nearest = [&](std::uint32_t rgb) {
    const std::uint32_t slot = (rgb * 0x9E3779B1u) >> 20;  // 12 bits: greys do not all meet in one slot
    if (memoKey[slot] != rgb) memoKey[slot] = rgb, memoIndex[slot] = NearestIndex(channels, rgb, 256);
    return memoIndex[slot];
  };
  for (int k = 0; k < 64; ++k) {
    // Level 0 takes away 1/64 and level 63 everything, which gives black. A red of 200 becomes 197
    // at level 0 (3.125 is cut to 3) and 100 at level 31.
    const double f = (k + 1) / 64.0;
    for (int i = 0; i < 256; ++i) {
      const int r = Clamp255(p[i].red - int(p[i].red * f));
      const int g = Clamp255(p[i].green - int(p[i].green * f));
      const int b = Clamp255(p[i].blue - int(p[i].blue * f));
      ShadeTable[k][i] = nearest(Rgb(r, g, b));
    }
  }
  // Starting b at a visits each pair once, which nearly halves the searches. Halves are cut off:
  // 255 and 0 mix to 127.
  for (int a = 0; a < 256; ++a)
    for (int b = a; b < 256; ++b) {
      const std::uint8_t v = nearest(Rgb(int((p[a].red + p[b].red) * 0.5), int((p[a].green + p[b].green) * 0.5),
                                         int((p[a].blue + p[b].blue) * 0.5)));
      BlendTable[a][b] = BlendTable[b][a] = v;  // the mix is symmetric
    }
  // The top byte must be masked off, because it is part of the memo key: 0xFFFFFFFF would match an
  // empty slot and return a stale index.
  for (int i = 0; i < 64; ++i) EffectColorIndexTable[i] = nearest(TranslucentColourTable[i] & 0xFFFFFFu);
  for (int i = 0; i < 26; ++i) ColorEntryIndexTable[i] = nearest(ColorPalette[i] & 0xFFFFFFu);
  // Limited to the first 236 entries, so it cannot share the memo, whose answers come from all
  // 256.
  for (int i = 0; i < 9; ++i) Color2DIndexTable[i] = NearestPaletteIndex(p, Color2DTable[i], 236);
  BuildFogShadeTable();
}

std::uint8_t DisplayPaletteIndex(std::uint32_t rgb) {
  plat::PaletteEntries palette;
  if (!ReadTablePalette(palette)) return 0;
  return NearestPaletteIndex(palette.data(), rgb, 236);
}

bool HaveDisplayPalette() {
  plat::PaletteEntries palette;
  return ReadTablePalette(palette);
}

void ShadeTables() {
  if (!g_display.background || !g_display.palette) return;
  BuildShadeTables(g_display.palette->entries());
}

void RasterFog(int name, const float colour[4]) {
  (void)name;
  // The comparison covers the fourth component too, so a change of that one alone also rebuilds
  // the table, although the build reads only the first three.
  bool changed = false;
  for (int i = 0; i < 4; ++i)
    if (g_raster.fogColor[i] != colour[i]) changed = true;
  if (!changed) return;
  // Stored before the build, which reads the colour from g_raster and not from an argument.
  for (int i = 0; i < 4; ++i) g_raster.fogColor[i] = colour[i];
  BuildFogTable();
}

void SetFogColorPacked(std::uint32_t v) {
  const float colour[4] = {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f,
                           float(v >> 24) / 255.0f};
  RasterFog(kGlFogColor, colour);
}

void BuildFogTable() {
  plat::PaletteEntries palette;
  if (!ReadTablePalette(palette)) return;
  ++g_fogBuilds;
  const int fr = int(g_raster.fogColor[0] * 255.0f);
  const int fg = int(g_raster.fogColor[1] * 255.0f);
  const int fb = int(g_raster.fogColor[2] * 255.0f);
  const plat::PaletteEntry* p = palette.data();
  const PaletteChannels channels(p);
  for (int k = 0; k < 64; ++k) {
    // The squared weight keeps near levels faint: level 31 gives 0.25 and level 63 gives 1, the
    // pure fog colour. A red of 100 under a fog red of 200 becomes 125 at level 31.
    const double f = ((k + 1) / 64.0) * ((k + 1) / 64.0);
    for (int i = 0; i < 256; ++i) {
      const int r = Clamp255(p[i].red + int((fr - p[i].red) * f));
      const int g = Clamp255(p[i].green + int((fg - p[i].green) * f));
      const int b = Clamp255(p[i].blue + int((fb - p[i].blue) * f));
      FogTable[k][i] = NearestIndex(channels, Rgb(r, g, b), 256);
    }
  }
  BuildFogShadeTable();
}

int FogTableBuildCount() { return g_fogBuilds; }

void BuildSkyGradient(int red, int green, int blue, std::uint32_t horizon) {
  plat::PaletteEntries palette;
  if (!ReadTablePalette(palette)) return;
  const int dr = int((horizon >> 16) & 255) - red;
  const int dg = int((horizon >> 8) & 255) - green;
  const int db = int(horizon & 255) - blue;
  std::uint8_t solid[64];
  // Entry 0 is the starting colour, while entry 63 stops one step short of the horizon: from 0
  // towards 255 it reaches 63 * 255 / 64 = 251. Multiplying before dividing keeps small
  // differences from vanishing.
  for (int i = 0; i < 64; ++i)
    solid[i] = NearestPaletteIndex(palette.data(),
                                   Rgb(Clamp255(red + i * dr / 64), Clamp255(green + i * dg / 64),
                                       Clamp255(blue + i * db / 64)),
                                   256);
  auto pattern = [](std::uint32_t b0, std::uint32_t b1, std::uint32_t b2, std::uint32_t b3) {
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
  };
  for (int i = 0; i < 64; ++i) SkyGradientTable.odd[i] = pattern(solid[i], solid[i], solid[i], solid[i]);
  // Dither the ends of every run of equal entries towards its neighbours.
  int previous = -1;
  for (int start = 0; start < 64;) {
    int end = start;
    while (end < 64 && solid[end] == solid[start]) ++end;
    const std::uint32_t v = solid[start];
    const std::uint32_t p = previous < 0 ? v : std::uint32_t(previous);
    const std::uint32_t n = end < 64 ? solid[end] : v;
    // A quarter of the run is dithered at each end. A run of 8 gets 2 mixed entries, 4 solid, 2
    // mixed; a run shorter than 4 stays solid. The first and last runs lack a neighbour and mix
    // with themselves, which changes nothing.
    const int q = (end - start) >> 2;
    for (int i = start; i < start + q; ++i) SkyGradientTable.odd[i] = pattern(p, v, p, v);
    for (int i = end - q; i < end; ++i) SkyGradientTable.odd[i] = pattern(v, n, v, n);
    previous = int(v);
    start = end;
  }
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t o = SkyGradientTable.odd[i];
    const std::uint32_t b1 = (o >> 8) & 255, b2 = (o >> 16) & 255, b3 = o >> 24;
    // The odd row's pattern moved by one pixel, so p,v,p,v becomes v,p,v,p and the two rows form a
    // checkerboard. Byte 2 can stand in for byte 0 because the patterns repeat every two pixels.
    SkyGradientTable.even[i] = pattern(b1, b2, b3, b2);
  }
}

int SkyGradientIndex(float x, float y, float z) {
  float d = std::sqrt(x * x + (y - 1000.0f) * (y - 1000.0f) + z * z);
  // The distance is measured from the point 1000 straight up. A level direction of length 1000
  // lies about 1414.2 away and would give index 64; 1413 gives 63.
  if (d >= 1414.0f) d = 1413.0f;
  return int(d * 64.0f * 0.0007072136f);
}

void DrawSkyGradient(const SkyGradientView& camera) {
  if (!g_display.drawing) return;
  const float* m = camera.matrix;
  const float tx = camera.kx, ty = camera.ky;
  // Rays through the view's corners at depth 1000, turned into world space by the matrix rows; the
  // camera's position plays no part. With the default matrix and factors the top corners give
  // index 55 and the bottom ones are held at 63.
  const float corners[4][3] = {{-1000 * tx, 1000 * ty, 1000},
                               {1000 * tx, 1000 * ty, 1000},
                               {1000 * tx, -1000 * ty, 1000},
                               {-1000 * tx, -1000 * ty, 1000}};
  int index[4];
  for (int c = 0; c < 4; ++c) {
    const float x = corners[c][0], y = corners[c][1], z = corners[c][2];
    index[c] = SkyGradientIndex(x * m[0] + y * m[3] + z * m[6], x * m[1] + y * m[4] + z * m[7],
                                x * m[2] + y * m[5] + z * m[8]);
  }
  int left = camera.left, top = camera.top, right = camera.right, bottom = camera.bottom;
  if (g_lowResolution) {
    left /= 2;
    top /= 2;
    right /= 2;
    bottom /= 2;
  }
  const int rows = bottom - top + 1, width = right - left + 1;
  // Also protects the divisions by rows and width below.
  if (rows <= 0 || width <= 0) return;
  LockSurface();
  if (!g_surfaceLock.locked) return;
  const plat::SurfaceDesc& desc = g_surfaceLock.desc;
  // Indexes are 16.16 fixed point; the clamp keeps the look-up inside the 64 patterns.
  auto pick = [](std::int32_t fixed) {
    const int i = fixed >> 16;
    return i < 0 ? 0 : i > 63 ? 63 : i;
  };
  // Row ends interpolate from the top corners (0 top-left, 1 top-right) to the
  // bottom corners (3 bottom-left, 2 bottom-right).
  std::int32_t leftIndex = index[0] * 65536, rightIndex = index[1] * 65536;
  const std::int32_t leftStep = ((index[3] - index[0]) * 65536) / rows;
  const std::int32_t rightStep = ((index[2] - index[1]) * 65536) / rows;
  for (int row = top; row <= bottom; ++row, leftIndex += leftStep, rightIndex += rightStep) {
    // Skipped rows still advance both ends in the loop header, so a view partly off the surface
    // keeps its gradient in place.
    if (row < 0 || row >= desc.height) continue;
    const std::uint32_t* table = (row & 1) ? SkyGradientTable.odd : SkyGradientTable.even;
    std::uint8_t* line = desc.pixels + std::size_t(row) * desc.pitch;
    // The change over four pixels, since one pattern covers four.
    const std::int32_t step = std::int32_t((std::int64_t(rightIndex - leftIndex) * 4) / width);
    std::int32_t current = leftIndex;
    auto put = [&](int x, std::uint8_t v) {
      if (x >= 0 && x < desc.width) line[x] = v;
    };
    int x = left;
    // Single pixels up to a column divisible by four, so that whole patterns start at the same
    // phase in every row. They use only byte 0 of the pattern.
    for (; x <= right && (x & 3) != 0; ++x, current += step / 4) put(x, std::uint8_t(table[pick(current)]));
    for (; x + 3 <= right; x += 4, current += step) {
      const std::uint32_t word = table[pick(current)];
      for (int k = 0; k < 4; ++k) put(x + k, std::uint8_t(word >> (8 * k)));
    }
    for (; x <= right; ++x) put(x, std::uint8_t(table[pick(current)]));
  }
  UnlockSurface();
}
