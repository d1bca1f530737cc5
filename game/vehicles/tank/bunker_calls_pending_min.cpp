// Until the bunkers and wrecks are merged: the lift always takes the tank, at the
// bunker's origin with heading 0, and no wreck is left.
#include "common/math_types.h"
#include "interface/game_object.h"
#include "interface/vehicle.h"

class Hulk;

int BunkerLiftRaise(GameObject* bunker, Vehicle*) { return bunker ? 1 : 0; }

Vec3* BunkerLiftPosition(GameObject* bunker, float offset, Vec3* out, float* heading) {
  static Vec3 s_point;
  if (!out) out = &s_point;
  *out = Vec3{};
  if (bunker && bunker->GetInstance()) *out = bunker->GetMatrix()->Translation();
  out->y += offset;
  if (heading) *heading = 0.0f;
  return out;
}

float BunkerLiftHeight(GameObject* bunker, float offset) {
  Vec3 p;
  BunkerLiftPosition(bunker, offset, &p, nullptr);
  return p.y;
}

Hulk* SpawnHulk(ObjectManager*, const ModelInstance&, const ModelPart&, int, int, const Vec3&, const Vec3&) {
  return nullptr;
}
