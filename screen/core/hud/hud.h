// The in-game HUD over a local player's world view (DrawHud, declared with the world
// frame's passes), its five textures and the radar picture built from the map.
#pragma once

#include <cstdint>

struct MapData;
struct Texture;

// The HUD's textures, in loading order.
enum HudTextureIndex : int { kHudRadar, kHudSprites, kHudPanel, kHudFont, kHudFlag, kHudTextureCount };
inline constexpr const char* kHudTextureNames[kHudTextureCount] = {"Radar05", "CiCityD1", "SelScrD1", "TeTextD1",
                                                                   "SMFlag"};

// The texture of a role, null when not loaded (or freed since).
Texture* HudTexture(int index);

// Where the map lies in the radar picture: one texel per map cell, the map's cells
// centred in the 256 x 256 picture. World positions become texels by the map's own
// cell size (48 world units without a map): a fixed 48 put the vehicles and icons of a
// map of 32-unit cells at two thirds of their places on its cells. The square of
// `span` texels from (u0, v0) holds the whole map: the map screen shows just that.
struct RadarMapping {
  int offX = 128;
  int offZ = 128;
  float worldPerTexel = 48.0f;
  int span = 256;
  int u0 = 0, v0 = 0;
};
inline constexpr float kRadarWorldPerTexel = 48.0f;
inline constexpr int kRadarPictureSize = 256;
// Texel values of the picture (RGB565).
inline constexpr std::uint16_t kRadarBackground = 0x0012;
inline constexpr std::uint16_t kRadarTerrain3 = 0x3519;
inline constexpr std::uint16_t kRadarLand = 0x03C5;
inline constexpr std::uint16_t kRadarBridge = 0x0000;

RadarMapping RadarMappingOf(const MapData* map);
// The picture column and row of world x and z: column offX + x / cell, row 255 -
// (offZ + z / cell), with cell the mapping's world units per texel. Map cell (x, z) is the texel column offX + x, row 254 - offZ - z,
// the texel these positions fall in; bridge marks and icons use the same mapping.
float RadarColumn(const RadarMapping& m, float x);
float RadarRow(const RadarMapping& m, float z);

// The radar picture of the HUD's map, rows top down, as last built.
const std::uint16_t* RadarPicture();
// The mapping of the HUD's map.
const RadarMapping& HudRadarMapping();

// Opens a map for the HUD (the terrain drawing's RenderMapOpen calls this after it
// has bound the map): remembers it, loads the five HUD textures, builds the radar
// picture into "Radar05" and reads the radar icons once. 0, or 2 when a texture
// cannot be loaded (or map is null).
int BuildRadarPicture(const MapData* map);
// RenderMapClose: the HUD forgets the map.
void ForgetRadarMap();

// Releases the five textures and loads them; 2 at the first failure; then clears
// the texture cache and writes the radar picture; 0.
int LoadHudTextures();
// Rewrites the radar picture from the HUD's map and puts it into the texture: 2 when
// there is no texture, else 0.
int BuildRadarTexture(Texture* radar);
// Releases the five textures (module shutdown, tests).
void ReleaseHudTextures();

// The marker of another vehicle: `point` is its projected screen x, y and w (below 0
// behind the camera); name may be null.
void DrawTargetMarker(const char* name, const float point[3], int colour, int team, int locked);
