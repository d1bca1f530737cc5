// The computer player's aircraft dispatch: a target vehicle near any carrier is let
// go, then the helicopter's or the jet's step runs.
#include <algorithm>
#include <cmath>

#include "game/core/data/db_schema.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/paths/path_search.h"
#include "game/world/game_object.h"
#include "interface/vehicle.h"

namespace {

// A difference as a whole number, held to the int range (a point off any map must
// not overflow).
int Whole(float v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(v, -2.0e9f, 2.0e9f));
}

}  // namespace

int NearestCarrierDistance(const Vec3& point) {
  int best = 99999;
  ObjectManager* carriers = g_carrierManager;
  if (!carriers) return best;
  // The manager answers its active carriers first, then the dormant ones.
  for (GameObject* c = carriers->ManagerFirstObject(); c; c = carriers->ManagerNextObject(c)) {
    const Mat34* m = c->GetMatrix();
    if (!m) continue;
    const Vec3 at = m->Translation();
    best = std::min(best, ApproxDistance(Whole(point.x - at.x), Whole(point.z - at.z), 0));
  }
  return best;
}

void CPUMoveToAir(Brain* brain) {
  if (!brain || !brain->vehicle) return;
  StrategyState* s = brain->owner ? &brain->owner->strategy : nullptr;
  if (s && s->targetVehicle) {
    const Mat34* m = s->targetVehicle->GetMatrix();
    if (m && float(NearestCarrierDistance(m->Translation())) < g_worldSettings.obj_missile.carrier_range)
      s->targetVehicle = nullptr;
  }
  switch (brain->vehicle->type) {
    case kObjectHeli: CPUFlyHeli(brain); break;
    case kObjectJet: CPUFlyJet(brain); break;
    default: CpDebugPrint("Error: CPUMoveToAir()"); break;
  }
}

void AirMoveOnAlongRoutes(Brain* brain, const Vec3& at, float cell) {
  if (brain->gridPath) {
    const Vec3 node{float(brain->gridPath->x) * cell + cell / 2, at.y, float(brain->gridPath->y) * cell + cell / 2};
    if (std::hypot(node.x - at.x, node.z - at.z) < 25.0f) brain->gridPath = brain->gridPath->next;
  }
  if (brain->localPath &&
      std::hypot(brain->localPath->x - at.x, brain->localPath->z - at.z) < brain->arrivalRadius) {
    brain->localPath = brain->localPath->next;
    if (!brain->localPath) BrainFreePoints(&brain->localPath, &brain->localPathHead);
  }
}

void AirEndStep(Brain* brain) {
  if (!brain->gridPath && !brain->localPath) {
    brain->input = ParticipantInput{};
    FreePath(brain->gridPathHead ? brain->gridPathHead : brain->gridPath);
    brain->gridPath = brain->gridPathHead = nullptr;
    BrainFreePoints(&brain->localPath, &brain->localPathHead);
    BrainPostEvent(brain, kBrainEventOrderDone);
  } else {
    BrainPostEvent(brain, kBrainEventMoveAgain);
  }
  BrainSendInput(brain);
}
