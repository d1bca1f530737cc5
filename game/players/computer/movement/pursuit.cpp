// Pursuit and attack steering of the computer player's tank, jeep and ASV: turn toward
// the head attack point (mode 1) or the pursued vehicle (mode 2), pitch the gun for
// the elevation, fire inside a narrow window, and give the point or the target up
// when time, damage, reach, ammunition or the route say so.
#include <algorithm>
#include <cmath>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/computer/movement/movement_common.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/computer/strategy/targets.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/model_instance.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

using namespace cpmove;

namespace {

int KindOf(const Complex* c) { return c && c->kind ? c->kind->KindId() : kKindDefault; }

// Building i of the complex, or building 0 when it has no more than i.
const Building* BuildingOf(Complex* c, int i) {
  return ComplexBuilding(c, ComplexBuildingCount(c) > i ? i : 0);
}
bool Destroyed(Complex* c, int i) {
  const Building* b = BuildingOf(c, i);
  return b && b->state == 3;
}

// Some flag in play (one hidden in a tower is in play) lies within the distance estimate 54 of the complex (height aside).
bool FlagNear(const Complex* c) {
  const Vec3 p = ComplexWorldPosition(c);
  for (ListNode* n = g_flags.active.first(); n->next; n = n->next) {
    const Vec3 q = PositionOf(n->Owner<Flag>());
    if (ApproxDistance(int(q.x - p.x), int(q.z - p.z), 0) < 54) return true;
  }
  return false;
}

// The point of building 0..3 of a flag tower: the middle of its part 2, 4, 5 or 6.
bool TowerBuildingPoint(Complex* c, int building, Vec3* out) {
  static constexpr int kPart[4] = {2, 4, 5, 6};
  ModelBox box{};
  if (!MapObjectPartWorldBox(&c->object, kPart[building] - 1, &box)) return false;
  *out = (box.min + box.max) * 0.5f;
  return true;
}

// Takes the complex off the known towers; true when the list was empty or the tower
// was its head (the order is then over).
bool ForgetTower(StrategyState* s, const Complex* c) {
  if (!s->knownTowers) return true;
  for (AttackPoint** link = &s->knownTowers; *link; link = &(*link)->next) {
    if ((*link)->complex != c) continue;
    const bool head = link == &s->knownTowers;
    AttackPoint* gone = *link;
    *link = gone->next;
    delete gone;
    return head;
  }
  return false;
}

// Housekeeping of the head attack point in mode 1; the aim point into *aim. False
// when the step ends here (the events are posted).
bool AttackHead(Brain* b, StrategyState* s, std::uint32_t now, Vec3* aim) {
  if (!s->attackStart) s->attackStart = now;
  AttackPoint* head = s->attackPoints;
  bool aimSet = false;
  if (head && KindOf(head->complex) == kKindFlagTower) {
    if (now - s->attackStart > 20000) AbandonHead(s);
    head = s->attackPoints;
    if (head && head->complex && KindOf(head->complex) == kKindFlagTower && Destroyed(head->complex, 4) &&
        !FlagNear(head->complex)) {
      // Emptied: the tower is no target any more.
      if (ForgetTower(s, head->complex)) {
        BrainReset(b);
        BrainPostEvent(b, kBrainEventOrderDone);
        return false;
      }
    }
    head = s->attackPoints;
    if (head && head->complex && KindOf(head->complex) == kKindFlagTower) {
      Complex* c = head->complex;
      if (FlagNear(c)) {
        StrategyChooseFlags(s);
        for (int i = 3; i >= 0; --i)
          if (!Destroyed(c, i) && TowerBuildingPoint(c, i, aim)) {
            aimSet = true;
            break;
          }
      }
      bool allDown = true;
      for (int i = 0; i < 6; ++i) allDown = allDown && Destroyed(c, i);
      if (allDown) {
        AbandonHead(s);
        aimSet = false;
      }
    }
  } else if (head) {
    const bool late = now - s->attackStart > 15000;
    const bool damaged = head->complex && !FirstBuildingIntact(head->complex);
    const bool gone = !head->complex && !ObjectByHandle(head->handle);
    if (late || damaged || gone) AbandonHead(s);
  }
  head = s->attackPoints;
  if (!head) {
    BrainPostEvent(b, kBrainEventMoveAgain);
    return false;
  }
  if (!aimSet) {
    *aim = {head->x, head->y, head->z};
    if (KindOf(head->complex) == kKindGate) aim->y -= 2.0f;
  }
  return true;
}

// The gun's pitch axis for an elevation e (radians), by the kind's limits: the
// lower limit serves targets above, the upper one targets below. A limit of 0, or a
// kind without a gun pitch, leaves every elevation on that side out of reach (a
// value far beyond 1).
float PitchFor(std::uint32_t kind, float e) {
  constexpr float kOutOfReach = 1.0e9f;
  if (e == 0.0f) return 0.0f;
  float low = 0.0f, high = 0.0f;
  if (kind == kObjectTank) {
    low = g_worldSettings.obj_tank.gun_pitch_min;
    high = g_worldSettings.obj_tank.gun_pitch_max;
  } else if (kind == kObjectAsv) {
    low = g_worldSettings.obj_asv.gun_pitch_min;
    high = g_worldSettings.obj_asv.gun_pitch_max;
  }
  if (e > 0.0f) return low != 0.0f ? e / low : kOutOfReach;
  return high != 0.0f ? -e / high : kOutOfReach;
}

// The ASV fires every other time it may.
bool AsvFireTurn() {
  g_moveRun.asvFireToggle ^= 1;
  return g_moveRun.asvFireToggle != 0;
}

}  // namespace

void PursuitSteer(Brain* b, int mode) {
  StrategyState* s = StrategyOf(b);
  Vehicle* v = b ? b->vehicle : nullptr;
  if (!s || !v) return;
  const WorldSettings& ws = g_worldSettings;
  MovementRunState& run = g_moveRun;
  const std::uint32_t now = CpGameTime();
  b->input = ParticipantInput{};
  const Mat34 m = *v->GetMatrix();
  const Vec3 at = m.Translation();

  // The lock of a pursuit that may not be broken off runs out.
  if (!s->targetVehicle) s->pursuitLocked = 0;
  if (s->pursuitLocked && std::int32_t(now - s->pursuitUntil) >= 0) {
    s->pursuitLocked = 0;
    s->targetVehicle = nullptr;
    BrainPostEvent(b, kBrainEventMoveAgain);
  }

  // The gun's origin: the ASV's launcher, or a little up against a jeep.
  Participant* p = b->owner ? b->owner->participant : nullptr;
  Vehicle* current = p ? p->currentVehicle : v;
  const bool asv = current && current->type == kObjectAsv;
  Vec3 origin = at;
  if (asv)
    origin += m.Row(1) * 1.98f;
  else if (mode == 2 && s->targetVehicle && s->targetVehicle->type == kObjectJeep)
    origin += m.Row(1) * 1.3f;

  // Nothing to shoot with: the attack is over.
  Vehicle* own = s->vehicle;
  if (!own || own->type < kObjectHeli || own->type > kObjectAsv || CpVehicleAmmo(own) == 0) {
    FreeAttackPoints(&s->attackPoints);
    s->targetVehicle = nullptr;
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }

  Vec3 aim{};
  if (mode == 1) {
    if (!s->attackPoints) {
      BrainPostEvent(b, kBrainEventMoveAgain);
      return;
    }
    if (!AttackHead(b, s, now, &aim)) return;
  } else {
    if (!s->targetVehicle) {
      BrainPostEvent(b, kBrainEventMoveAgain);
      return;
    }
    s->attackStart = now;
    aim = PositionOf(s->targetVehicle);
    if (float(run.engageCheck.Elapsed(now)) > ws.cp_ctrl.target_time) {
      run.engageCheck.Restart(now);
      const int d = int(Vec3Length(aim - origin));
      if (!s->pursuitLocked && !TargetEngageable(own, s->targetVehicle, d, nullptr)) {
        s->targetVehicle = nullptr;
        BrainPostEvent(b, kBrainEventMoveAgain);
        return;
      }
    }
  }

  // Aim geometry.
  const Vec3 a = aim - origin;
  const float aimDist = Vec3Length(a);
  const Vec3 d = aimDist > 0.0f ? a / aimDist : Vec3{0.0f, 0.0f, 1.0f};
  const float side = Vec3Dot(d, m.Row(0));
  const float ahead = Vec3Dot(d, m.Row(2));
  const float e = std::asin(std::clamp(Vec3Dot(d, m.Row(1)), -1.0f, 1.0f));
  float y = PitchFor(v->type, e);
  if (!(std::fabs(y) <= 1.1f)) {
    if (s->attackPoints)
      AbandonHead(s);
    else
      s->targetVehicle = nullptr;
    BrainPostEvent(b, kBrainEventMoveAgain);
    return;
  }
  if (std::fabs(side) > 0.2f) y = 0.0f;
  b->input.y = y;

  const float sg = side < 0.0f ? -1.0f : 1.0f;
  float x = sg;
  if (std::fabs(side) < 0.3f) x = 0.3f * sg;
  if (std::fabs(side) < 0.1f) x = 0.1f * sg;

  const bool wide = mode == 2 && (v->type == kObjectJeep || v->type == kObjectAsv);
  const float window = wide ? 0.05f : 0.01f;
  if (std::fabs(side) < window && ahead > 0.0f && !StrategyVehicleNearBunker(s, 10.0f)) {
    x = 0.0f;
    if (!asv || AsvFireTurn()) b->input.fireBits |= 1;
  }

  // Chasing: drive at the target while it is ahead, and stop short where the ground,
  // the turrets or the target's range say so.
  float throttle = 0.0f;
  if (Vehicle* target = s->targetVehicle) {
    if (std::fabs(side) < 0.3f) throttle = 1.0f;
    const float stopRange = asv ? ws.obj_rocket.shell_range : ws.obj_missile.asv_range;
    if ((asv || v->HitPoints() < 25 || float(target->HitPoints()) < 20.0f) && aimDist < stopRange * 0.25f)
      throttle = 0.0f;
    const MapData* map = TerrainBoundMap();
    const Vec3 ahead25 = at + m.Row(2) * 25.0f;
    if (map) {
      const std::uint8_t surface = TerrainSurfaceKind(map, ahead25.x, ahead25.z);
      if (surface == 4 || surface == 5 || std::fabs(TerrainHeight(map, ahead25.x, ahead25.z) - at.y) > 25.0f)
        throttle = 0.0f;
    }
    if (CountTurretsInRange(at + m.Row(2) * 50.0f, float(ws.obj_turret.range), false) > 0) throttle = 0.0f;
    if (b->gridPath) {
      const Vec3 c = NodePoint(b->gridPath, origin.y);
      if (std::hypot(c.x - origin.x, c.z - origin.z) > ws.cp_ctrl.pursue_dist) {
        s->pursuitLocked = 0;
        s->targetVehicle = nullptr;
        BrainPostEvent(b, kBrainEventMoveAgain);
      }
    }
  }

  // The ASV's evade after damage: a turn one way, and back off where the ground
  // behind allows.
  if (v->type == kObjectAsv && s->evade) {
    if (run.evadeStart == 0) {
      run.evadeStart = now ? now : 1;
      run.evadeDirection = Random() & 1 ? -1.0f : 1.0f;
    }
    const std::uint32_t since = now - run.evadeStart;
    if (since > 6000) s->evade = 0;
    x = since < 900 ? run.evadeDirection : 0.0f;
    const Vec3 behind = at - m.Row(2) * 20.0f;
    if (const MapData* map = TerrainBoundMap(); map && std::fabs(TerrainHeight(map, behind.x, behind.z) - at.y) <= 15.0f)
      throttle = -1.0f;
    if (AsvFireTurn()) b->input.fireBits |= 1;
  } else {
    run.evadeStart = 0;
  }

  b->input.x = x;
  b->input.throttle = throttle;
  BrainPostEvent(b, kBrainEventMoveAgain);
  s->stuckCheckTime = now;
  Send(b);
}
