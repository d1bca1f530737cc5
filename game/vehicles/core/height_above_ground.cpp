/*
 * Subtracts the bound map's terrain height under an object from its own height, giving 0 without a
 * matrix.
 */
#include "game/vehicles/core/height_above_ground.h"

#include "common/terrain.h"
#include "interface/game_object.h"

float HeightAboveGround(GameObject* object) {
  if (!object) return 0.0f;
  const Mat34* m = object->GetMatrix();
  if (!m) return 0.0f;
  const Vec3 p = m->Translation();
  return p.y - TerrainHeight(TerrainBoundMap(), p.x, p.z);
}
