// The computer player's jet step. The jet flies with its full controls: the wings are
// kept level by the roll axis and it turns with the rudder; the pitch axis holds a
// height over the highest ground ahead (or the height its orders ask for), and it pulls
// up hard when the ground in front blocks its path. It breaks away from a place it has
// circled for too long, fires missiles once its lock holds and its gun at what lies
// straight ahead, drops its bomb on the flag tower of an attack order and then flies
// home, where it lays its approach from behind the carrier and asks for the landing.
#include "game/players/computer/air/jet_flight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/game_object.h"
#include "game/world/ground/ground.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/orders.h"
#include "game/players/participant.h"
#include "game/vehicles/jet/jet.h"
#include "interface/vehicle.h"

JetFlightRunState g_jetFlight;

namespace {

// Buttons of the fire byte (two bits per button): missile, gun, bomb release.
constexpr std::uint8_t kMissileButton = 0x01;
constexpr std::uint8_t kGunButton = 0x04;
constexpr std::uint8_t kBombButton = 0x40;

constexpr float kNoDistance = 99999.0f;
// The surface-target missiles: one per 2 s at most.
constexpr std::uint32_t kMissileMs = 2000;
// The loiter check: 15 s spent within 200 units of one point.
constexpr std::uint32_t kLoiterMs = 15000;
constexpr float kLoiterRadius = 200.0f;
// The escape point lies this far off in +x and in +z.
constexpr float kEscapeOffset = 700.0f;
// The gun fires at what lies within about 8 degrees of the nose.
constexpr float kGunCone = 0.99f;
// The bomb is released when it would land this close to the tower.
constexpr float kBombReach = 30.0f;
// The slowest flight keeps this much speed above the hover threshold.
constexpr float kAboveHover = 2.0f;

float DistanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A difference as a whole number, held to the int range.
int Whole(float v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(v, -2.0e9f, 2.0e9f));
}
int ApproxXZ(const Vec3& a, const Vec3& b) { return ApproxDistance(Whole(a.x - b.x), 0, Whole(a.z - b.z)); }

bool IsSurfaceKind(std::uint32_t type) {
  return type == kObjectTank || type == kObjectJeep || type == kObjectAsv || type == kObjectPtBoat;
}

// The jet's flight state (free flight for a vehicle that is not a jet).
std::int32_t FlightStateOf(Vehicle* v) {
  const Jet* j = AsJet(v);
  return j ? j->flightState : kJetFlying;
}

// Whether the jet's lock on its target has held long enough for a guided missile.
bool LockComplete(Vehicle* v, std::uint32_t now) {
  const LockOnRef* lock = v->LockOnRecord();
  return lock && std::int64_t(lock->lockTime) <= std::int64_t(now);
}

// The point to break away to: 700 off in +x and +z, as the only approach point.
void LayEscapePoint(Brain* brain, const Vec3& at, const Vec3& forward) {
  PathPoint* p = new (std::nothrow) PathPoint{at.x + forward.x + kEscapeOffset, at.z + forward.z + kEscapeOffset,
                                              nullptr};
  if (!p) return;
  BrainFreePoints(&brain->approachPath, &brain->approachPathHead);
  brain->approachPath = brain->approachPathHead = p;
}

// The highest ground under 30 points 10 apart along the nose (0 at least).
float GroundAhead(const Vec3& at, const Vec3& forward) {
  float top = 0.0f;
  for (int i = 0; i < 30; ++i) top = std::max(top, GroundHeightAt(at + forward * (10.0f * float(i)), 0.0f, 500.0f, nullptr));
  return top;
}

// The throttle axis sent for a throttle setting of the step (0 slowest .. 1 full).
// Below the hover threshold the jet hovers: its rudder does nothing there, it cannot
// climb or turn, and it burns its fuel within half a minute. The settings therefore
// span the jet's flying speeds, from a little above the hover threshold to full
// speed; the landing is flown by the jet's own final approach, not by the throttle.
float FlyingThrottle(float setting) {
  const WorldSection_obj_jet& k = g_worldSettings.obj_jet;
  if (!(k.speed_max > 0.0f)) return 1.0f;
  // The axis reads as a throttle of (axis + 1) / 2 of the full speed.
  const float lowest = std::clamp(2.0f * (k.hover_threshhold + kAboveHover) / k.speed_max - 1.0f, -1.0f, 1.0f);
  return lowest + (1.0f - lowest) * std::clamp(setting, 0.0f, 1.0f);
}

// The nose-down angle the height error asks for: steeper the farther off the height.
float WantedNoseDown(float e) {
  const float s = e > 0.0f ? 1.0f : -1.0f;
  const float a = std::fabs(e);
  if (a < 2.0f) return 0.0f;
  if (a < 10.0f) return 0.05f * s;
  if (a < 25.0f) return 0.1f * s;
  if (a < 75.0f) return 0.2f * s;
  return 0.6f * s;
}

// The pitch axis that brings the nose-down angle to the wanted one (positive lowers
// the nose).
float PitchToward(float noseDown, float wanted) {
  const float diff = noseDown - wanted;
  const float s = diff < 0.0f ? 1.0f : -1.0f;
  const float a = std::fabs(diff);
  if (a < 0.05f) return 0.0f;
  if (a < 0.1f) return 0.105f * s;
  return 0.7f * s;
}

}  // namespace

void JetFlightRunReset() { g_jetFlight = JetFlightRunState{}; }

void CPUFlyJet(Brain* brain) {
  ComputerPlayer* cp = brain ? brain->owner : nullptr;
  Vehicle* v = brain ? brain->vehicle : nullptr;
  const Mat34* m = v ? v->GetMatrix() : nullptr;
  if (!cp || !m) return;
  StrategyState* s = &cp->strategy;
  Participant* p = cp->participant;
  const WorldSettings& ws = g_worldSettings;
  const std::uint32_t now = CpGameTime();

  // 1.
  if (brain->gridPath) CpDebugPrint("No pathnode");
  if (p) p->jetEasy = 0;
  brain->input = ParticipantInput{};
  ParticipantInput& in = brain->input;
  const Vec3 right = m->Row(0), up = m->Row(1), forward = m->Row(2), at = m->Translation();
  const float noseDown = -std::atan2(forward.y, std::hypot(forward.x, forward.z));

  // 2. The waypoint: each later source overrides the earlier.
  Vec3 way = at;
  if (brain->localPath) way = {brain->localPath->x, at.y, brain->localPath->z};
  if (Vehicle* t = s->targetVehicle) {
    const Mat34* tm = t->GetMatrix();
    const Vec3 tp = tm ? tm->Translation() : Vec3{};
    s->desiredAltitude = s->targetIsSurface ? tp.y + 150.0f : tp.y;
    way = {tp.x, at.y, tp.z};
    if (tm && Vec3Length(tp - at) < (s->targetIsSurface ? 100.0f : 200.0f)) {
      // Too close to turn onto it: swing round to a point behind it.
      const Vec3 tf = tm->Row(2);
      way = {tp.x - 200.0f * tf.x, at.y - 200.0f * tf.y, tp.z - 200.0f * tf.z};
    }
  }
  if (brain->approachPath) {
    way = {brain->approachPath->x, at.y, brain->approachPath->z};
    s->desiredAltitude = 800.0f;
    s->targetVehicle = nullptr;
  }
  const AttackPoint* tower = s->order == kOrderAttack ? s->knownTowers : nullptr;
  const Vec3 towerAt = tower ? Vec3{tower->x, tower->y, tower->z} : Vec3{};
  bool overTower = false;
  if (tower && ApproxXZ(towerAt, at) < 700) {
    way = {towerAt.x, at.y, towerAt.z};
    overTower = true;
  }
  Vehicle* target = s->targetVehicle;
  const bool goingHome = s->order == kOrderGoHome && !target;
  GameObject* home = p ? (p->carrier ? p->carrier : p->bunker) : nullptr;
  float homeDist = kNoDistance;
  if (goingHome && home && home->GetMatrix()) {
    const Mat34& hm = *home->GetMatrix();
    const float* lift = ws.obj_carrier.lift_loc;
    Vec3 h = hm.Translation() + hm.Row(0) * lift[0] + hm.Row(2) * lift[2];
    h.y = at.y + lift[2] * hm.Row(2).y;
    homeDist = Vec3Length(h - at);
    if (homeDist < 275.0f && (!brain->localPath || !brain->localPath->next)) way = h;
  }

  // 3. Steering: the wings kept level, the turn on the rudder.
  const Vec3 d = way - at;
  const float dist = Vec3Length(d);
  // With nothing left to fly for (the step then ends the order) it holds its heading.
  const Vec3 dir = dist > 0.0f ? d / dist : forward;
  const float side = Vec3Dot(dir, right), ahead = Vec3Dot(dir, forward);
  if (!std::isfinite(side) || !std::isfinite(ahead)) {
    BrainPostEvent(brain, kBrainEventMoveAgain);
    return;
  }
  const float sign = side < 0.0f ? 1.0f : -1.0f;
  in.x = right.y > 0.03f ? 0.2f : right.y < -0.03f ? -0.2f : 0.0f;
  in.rudder = sign;
  if (std::fabs(side) < 0.3f) in.rudder = 0.2f * sign;
  if (std::fabs(side) < 0.01f) in.rudder = 0.0f;
  if (ahead < 0.0f) in.rudder = sign;

  // 4. The way home: low under the clouds, lower still on the approach.
  if (goingHome) {
    s->desiredAltitude = std::min(100.0f, ws.world.cloud_height);
    if (s->dockingStarted) s->desiredAltitude = 45.0f;
  }

  // 5. The height to hold.
  const Vec3 targetAt = PositionOf(target);
  float H = std::max(GroundAhead(at, forward) + ws.obj_sam.floor - 5.0f, s->desiredAltitude);
  if (target) H = std::max(H, targetAt.y);

  // 6. The pitch toward it.
  in.y = PitchToward(noseDown, WantedNoseDown(at.y - H));

  // 7. A surface target: the nose onto it.
  Vec3 toTarget{0.0f, 0.0f, 1.0f};
  float targetDist = 0.0f;
  if (target) {
    const Vec3 t = targetAt - at;
    targetDist = Vec3Length(t);
    if (targetDist > 0.0f) toTarget = t / targetDist;
  }
  if (target && s->targetIsSurface) {
    const float q = Vec3Dot(toTarget, up);
    const float s5 = q > 0.0f ? -1.0f : 1.0f;
    const float a = std::fabs(q);
    if (a < 0.1f) in.y = 0.1f * s5;
    else if (a < 0.2f) in.y = 0.3f * s5;
    else if (a < 0.4f) in.y = 0.6f * s5;
  }

  // 8. The ground in front: pull up, and break away from a target it would chase into
  // the ground.
  const Vec3 probe = at + forward * (target && s->targetIsSurface ? 175.0f : 50.0f);
  bool pullUp = false;
  const bool lineClear = overTower || TerrainLineClear(at, probe);
  if (!lineClear) pullUp = true;
  if (lineClear && s->dockingStarted) {
    const MapData* map = TerrainBoundMap();
    const float ground = map ? TerrainHeight(map, at.x, at.z) : 0.0f;
    if (at.y - ground < s->desiredAltitude) pullUp = true;
  }
  if (pullUp) {
    in.y = -1.0f;
    if (!brain->approachPath && target) {
      LayEscapePoint(brain, at, forward);
      BrainPostEvent(brain, kBrainEventMoveAgain);
      return;
    }
  }

  // 9. Circling in one place for too long: break away.
  if (FlightStateOf(v) == kJetFlying && !target) {
    if (s->flightClock == 0) {
      s->flightClock = now;
      s->flightPos = at;
    } else if (now - s->flightClock > kLoiterMs) {
      if (Vec3Length(at - s->flightPos) < kLoiterRadius) {
        LayEscapePoint(brain, at, forward);
        BrainPostEvent(brain, kBrainEventMoveAgain);
        return;
      }
      s->flightClock = now;
      s->flightPos = at;
    }
  }

  // 10. A jet on its tail, or damage: dive away turning.
  bool chased = false;
  if (target && target->type == kObjectJet && targetDist > 0.0f) {
    const Mat34* tm = target->GetMatrix();
    chased = tm && Vec3Dot(tm->Row(2), -toTarget) > 0.9f;
  }
  if (chased || s->evade) {
    in.y = -1.0f;
    in.rudder = 1.0f;
  }

  // 11. The throttle.
  in.throttle = 0.4f;
  if (target) {
    in.throttle = dist >= 500.0f ? 1.0f : 0.4f;
    if (dist < 500.0f && std::fabs(side) < 0.2f) in.throttle = 0.1f;
    if (std::fabs(side) < 0.2f && std::fabs(at.y - targetAt.y) < 10.0f && dist < 75.0f) {
      in.throttle = 0.0f;
      in.y = -1.0f;
    }
  }
  if (tower && ApproxXZ(towerAt, at) < 800) in.throttle = 0.2f;
  if (s->dockingStarted && !target) {
    in.throttle = 0.4f;
    s->desiredAltitude = 45.0f;
  }
  if (goingHome) {
    if (homeDist < 800.0f && !s->dockingStarted) {
      in.throttle = 0.0f;
      BrainFreePoints(&brain->localPath, &brain->localPathHead);
      BuildHomeApproach(brain, 800.0f);
      s->dockingStarted = 1;
      brain->arrivalRadius = 25.0f;
    }
    if (homeDist < 55.0f) {
      in.throttle = -0.3f;
      cp->landRequest = 1;
    }
  }

  in.throttle = FlyingThrottle(in.throttle);

  // 12. The weapons.
  if (target) {
    if (LockComplete(v, now)) {
      if ((target->type == kObjectHeli || target->type == kObjectJet) && targetDist < ws.obj_missile.jet_range / 2.0f) {
        in.fireBits |= kMissileButton;
      } else if (IsSurfaceKind(target->type) && g_jetFlight.missile.Elapsed(now) >= kMissileMs) {
        g_jetFlight.missile.Restart(now);
        const std::int32_t mode = ws.cp_ctrl.def_mode;
        const bool budget = mode == 1 ? g_jetFlight.surfaceMissiles == 0
                                      : std::int64_t(g_jetFlight.surfaceMissiles) < std::int64_t(mode) - 1;
        if (budget) {
          in.fireBits |= kMissileButton;
          ++g_jetFlight.surfaceMissiles;
        }
      }
    }
    // Only what lies ahead: the gun fires forward.
    if (Vec3Dot(toTarget, forward) > kGunCone) in.fireBits |= kGunButton;
  }

  // 13. The bomb on the tower, then home.
  if (tower) {
    const Vec3 impact = BombImpactPoint(towerAt.y);
    const bool some = impact.x != 0.0f || impact.y != 0.0f || impact.z != 0.0f;
    if (some && Vec3Length(impact - towerAt) < kBombReach) {
      in.fireBits |= kBombButton;
      BrainSendInput(brain);
      BrainReset(brain);
      StrategyHeadHome(s);
      return;
    }
  }

  // 14. Moving on along the lists.
  const float cell = g_costGrid.cellSize > 0.0f ? g_costGrid.cellSize : 1.0f;
  AirMoveOnAlongRoutes(brain, at, cell);
  if (brain->approachPath && DistanceXZ({brain->approachPath->x, 0.0f, brain->approachPath->z}, at) < 100.0f) {
    brain->approachPath = brain->approachPath->next;
    g_jetFlight.surfaceMissiles = 0;
    if (!brain->approachPath) BrainFreePoints(&brain->approachPath, &brain->approachPathHead);
  }

  // 15.
  AirEndStep(brain);
}
