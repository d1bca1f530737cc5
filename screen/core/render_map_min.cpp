// Least version of the terrain drawing's map binding: the module holds no map yet.
// The terrain drawing replaces this file.
#include "common/terrain.h"
#include "interface/screen_exports.h"
#include "screen/core/texture_store.h"

Result RenderMapOpen(MapData* map) {
  if (!map) return kResultBadArgument;
  // The textures whose scheme letter no longer fits the world's are reloaded first.
  ReloadSchemeTextures();
  // The module's own copy of the terrain library serves the map from now on.
  TerrainSetMap(map);
  TerrainSetHeightTable(map->altitudes);
  return kResultOk;
}

void RenderMapClose() {
  TerrainSetHeightTable(nullptr);
  TerrainSetMap(nullptr);
}
