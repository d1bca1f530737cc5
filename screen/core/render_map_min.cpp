// Least version of the terrain drawing's map binding: the module holds no map yet.
// The terrain drawing replaces this file.
#include "interface/screen_exports.h"
#include "screen/core/texture_store.h"

Result RenderMapOpen(MapData* map) {
  if (!map) return kResultBadArgument;
  // The textures whose scheme letter no longer fits the world's are reloaded first.
  ReloadSchemeTextures();
  return kResultOk;
}

void RenderMapClose() {}
