// The ground dispatch and the path followers of the tank, the ASV and the jeep: each
// step steers for the current grid node (or the local detour point), sets the
// throttle by the shape of the route, scans for things to shoot at, backs off from
// what it has run into, and moves along the lists as their points are reached.
#include <algorithm>
#include <cmath>
#include <new>

#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/movement/movement_common.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/strategy.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "game/world/munitions/mines.h"
#include "game/vehicles/physics/tracked_body.h"
#include "interface/vehicle.h"

using namespace cpmove;

MovementRunState g_moveRun;

void MovementRunReset() {
  MovementRunState& r = g_moveRun;
  r.trackedScan = {};
  r.trackedBlocked = kBlockedFree;
  r.trackedBlockedSince = 0;
  r.jeepScan = {};
  r.jeepRepathTime = 0;
  r.jeepBlocked = kBlockedFree;
  r.jeepBlockedSince = 0;
  r.engageCheck = {};
  r.asvFireToggle = 0;
  r.evadeStart = 0;
  r.evadeDirection = 1.0f;
  // A new game's map: the finders start empty again.
  r.trackedFinder.reset();
  r.jeepFinder.reset();
}

namespace {

LocalPathfinder* Finder(std::unique_ptr<LocalPathfinder>* slot) {
  if (!*slot) slot->reset(new (std::nothrow) LocalPathfinder);
  return slot->get();
}

int KindOf(const Complex* c) { return c && c->kind ? c->kind->KindId() : kKindDefault; }

// The point the follower steers for: the grid node (or, for the jeep, the corner
// point while it drives a curve), with the local point as the aim while one exists.
Steering FollowerSteering(Brain* b, const Mat34& m, bool useApproach) {
  const Vec3 at = m.Translation();
  Vec3 waypoint = at;
  if (useApproach && b->approachPath)
    waypoint = {b->approachPath->x, at.y, b->approachPath->z};
  else if (b->gridPath)
    waypoint = NodePoint(b->gridPath, at.y);
  else if (b->localPath)
    waypoint = {b->localPath->x, at.y, b->localPath->z};
  const Vec3 aim = b->localPath ? Vec3{b->localPath->x, at.y, b->localPath->z} : waypoint;
  return SteerToward(m, waypoint, aim);
}

// A new local path from the vehicle to the current grid node becomes the local list;
// the point it starts on (0: the first, 1: the second when there is one). False when
// none was found.
bool Detour(Brain* b, LocalPathfinder* finder, const Vec3& at, int start) {
  if (!b->gridPath || !finder) return false;
  PathPoint* route = LocalPathFind(finder, b->gridPath, at.x, at.z);
  if (!route) return false;
  BrainFreePoints(&b->localPath, &b->localPathHead);
  b->localPathHead = route;
  b->localPath = start == 1 && route->next ? route->next : route;
  return true;
}

// Local points reached give way; the list goes when it is used up or while the
// vehicle stands on a bridge deck.
void AdvanceLocal(Brain* b, const Steering& st) {
  if (b->localPath && st.aimDist < b->arrivalRadius) b->localPath = b->localPath->next;
  if (!b->localPath || BridgeFraction(b) != 0.0f) BrainFreePoints(&b->localPath, &b->localPathHead);
}

// In the bunker's mouth the follower stops, and at rest it presses fire to go down.
// True when the step ended here (the press was sent).
bool ReturnToBunker(Brain* b, const Vec3& at, float slowAt, float slowThrottle, float stopAt, float* throttle) {
  StrategyState* s = StrategyOf(b);
  if (!s || s->order != kOrderReturnToBunker) return false;
  const float d = BunkerDistance(b, at);
  if (d < slowAt) *throttle = slowThrottle;
  if (!(d < stopAt)) return false;
  *throttle = 0.0f;
  const float speed = b->vehicle->Speed();
  if (!(speed > -0.1f && speed < 0.1f)) return false;
  b->input = ParticipantInput{};
  b->input.fireBits = 3;
  Send(b);
  BrainPostEvent(b, kBrainEventMoveAgain);
  return true;
}

bool IsFightingVehicle(const Vehicle* v) {
  return v && (v->type == kObjectTank || v->type == kObjectJeep || v->type == kObjectAsv);
}

}  // namespace

void GroundMoveDispatch(Brain* brain) {
  StrategyState* s = StrategyOf(brain);
  if (!s || !brain->vehicle) return;
  if (s->targetVehicle) {
    PursuitSteer(brain, 2);
    FreeAttackPoints(&s->attackPoints);
  } else if (s->attackPoints) {
    PursuitSteer(brain, 1);
  } else if (brain->gridPath || brain->localPath) {
    if (brain->vehicle->type == kObjectJeep)
      CPUFollowPathJeep(brain);
    else
      CPUFollowPathTracked(brain);
  }
}

void CPUFollowPathTracked(Brain* b) {
  StrategyState* s = StrategyOf(b);
  Vehicle* v = b->vehicle;
  if (!s || !v) return;
  const WorldSettings& ws = g_worldSettings;
  MovementRunState& run = g_moveRun;
  const bool asv = v->type == kObjectAsv;
  const std::uint32_t now = CpGameTime();
  b->input = ParticipantInput{};

  // The threat scan.
  const float range = asv ? ws.obj_missile.asv_range : ws.obj_rocket.shell_range - 5.0f;
  if (float(run.trackedScan.Elapsed(now)) > ws.cp_ctrl.target_time) {
    run.trackedScan.Restart(now);
    const float far = asv ? 600.0f : range;
    const float turretRange = !asv && !s->enemyFlag ? float(ws.obj_turret.range) + 30.0f : range;
    StrategyScanComplexes(s, kKindTurret, turretRange, true);
    StrategyScanComplexes(s, kKindGunTower, range, true);
    StrategyScanComplexes(s, kKindRadar, far, false);
    StrategyScanComplexes(s, kKindPower, far, false);
    StrategyScanComplexes(s, kKindGate, 50.0f, true);
    StrategyScanComplexes(s, kKindSam, far, true);
    StrategyScanComplexes(s, kKindFlagTower, far, false);
    if (asv) StrategyScanObjects(s, &g_mines, range);
    if (b->localPath) StrategyScanComplexes(s, kKindRocks, asv ? 18.0f : 12.0f, true);
  }

  const Mat34 m = *v->GetMatrix();
  const Vec3 at = m.Translation();
  const Steering st = FollowerSteering(b, m, false);
  if (!st.finite) {
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }

  // Throttle by the shape of the route.
  const float turning = asv ? 0.82f : 0.62f;
  float throttle = 1.0f;
  if (!StraightAhead(b->gridPath)) throttle = turning;
  if (std::fabs(st.side) > 0.1f || b->localPath) throttle = turning;
  if (b->localPath) throttle = std::fabs(st.side) <= 0.4f ? (asv ? 0.55f : 0.45f) : 0.0f;
  if (ReturnToBunker(b, at, 40.0f, asv ? 0.4f : 0.25f, 2.0f, &throttle)) return;

  float x = st.s;
  if (std::fabs(st.side) < 0.1f && st.ahead > 0.0f) x = 0.1f * st.s;
  if (std::fabs(st.side) < 0.015f && st.ahead > 0.0f) x = 0.0f;

  // Blocked: what the body last ran into decides between shooting and backing off.
  if (GroundContactState* contact = ContactOf(v)) {
    const GroundInfo& g = contact->lastGround;
    const int kind = KindOf(g.complex);
    if (g.kind != 0 && g.kind != 4 && g.complex && kind != kKindBunker) {
      const bool enemy = g.complex->object.team != OwnTeam(b) && kind != kKindNature && kind != kKindBridge;
      run.trackedBlocked = kind == kKindWall || enemy ? kBlockedShoot : kBlockedOther;
    }
  }
  if (run.trackedBlocked != kBlockedFree) {
    if (run.trackedBlockedSince == 0) run.trackedBlockedSince = now;
    if (now - run.trackedBlockedSince >= 1000) {
      run.trackedBlocked = kBlockedFree;
      run.trackedBlockedSince = 0;
      Detour(b, Finder(&run.trackedFinder), at, 0);
    }
    x = 0.0f;
    throttle = -1.0f;
    if (run.trackedBlocked == kBlockedShoot && !BridgeAtCell(CellOf(at.x), CellOf(at.z)) && (!asv || now % 2 == 0))
      b->input.fireBits = 1;
  }

  // Points reached give way. The distance belongs to a grid node only while one
  // exists: with a local point alone the approach list is left as it is.
  const bool gridDistance = b->gridPath != nullptr;
  if (b->gridPath && st.dist < 27.0f) b->gridPath = b->gridPath->next;
  AdvanceLocal(b, st);
  if (b->approachPath && gridDistance && (st.dist < 5.0f || st.ahead < 0.0f)) b->approachPath = b->approachPath->next;

  b->input.x = x;
  b->input.throttle = throttle;
  if (!b->gridPath && !b->localPath) {
    b->input = ParticipantInput{};
    BrainPostEvent(b, kBrainEventOrderDone);
  } else {
    BrainPostEvent(b, kBrainEventMoveAgain);
  }
  Send(b);
}

void CPUFollowPathJeep(Brain* b) {
  StrategyState* s = StrategyOf(b);
  Vehicle* v = b->vehicle;
  if (!s || !v) return;
  const WorldSettings& ws = g_worldSettings;
  MovementRunState& run = g_moveRun;
  const std::uint32_t now = CpGameTime();
  b->input = ParticipantInput{};
  const Mat34 m = *v->GetMatrix();
  const Vec3 at = m.Translation();

  // Something stands in the node's cell or its own: a detour, unless one is driven.
  if (b->gridPath) {
    const int here = CellObstacleCount(CellOf(at.x), CellOf(at.z), at, kObjectJeep, 15.0f);
    const int there = CellObstacleCount(b->gridPath->x, b->gridPath->y, at, kObjectJeep, 15.0f);
    if ((here || there) && !b->localPath && Detour(b, Finder(&run.jeepFinder), at, 1)) {
      BrainFreePoints(&b->approachPath, &b->approachPathHead);
      run.jeepRepathTime = now;
    }
  }
  if (BridgeFraction(b) != 0.0f) BrainFreePoints(&b->localPath, &b->localPathHead);
  if (run.jeepScan.Elapsed(now) > 2000) {
    run.jeepScan.Restart(now);
    StrategyScanTurretsAhead(s, float(ws.obj_turret.range) + 10.0f);
  }
  Vehicle* threat = StrategyNearestThreat(1);
  if (threat && b->approachPath) BrainFreePoints(&b->approachPath, &b->approachPathHead);

  const Steering st = FollowerSteering(b, m, true);
  if (!st.finite) {
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }
  const float side = std::fabs(st.side);
  float throttle = StraightAhead(b->gridPath) ? 0.9f : 0.5f;
  if (b->localPath) throttle = 0.3f;
  const bool bridgeAtNode = b->gridPath && BridgeAtCell(b->gridPath->x, b->gridPath->y);
  if (bridgeAtNode && (side > 0.2f || st.ahead < 0.0f)) throttle = 0.2f;
  if (((!b->localPath && side > 0.2f) || st.ahead < 0.0f) && b->gridPath && !bridgeAtNode) throttle = 0.3f;
  if (b->localPath) {
    if (side > 0.06f || st.ahead < 0.0f) throttle = 0.11f;
  } else if (side > 0.3f || st.ahead < 0.0f) {
    throttle = 0.11f;
  }
  if (b->approachPath) throttle = 0.4f;
  if (ReturnToBunker(b, at, 50.0f, 0.15f, 3.0f, &throttle)) return;

  // An enemy fighting vehicle near: shoot (not in the bunker's mouth).
  if (IsFightingVehicle(threat) && (!s->vehicle || !(BunkerDistance(b, PositionOf(s->vehicle)) < 10.0f))) {
    b->input.fireBits = 3;
    s->stuckCheckTime = now;
  }

  float x = st.s;
  if (side < 0.3f && st.ahead > 0.0f) x = 0.5f * st.s;
  if (side < 0.1f && st.ahead > 0.0f) x = 0.2f * st.s;
  if (side < 0.015f && st.ahead > 0.0f) x = 0.0f;

  // Blocked: counts only while the jeep has something to shoot with.
  GroundContactState* contact = ContactOf(v);
  if (contact && s->vehicle && CpVehicleAmmo(s->vehicle) > 0) {
    const GroundInfo& g = contact->lastGround;
    const int kind = KindOf(g.complex);
    if (g.kind != 0 && g.kind != 4 && g.complex && kind != kKindBunker)
      run.jeepBlocked = g.complex->object.team != OwnTeam(b) || kind == kKindFlagTower || kind == kKindWall
                            ? kBlockedShoot
                            : kBlockedOther;
  }
  if (run.jeepBlocked != kBlockedFree) {
    if (run.jeepBlockedSince == 0) run.jeepBlockedSince = now;
    if (now - run.jeepBlockedSince >= 2000) {
      run.jeepBlocked = kBlockedFree;
      run.jeepBlockedSince = 0;
      BrainFreePoints(&b->localPath, &b->localPathHead);
    }
    x = 0.0f;
    throttle = -1.0f;
    if (run.jeepBlocked == kBlockedShoot) b->input.fireBits = 1;
  }

  // Points reached give way; a new grid node lays its corner curve.
  if (b->gridPath && !b->approachPath && st.dist < 20.0f) {
    b->gridPath = b->gridPath->next;
    BuildCornerCurve(b, b->gridPath);
  } else if (b->approachPath && (st.dist < 10.0f || st.ahead < 0.0f)) {
    b->approachPath = b->approachPath->next;
    run.jeepRepathTime = now;
    if (!b->approachPath) BrainFreePoints(&b->approachPath, &b->approachPathHead);
  }
  AdvanceLocal(b, st);

  // The run to a flag close by: fetch the enemy's in a flag run, bring back the own
  // one in an attack.
  if (!s->dropFlag && !v->carriedFlag) {
    Flag* flag = s->mode == kModeFlagRun ? s->enemyFlag : s->mode == kModeAttack ? s->ownFlag : nullptr;
    if (flag && Vec3Length(PositionOf(flag) - at) < 50.0f) {
      b->gridPath = nullptr;
      BrainFreePoints(&b->localPath, &b->localPathHead);
      const Vec3 f = PositionOf(flag);
      if (auto* point = new (std::nothrow) PathPoint{f.x, f.z, nullptr}) b->localPath = b->localPathHead = point;
      b->arrivalRadius = 1.0f;
    }
  }
  if (s->dropFlag) v->DropFlag();

  b->input.x = std::clamp(x, -1.0f, 1.0f);
  b->input.throttle = throttle;
  if (!b->gridPath && !b->localPath) {
    b->input = ParticipantInput{};
    if ((s->order != kOrderGoToFlag && s->order != kOrderGuardFlag) || v->carriedFlag)
      BrainPostEvent(b, kBrainEventOrderDone);
  } else {
    BrainPostEvent(b, kBrainEventMoveAgain);
  }
  Send(b);
}
