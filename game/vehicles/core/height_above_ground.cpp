#include "game/vehicles/heli/heli_height.h"

#include "common/terrain.h"
#include "interface/game_object.h"

float HeliHeightAboveGround(GameObject* heli) {
  if (!heli) return 0.0f;
  const Mat34* m = heli->GetMatrix();
  if (!m) return 0.0f;
  const Vec3 p = m->Translation();
  return p.y - TerrainHeight(TerrainBoundMap(), p.x, p.z);
}
