// Colour tables of the 8-bit drawing: every colour operation of the fillers is a
// lookup. Darkening (ShadeTable), half-and-half mixing (BlendTable) and distance fog
// (FogTable) are built from the display palette, the core's RGB colours get palette
// indexes, and the dithered sky gradient fills a world view behind the scene.
#pragma once

#include <array>
#include <cstdint>

#include "platform/display/surface.h"

extern std::uint8_t ShadeTable[64][256];
extern std::uint8_t BlendTable[256][256];
extern std::uint8_t FogTable[64][256];
// FogTable[k][ShadeTable[0][i]], the far textured triangles' colour in one look-up;
// rebuilt with either table.
extern std::uint8_t FogShadeTable[64][256];
extern std::uint8_t EffectColorIndexTable[64];
extern std::uint8_t ColorEntryIndexTable[26];
extern std::uint8_t Color2DIndexTable[9];
// The nine colours of the 2D drawing (HUD, map screen): red, green, blue, white,
// grey, black, orange, yellow, dark green.
inline constexpr std::array<std::uint32_t, 9> Color2DTable = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xA8A8A8,
                                                              0x000000, 0xFF8F00, 0xFFFF00, 0x003D2B};

// 64 four-pixel patterns (four palette indexes, byte 0 leftmost) for even and odd rows.
struct SkyGradientPatterns {
  std::uint32_t even[64];
  std::uint32_t odd[64];
};
extern SkyGradientPatterns SkyGradientTable;

// Nearest of the first `count` entries to a colour 0x00RRGGBB.
std::uint8_t NearestPaletteIndex(const plat::PaletteEntry* entries, std::uint32_t rgb, int count);
// The index of the display palette (its ordinary colours, not the transparent or
// owner-colour entries) nearest to a colour 0x00RRGGBB; 0 while there is no palette.
std::uint8_t DisplayPaletteIndex(std::uint32_t rgb);
// True once the display palette (or the one the tables were last built from) is known.
bool HaveDisplayPalette();

// Builds ShadeTable, BlendTable and the index tables from the display palette; does
// nothing while there is no background picture or palette.
void ShadeTables();
// The same from a given palette (also kept for the fog and sky builds when no
// display is open).
void BuildShadeTables(const plat::PaletteEntries& palette);

// Fog colour (four components 0..1; `name` is the fog-colour enumeration and is not
// examined); the fog table is rebuilt only when the colour changes.
void RasterFog(int name, const float colour[4]);
void SetFogColorPacked(std::uint32_t value);  // 0xAARRGGBB
void BuildFogTable();
int FogTableBuildCount();  // how many times the fog table was built

// Sky gradient from the zenith colour to the horizon colour (the world's fog
// colour, 0x00RRGGBB).
void BuildSkyGradient(int red, int green, int blue, std::uint32_t horizon);

// What the sky fill reads of a view's camera: its matrix (rows right, up, forward,
// then the position), the tangent factors of its half angles of view and its pixel
// rectangle (inclusive).
struct SkyGradientView {
  float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  float kx = 0.5f, ky = 0.5f;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
void DrawSkyGradient(const SkyGradientView& camera);
// The gradient index (0 zenith .. 63 horizon) of a corner direction in world space.
int SkyGradientIndex(float x, float y, float z);
