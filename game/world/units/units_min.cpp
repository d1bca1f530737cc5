// Until the units are built: their pools are empty and the session's calls do nothing,
// except that each colour with a bunker complex is in play: the complex stands in for
// its bunker (no lift, no vehicles, no state): its lift refuses every vehicle.
#include "game/world/units/units.h"

#include "common/terrain.h"
#include "game/players/game_session.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "interface/game_object.h"

namespace {

class BunkerStandIn : public GameObject {
 public:
  Complex* complex = nullptr;
  ModelInstance* GetInstance() override { return complex->object.instance(); }
  Mat34* GetMatrix() override { return MapObjectMatrix(&complex->object); }
};
BunkerStandIn s_bunkers[kMaxParticipants];

}  // namespace

Result BuildBunkers() {
  if (!g_currentGame) return kResultOk;
  for (Complex* c = ComplexFirstOfKind(kKindBunker); c; c = ComplexNextOfKind(c)) {
    const int colour = c->object.colour;
    if (colour >= kMaxParticipants || g_currentGame->participants[colour].bunker) continue;
    s_bunkers[colour].complex = c;
    g_currentGame->participants[colour].bunker = &s_bunkers[colour];
  }
  return kResultOk;
}
Result BuildCarriers(ObjectManager*) { return kResultOk; }
Result BuildHulkPool(ObjectManager*) { return kResultOk; }
Result BuildFlags(ObjectManager*) { return kResultOk; }
void CarriersRetireUnowned(ObjectManager*) {}
void FlagChooseHidingTower(int) {}
void FlagDrop(Flag*) {}

BunkerStandInCalls g_bunkerStandInCalls;

void BunkerWake(GameObject* bunker) {
  if (bunker) ++g_bunkerStandInCalls.wakes;
}

int BunkerLiftLower(GameObject* bunker, Vehicle*) {
  if (!bunker) return 0;
  ++g_bunkerStandInCalls.lowers;
  return g_bunkerStandInCalls.liftAccepts ? 1 : 0;
}
