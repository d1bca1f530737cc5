// Bunkers and their vehicle lifts.
#include "game/world/bases/bunker.h"

#include "interface/vehicle.h"

Bunker* AsBunker(GameObject* object) {
  return object && object->type == kObjectBunker ? static_cast<Bunker*>(object) : nullptr;
}

int BunkerLiftRaise(GameObject*, Vehicle*) { return 0; }

Vec3* BunkerLiftPosition(GameObject* bunker, float offset, Vec3* out, float* heading) {
  static Vec3 point;
  Vec3* p = out ? out : &point;
  *p = {};
  if (bunker) {
    if (Mat34* m = bunker->GetMatrix()) *p = m->Translation();
    p->y += offset;
  }
  if (heading) *heading = 0.0f;
  return p;
}

float BunkerLiftHeight(GameObject* bunker, float offset) {
  Mat34* m = bunker ? bunker->GetMatrix() : nullptr;
  return m ? m->Translation().y + offset : 0.0f;
}
