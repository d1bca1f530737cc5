// RenderMapOpen and RenderMapClose: the map the game loaded is bound in the module's
// own terrain library and prepared for drawing in place (texture coordinates in the
// module's units, every normal index of the cells and the tiles' light data turned
// into a shade byte). The preparation changes the game's record, so it is done once
// per loaded map: the record carries a flag, and a second open of the same record
// binds it again without converting shades into shades.
#include "screen/core/module/back_end.h"
#include "screen/core/world/render_map.h"

#include <algorithm>
#include <vector>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/draw/contents.h"
#include "screen/core/hud/hud.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/normal_table.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_content.h"

TerrainLight g_terrainLight;

namespace {

MapData* s_boundMap = nullptr;

// The basic fields the terrain drawing indexes by; a record that breaks them is not
// bound (the loader guarantees them for every map it hands over).
bool MapIsUsable(const MapData& m) {
  return m.width >= 1 && m.width <= kMapGridSize && m.height >= 1 && m.height <= kMapGridSize &&
         m.cellSize > 0.0f && m.altitudes && m.cells && m.cellCount >= 0 && m.cellCount <= kMapGridCells &&
         m.texCoordCount >= 0 && (m.texCoordCount == 0 || m.texCoords) && m.tileEntryCount >= 0 &&
         (m.tileEntryCount == 0 || m.tileEntries);
}

// Every light byte of the tile entries, each byte once even when entries share their
// light data.
void RelightTileEntries(const MapData& m, const std::uint8_t shade[256]) {
  std::vector<std::uint8_t*> bytes;
  for (int i = 0; i < m.tileEntryCount; ++i) {
    const TileEntry& e = m.tileEntries[i];
    if (!e.light || !e.shape || e.shape->vertexCount <= 4) continue;
    for (int k = 0; k < e.shape->vertexCount - 4; ++k) bytes.push_back(e.light + k);
  }
  std::sort(bytes.begin(), bytes.end());
  bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
  for (std::uint8_t* b : bytes) *b = shade[*b];
}

}  // namespace

MapData* RenderBoundMap() { return s_boundMap; }

void TerrainLightSetup() {
  float ambient = 0.15f, sun = 0.85f, rise = 40.0f * kPi / 180.0f, angle = 0.0f;
  float shadowRise = rise, shadowAngle = 0.0f;
  if (const WorldSettings* w = g_screen.world) {
    ambient = w->world.ambient_light;
    sun = w->world.sun_light;
    rise = w->world.sun_rise;
    angle = w->world.sun_angle;
    shadowRise = w->world.shadow_sun_rise;
    shadowAngle = w->world.shadow_sun_angle;
  }
  TerrainLight& l = g_terrainLight;
  l.ambientShade = ambient * 256.0f;
  l.sunShade = sun * 256.0f;
  VectorFromAngles(&l.sunDirection, -rise, angle, 1.0f);
  VectorFromAngles(&l.shadowDirection, -shadowRise, shadowAngle, 1.0f);
  g_worldLightDirection[0] = l.sunDirection.x;
  g_worldLightDirection[1] = l.sunDirection.y;
  g_worldLightDirection[2] = l.sunDirection.z;
}

float LightIntensity(const Vec3& normal) {
  const TerrainLight& l = g_terrainLight;
  const float d = Vec3Dot(l.sunDirection, normal);
  if (!(d >= 0.0f)) return l.ambientShade;
  const float shade = l.ambientShade + d * l.sunShade;
  return shade > 255.0f ? 255.0f : shade;
}

void BuildShadeTable(std::uint8_t shade[256]) {
  for (int i = 0; i < 256; ++i) {
    float s = 0.0f;
    if (i < MVNORMALBYTE::m_NormalTableCount) s = LightIntensity(MVNORMALBYTE::m_NormalTable[i]);
    // Settings may make the sum negative or not a number: such shades are black.
    shade[i] = s >= 255.0f ? 255 : (s > 0.0f ? std::uint8_t(int(s)) : 0);
  }
}

float CoreMapTexCoordScale() { return 256.0f; }

Result RenderMapOpen(MapData* map) {
  if (!map) return kResultBadArgument;
  if (!MapIsUsable(*map)) {
    ModulePrint("ERROR: RenderMapOpen: the map record is damaged (size %d x %d, cell size %g)\n", int(map->width),
                int(map->height), double(map->cellSize));
    return kResultBadArgument;
  }
  // The textures whose scheme letter no longer fits the world's are reloaded first.
  BackEnd().ReloadSchemeTextures();
  TerrainSetMap(map);
  TerrainBuildHeadingMatrices();
  TerrainSetHeightTable(map->altitudes);
  TerrainLightSetup();

  if (!map->screenPrepared) {
    const float scale = BackEnd().MapTexCoordScale();
    if (scale != 1.0f) {
      for (int i = 0; i < map->texCoordCount; ++i) {
        map->texCoords[i].u *= scale;
        map->texCoords[i].v *= scale;
      }
    }
    std::uint8_t shade[256];
    BuildShadeTable(shade);
    for (int i = 0; i < map->cellCount; ++i) map->cells[i].light = shade[map->cells[i].light];
    RelightTileEntries(*map, shade);
    map->screenPrepared = 1;
  }

  s_boundMap = map;
  SetLineWindowMap(map);
  const float cloudHeight = g_screen.world ? g_screen.world->world.cloud_height : 1000.0f;
  SetCloudPlanes(cloudHeight, map->cellSize, map);
  // The radar picture and icons; the map stays bound when the picture cannot be made.
  return BuildRadarPicture(map) == 0 ? kResultOk : kResultFail;
}

void RenderMapClose() {
  TerrainSetHeightTable(nullptr);
  TerrainSetMap(nullptr);
  s_boundMap = nullptr;
  SetLineWindowMap(nullptr);
  ForgetRadarMap();
}
