// The brain's plan (the Plan event): the wait in the bunker, backing a ground vehicle
// off a bridge deck, the start cell, the route for the kind, and the vehicle request
// and launch once the route exists.
#include <algorithm>
#include <new>

#include "game/players/computer/brain.h"
#include "game/players/computer/checks/checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/world/game_object.h"
#include "interface/vehicle.h"

namespace {

bool IsGroundKind(std::uint32_t type) { return type == kObjectTank || type == kObjectJeep || type == kObjectAsv; }

int ClampCell(int v, int size) { return std::clamp(v, 0, std::max(size - 1, 0)); }

// Requests the strategy's chosen kind and launches it.
void RequestAndLaunch(Brain* brain, int kind) {
  Participant* p = brain->owner ? brain->owner->participant : nullptr;
  if (!p || !g_currentGame) return;
  g_currentGame->GameSessionRequestVehicle(p, kind);
  g_currentGame->GameSessionLaunchVehicle(p);
}

}  // namespace

void BrainPlan(Brain* brain) {
  ComputerPlayer* cp = brain->owner;
  if (!cp) return;
  StrategyState& s = cp->strategy;
  Participant* p = cp->participant;
  Vehicle* v = brain->vehicle;
  const std::uint32_t now = CpGameTime();

  // 1. In the bunker the launch waits 5 s of game time.
  if (!v) {
    if (brain->launchWaitStart == 0) brain->launchWaitStart = now;
    if (now - brain->launchWaitStart < kBrainLaunchWaitMs) {
      BrainPostEvent(brain, kBrainEventPlan);
      return;
    }
  }

  // 2. A ground vehicle on a bridge deck backs off it before anything is planned.
  if (v && IsGroundKind(v->type)) {
    if (const GroundVehicle* g = AsGroundVehicle(v); g && g->wetFraction != 0.0f) {
      brain->input = ParticipantInput{};
      brain->input.throttle = -1.0f;
      BrainSendInput(brain);
      BrainPostEvent(brain, kBrainEventPlan);
      return;
    }
  }

  // 3. The start point and the kind.
  Vec3 start{};
  int kind = 0;
  if (v) {
    start = PositionOf(v);
    kind = int(v->type);
  } else {
    kind = s.chosenKind;
    if (!p || kind < int(kObjectHeli) || kind > int(kObjectAsv) || p->vehiclesLeft[kind - kObjectHeli] == 0) {
      BrainPostEvent(brain, kBrainEventPathFailed);
      return;
    }
    const bool seaOrAir = kind == kObjectHeli || kind == kObjectJet || kind == kObjectPtBoat;
    start = PositionOf(seaOrAir && p->carrier ? p->carrier : p->bunker);
  }
  const bool aircraft = kind == kObjectHeli || kind == kObjectJet;

  // 4. The start cell; every kind but the aircraft keeps both cells on the grid. A
  // plan without a target is told apart before the target cell is clamped (it would
  // become column 0).
  const CostGridState& grid = g_costGrid;
  const float cell = grid.cellSize > 0.0f ? grid.cellSize : 1.0f;
  int startX = int(start.x / cell), startZ = int(start.z / cell);
  const bool noTarget = brain->targetCellX == -1;
  if (!aircraft) {
    startX = ClampCell(startX, grid.width);
    startZ = ClampCell(startZ, grid.height);
    if (!noTarget) {
      brain->targetCellX = ClampCell(brain->targetCellX, grid.width);
      brain->targetCellZ = ClampCell(brain->targetCellZ, grid.height);
    }
  }

  // 5. The old lists go.
  BrainFreePaths(brain);

  // 6.
  if (noTarget) {
    BrainPostEvent(brain, kBrainEventPathFailed);
    return;
  }

  // 7. Aircraft fly a list of world points.
  if (aircraft) {
    if (s.order == kOrderAttack) {
      brain->localPath = PlanAttackApproach(&s, kind, startX, startZ, brain->targetCellX, brain->targetCellZ);
    } else {
      brain->localPath = new (std::nothrow) PathPoint{float(brain->targetCellX) * cell + cell / 2,
                                                     float(brain->targetCellZ) * cell + cell / 2, nullptr};
    }
    brain->localPathHead = brain->localPath;
    if (!v) RequestAndLaunch(brain, kind);
    brain->arrivalRadius = kind == kObjectHeli ? 25.0f : 75.0f;
    BrainPostEvent(brain, kBrainEventMove);
    return;
  }

  // 8. A PT boat heads for the water nearest the target.
  int goalX = brain->targetCellX, goalZ = brain->targetCellZ;
  if (kind == kObjectPtBoat) {
    const Vec3 centre{float(goalX) * cell + cell / 2, 0.0f, float(goalZ) * cell + cell / 2};
    // No deep water within reach of the target: no route (cell (0, 0) is a real cell,
    // not an answer).
    if (!NearestDeepWater(centre, &brain->altCellX, &brain->altCellZ)) {
      BrainPostEvent(brain, kBrainEventPathFailed);
      return;
    }
    goalX = brain->altCellX;
    goalZ = brain->altCellZ;
  }

  // 9. The grid route, searched in slices of real time.
  PathNode* route = PathFind(&brain->pathfinder, std::uint8_t(startX), std::uint8_t(startZ), std::uint8_t(goalX),
                             std::uint8_t(goalZ), kBrainSearchBudgetMs);
  if (!route) {
    BrainPostEvent(brain, kBrainEventPathFailed);
    return;
  }
  if (PathIsPending(route)) {
    FreePath(route);
    BrainPostEvent(brain, kBrainEventPlan);
    s.stuckCheckTime = now;
    return;
  }
  brain->gridPath = brain->gridPathHead = route;
  brain->arrivalRadius = kind == kObjectPtBoat ? 30.0f : kind == kObjectJeep ? 10.0f : 3.0f;
  if (!v) RequestAndLaunch(brain, kind);
  BrainPostEvent(brain, kBrainEventMove);
}
