// Wrecks.
#include "game/world/objects/hulk.h"

Hulk* SpawnHulk(ObjectManager*, const ModelInstance&, const ModelPart&, int, int, const Vec3&, const Vec3&) {
  return nullptr;
}
