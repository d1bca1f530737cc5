// Until the computer player's tactics are built, every mode plays the same least
// tactics: in the bunker, with no order running, take a ground vehicle (a tank, else
// an ASV, else a jeep) out towards the nearest enemy bunker. With a vehicle out
// nothing is ordered.
#include "game/players/computer/strategy/tactics.h"

#include <cmath>

#include "game/players/computer/brain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/participant.h"
#include "interface/vehicle.h"

namespace {

Vec3 PositionOf(GameObject* object) {
  const Mat34* m = object ? object->GetMatrix() : nullptr;
  return m ? m->Translation() : Vec3{};
}

void LeastTactics(StrategyState* s) {
  Participant* own = StrategyParticipant(s);
  if (s->vehicle || !s->brain || !own || !own->bunker) return;
  int kind = 0;
  for (int k : {kObjectTank, kObjectAsv, kObjectJeep})
    if (own->vehiclesLeft[k - kObjectHeli] > 0) {
      kind = k;
      break;
    }
  if (kind == 0) return;
  const Vec3 home = PositionOf(own->bunker);
  GameObject* target = nullptr;
  float best = 0.0f;
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p == own || !p->bunker || p->team == own->team) continue;
    const Vec3 at = PositionOf(p->bunker);
    const float d = std::hypot(at.x - home.x, at.z - home.z);
    if (!target || d < best) {
      target = p->bunker;
      best = d;
    }
  }
  if (!target) return;
  s->chosenKind = kind;
  BuildCostGrid(std::uint8_t(kind));
  s->busy = 1;
  s->order = kOrderAttack;
  const Vec3 at = PositionOf(target);
  const float cell = g_costGrid.cellSize > 0.0f ? g_costGrid.cellSize : 1.0f;
  s->brain->targetCellX = int(at.x / cell) & 0xFF;
  s->brain->targetCellZ = int(at.z / cell) & 0xFF;
  BrainPostEvent(s->brain, kBrainEventPlan);
}

}  // namespace

void StrategyRaidTactics(StrategyState* s) { LeastTactics(s); }
void StrategyFlagRunTactics(StrategyState* s) { LeastTactics(s); }
void StrategyAttackTactics(StrategyState* s) { LeastTactics(s); }
