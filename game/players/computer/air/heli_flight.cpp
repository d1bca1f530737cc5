// The computer player's helicopter step: it picks the point to fly for (route point,
// attack point, target, approach point, home), turns towards it by banking, holds a
// flying height over the ground ahead that depends on the defences near it, hovers
// and fires rockets and the gun at what lies straight ahead, and moves on along its
// lists. The helicopter flies under its airplane-like controls: x banks, y pitches the
// nose (positive lowers it), throttle sets the speed, button 2 climbs and button 3
// descends.
#include <algorithm>
#include <cmath>

#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/air/heli_flight.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/participant.h"
#include "game/vehicles/heli/heli.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "interface/vehicle.h"

HeliFlightClocks g_heliFlight;

namespace {

// Buttons of the input record's fire byte (two bits per button): rockets and gun
// held, climb, descend.
constexpr std::uint8_t kFireBoth = 0x05;
constexpr std::uint8_t kClimb = 0x10;
constexpr std::uint8_t kDescend = 0x40;

constexpr float kNoDistance = 99999.0f;
// The bob of the flying height: +-5 units, turning every 6 s.
constexpr float kBob = 5.0f;
constexpr std::uint32_t kBobMs = 6000;
// An attack point is given up after 12 s.
constexpr std::uint32_t kAttackMs = 12000;
// A route point the helicopter has hovered near for 15 s is skipped.
constexpr std::uint32_t kHoverSkipMs = 15000;
// The nose lowered by 27 degrees or more (sine of the forward axis' angle below the
// horizontal).
const float kSteepNose = std::sin(27.0f * 3.14159265f / 180.0f);
// Cosine of the firing cone.
constexpr float kFireCone = 0.995f;

Vec3 PointOf(const AttackPoint* a) { return {a->x, a->y, a->z}; }
float DistanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 Horizontal(const Vec3& v) {
  const float l = std::hypot(v.x, v.z);
  return l > 0.0f ? Vec3{v.x / l, 0.0f, v.z / l} : Vec3{0.0f, 0.0f, 1.0f};
}

// Gives up the head attack point: its complex is marked, or its object may no longer
// be attacked; the attack clock stops and the node goes.
void AbandonHead(StrategyState* s) {
  AttackPoint* head = s->attackPoints;
  if (!head) return;
  StrategyAttackPointDone(s, head);
  s->attackPoints = head->next;
  head->next = nullptr;
  FreeAttackPoints(&head);
}

int ComplexKindOf(const Complex* c) {
  const ComplexKind* k = c ? c->kind : nullptr;
  return k ? k->KindId() : -1;
}

bool BuildingDestroyed(Complex* c, int index) {
  if (ComplexBuildingCount(c) <= index) index = 0;
  const Building* b = ComplexBuilding(c, index);
  return b && b->state == 3;
}
bool BuildingDamaged(Complex* c, int index) {
  if (ComplexBuildingCount(c) <= index) index = 0;
  const Building* b = ComplexBuilding(c, index);
  return b && b->state != 0;
}

// The attack-point rules of the step, in order; each looks at the head as it then is.
void HousekeepAttackPoints(StrategyState* s, const Vec3& at, const Vec3& goal, std::uint32_t now) {
  AttackPoint* h = s->attackPoints;
  if (h && !s->turretList) {
    const int kind = ComplexKindOf(h->complex);
    if ((kind == kKindTurret || kind == kKindGate) && !SameCompound(PointOf(h), goal.x, goal.z)) AbandonHead(s);
  }
  h = s->attackPoints;
  if (h && ComplexKindOf(h->complex) == kKindSam && Vec3Length(PointOf(h) - at) < 15.0f) AbandonHead(s);
  h = s->attackPoints;
  if (h && h->y > at.y) AbandonHead(s);
  h = s->attackPoints;
  if (h && h->complex) {
    const bool tower = ComplexKindOf(h->complex) == kKindFlagTower;
    if (tower ? BuildingDestroyed(h->complex, 4) : BuildingDamaged(h->complex, 0)) AbandonHead(s);
  }
  h = s->attackPoints;
  if (h && at.y - h->y >= DistanceXZ(at, PointOf(h)) - 10.0f) AbandonHead(s);
  if (!s->vehicle || CpVehicleAmmo(s->vehicle) == 0) {
    FreeAttackPoints(&s->attackPoints);
    s->targetVehicle = nullptr;
  }
  if (s->attackPoints) {
    if (s->attackStart == 0) s->attackStart = now;
    if (now - s->attackStart > kAttackMs) AbandonHead(s);
  }
}

// The home point: the carrier (else the bunker) offset to its lift and 20 beyond it
// along its forward axis, at the helicopter's height moved by that offset's climb;
// the home's own height into *homeY.
bool HomePoint(const Participant* p, const Vec3& at, Vec3* out, float* homeY) {
  GameObject* home = p ? (p->carrier ? p->carrier : p->bunker) : nullptr;
  const Mat34* m = home ? home->GetMatrix() : nullptr;
  if (!m) return false;
  const float* lift = g_worldSettings.obj_carrier.lift_loc;
  const float ahead = lift[2] + 20.0f;
  const Vec3 right = m->Row(0), forward = m->Row(2);
  Vec3 h = m->Translation() + right * lift[0] + forward * ahead;
  h.y = at.y + ahead * forward.y;
  *out = h;
  *homeY = m->Translation().y;
  return true;
}

// How far the helicopter's contact points reach from its centre, across (x and z of the
// body).
float HeliReach() {
  float r = 0.0f;
  for (const Vec3& c : HeliContactPoints) r = std::max(r, std::hypot(c.x, c.z));
  return r;
}

// A carrier's island in the carrier's frame: the x and z bounds of the superstructure's
// hull boxes and the height of their top above the carrier's origin.
struct IslandShape {
  ModelBox footprint{{kNoDistance, 0.0f, kNoDistance}, {-kNoDistance, 0.0f, -kNoDistance}};
  float top = -kNoDistance;
};
IslandShape MeasureIsland() {
  IslandShape island;
  ModelBox& f = island.footprint;
  for (int i = kCarrierHullProper; i < kCarrierHullBoxCount; ++i) {
    const CarrierHullBox& e = CarrierHullBoxes[i];
    for (int k = 0; k < 8; ++k) {
      const Vec3 corner{(k & 1) ? e.box.max.x : e.box.min.x, (k & 2) ? e.box.max.y : e.box.min.y,
                        (k & 4) ? e.box.max.z : e.box.min.z};
      const Vec3 p = Vec3Transform(corner, e.matrix);
      f.min.x = std::min(f.min.x, p.x), f.max.x = std::max(f.max.x, p.x);
      f.min.z = std::min(f.min.z, p.z), f.max.z = std::max(f.max.z, p.z);
      island.top = std::max(island.top, p.y);
    }
  }
  return island;
}
const IslandShape& Island() {
  static const IslandShape island = MeasureIsland();
  return island;
}
float Reach() {
  static const float reach = HeliReach();
  return reach;
}

// The point in the carrier's frame.
Vec3 CarrierLocal(const Mat34& c, const Vec3& at) {
  Vec3 local;
  InverseRotateVector(c, &local, at - c.Translation());
  return local;
}
// Whether the helicopter's rotor, centred at the point of the carrier's frame, reaches
// over the island's footprint.
bool RotorOverIsland(const Vec3& local) {
  const ModelBox& f = Island().footprint;
  const float dx = std::max({f.min.x - local.x, 0.0f, local.x - f.max.x});
  const float dz = std::max({f.min.z - local.z, 0.0f, local.z - f.max.z});
  return std::hypot(dx, dz) <= Reach();
}

// The top of a carrier's island where the helicopter's rotor, centred at the point,
// would reach over it (any carrier's); -99999 elsewhere. The ground ahead counts it:
// the island's mast stands higher than the docking band above the sea.
float IslandTopUnder(const Vec3& at) {
  float top = -kNoDistance;
  ObjectManager* carriers = g_carrierManager;
  if (!carriers) return top;
  for (GameObject* c = carriers->ManagerFirstObject(); c; c = carriers->ManagerNextObject(c)) {
    const Mat34* m = c->GetMatrix();
    if (m && RotorOverIsland(CarrierLocal(*m, at))) top = std::max(top, m->Translation().y + Island().top);
  }
  return top;
}

// The highest ground under `count` points 5 apart ahead of the helicopter (0 at least).
float GroundAhead(const Vec3& at, const Vec3& forward, int count) {
  float top = 0.0f;
  for (int i = 0; i < count; ++i) {
    const Vec3 p = at + forward * (5.0f * float(i));
    top = std::max({top, GroundHeightAt(p, 0.0f, 500.0f, nullptr), IslandTopUnder(p)});
  }
  return top;
}

// The nearest enemy complex of the kind (straight line), its distance and height.
float NearestEnemyComplex(int kind, const Vec3& at, int team, float* height, bool* any) {
  float best = kNoDistance;
  for (Complex* c = ComplexFirstOfKind(kind); c; c = ComplexNextOfKind(c)) {
    if (c->object.team == team) continue;
    if (any) *any = true;
    const Vec3 p = ComplexWorldPosition(c);
    const float d = Vec3Length(p - at);
    if (d < best) {
      best = d;
      if (height) *height = p.y;
    }
  }
  return best;
}

// Whether the line from the helicopter to its aim stays out of its own carrier's hull,
// looked at every 2 units: rockets fired off the deck at a point beyond the carrier's
// island would burst on the island, next to the helicopter.
bool ClearOfOwnCarrier(const Vec3& from, const Vec3& to, GameObject* carrier) {
  if (!carrier) return true;
  const Vec3 d = to - from;
  const float length = Vec3Length(d);
  if (!(length < 1000.0f)) return false;
  const int n = int(length / 2.0f) + 1;
  for (int i = 0; i <= n; ++i)
    if (PointInShipHull(from + d * (float(i) / float(n)), carrier)) return false;
  return true;
}

// The pitch axis from q: the nose goes down while q is negative, by steps that shrink
// as q nears 0.
float PitchFrom(float q) {
  const float s2 = q < 0.0f ? 1.0f : -1.0f;
  const float a = std::fabs(q);
  if (a < 0.0000001f) return 0.0f;
  if (a < 0.01f) return 0.008f * s2;
  if (a < 0.05f) return 0.1f * s2;
  if (a < 0.3f) return 0.5f * s2;
  return 0.8f * s2;
}

}  // namespace

bool HeliOverClearLandingBox(const Vec3& at, GameObject* carrier) {
  const Mat34* c = carrier ? carrier->GetMatrix() : nullptr;
  if (!c) return false;
  const Vec3 local = CarrierLocal(*c, at);
  const float* lo = g_worldSettings.obj_heli.landing_box_min;
  const float* hi = g_worldSettings.obj_heli.landing_box_max;
  if (local.x < lo[0] || local.x > hi[0] || local.z < lo[2] || local.z > hi[2]) return false;
  // The rotor must stay off the island all the way down.
  return !RotorOverIsland(local);
}

float HeliThreatAltitude(float current, float turretDistance, float turretHeight, float samDistance, bool anySam,
                         float groundUnder) {
  const WorldSettings& ws = g_worldSettings;
  float a = current;
  const bool turretNear = turretDistance < 1.5f * float(ws.obj_turret.range);
  if (turretNear) {
    a = ws.obj_turret.ceiling + 5.0f;
    if (!anySam && groundUnder < turretHeight) a += turretHeight - groundUnder;
  }
  if (samDistance < ws.obj_sam.target_range) a = 10.0f;
  return a;
}

float HeliStoppingDistance(float v, float a) {
  if (!(a > 0.0f)) return 0.0f;
  const float t = std::fabs(v) / a;
  return v * t + a * t * t / 2.0f;
}

bool AimAhead(const Vec3& toAim, const Vec3& forward, float cosine) { return Vec3Dot(toAim, forward) > cosine; }

void CPUFlyHeli(Brain* brain) {
  ComputerPlayer* cp = brain ? brain->owner : nullptr;
  Vehicle* v = brain ? brain->vehicle : nullptr;
  const Mat34* m = v ? v->GetMatrix() : nullptr;
  if (!cp || !m) return;
  StrategyState* s = &cp->strategy;
  Participant* p = cp->participant;
  const WorldSettings& ws = g_worldSettings;
  const std::uint32_t now = CpGameTime();

  // 1. An aircraft flies no grid path.
  if (brain->gridPath) {
    CpDebugPrint("CPUMoveTo has no path");
    BrainPostEvent(brain, kBrainEventMoveFailed);
  }

  // 2.
  if (p) p->heliScheme = kHeliAirplane;
  brain->input = ParticipantInput{};
  ParticipantInput& in = brain->input;
  const Vec3 right = m->Row(0), up = m->Row(1), forward = m->Row(2), at = m->Translation();
  const float cell = g_costGrid.cellSize > 0.0f ? g_costGrid.cellSize : 1.0f;
  const Vec3 goal{float(brain->targetCellX) * cell + cell / 2, 0.0f, float(brain->targetCellZ) * cell + cell / 2};

  // 3. What the helicopter could attack from here.
  const float scan = ws.obj_rocket.heli_range;
  StrategyScanComplexes(s, kKindPower, scan, false);
  StrategyScanComplexes(s, kKindFuel, scan, false);
  StrategyScanComplexes(s, kKindTurret, scan, true);
  StrategyScanComplexes(s, kKindGate, scan, false);
  StrategyScanComplexes(s, kKindRadar, scan, false);
  StrategyScanComplexes(s, kKindFlagTower, scan, false);
  StrategyScanComplexes(s, kKindSam, scan, true);

  // 4.
  HousekeepAttackPoints(s, at, goal, now);

  // 5. The waypoint: each later source overrides the earlier.
  Vec3 way = at;
  const bool lastLocal = brain->localPath && !brain->localPath->next;
  if (brain->localPath) way = {brain->localPath->x, at.y, brain->localPath->z};
  if (s->attackPoints) way = PointOf(s->attackPoints);
  if (s->targetVehicle) {
    const Vec3 t = PositionOf(s->targetVehicle);
    way = t;
    FreeAttackPoints(&s->attackPoints);
    s->desiredAltitude = s->targetIsSurface ? t.y + 17.0f : t.y;
  }
  if (brain->approachPath) {
    way = {brain->approachPath->x, at.y, brain->approachPath->z};
    s->targetVehicle = nullptr;
    FreeAttackPoints(&s->attackPoints);
  }
  Vec3 home{};
  float homeY = 0.0f;
  const bool haveHome = HomePoint(p, at, &home, &homeY);
  const float homeDist = haveHome ? Vec3Length(home - at) : kNoDistance;
  const bool goingHome = s->order == kOrderGoHome && !s->targetVehicle;
  if (goingHome && haveHome) {
    way = home;
    if (homeDist < 500.0f) {
      s->desiredAltitude = 40.0f;
      s->dockingStarted = 1;
    }
  }
  Vehicle* target = s->targetVehicle;
  const Vec3 targetAt = PositionOf(target);
  const bool attacking = s->attackPoints != nullptr;
  const bool cruiseEnd = lastLocal && !target && !attacking;

  // 6. Steering.
  Vec3 d{way.x - at.x, 0.0f, way.z - at.z};
  const float dist = Vec3Length(d);
  const Vec3 dir = dist > 0.0f ? d / dist : Vec3{0.0f, 0.0f, 1.0f};
  const float side = Vec3Dot(dir, right), ahead = Vec3Dot(dir, forward);
  if (!std::isfinite(side) || !std::isfinite(ahead)) {
    BrainPostEvent(brain, kBrainEventMoveAgain);
    return;
  }
  const float sign = side < 0.0f ? -1.0f : 1.0f;
  in.throttle = std::fabs(side) < 0.6f ? 1.0f : 0.0f;
  if (attacking) {
    const Vec3 head = PointOf(s->attackPoints);
    if (Vec3Length(head - at) < ws.obj_rocket.shell_range - 10.0f && TerrainLineClear(at, head)) in.throttle = 0.0f;
  }
  if (dist < 500.0f && cruiseEnd) in.throttle = 0.4f;
  if (ahead < 0.0f) in.throttle = 0.0f;
  if (s->order == kOrderGoHome) {
    if (homeDist < 1000.0f) in.throttle = 0.5f;
    if (homeDist < 20.0f) in.throttle = -0.1f;
  }
  if (target && s->targetIsSurface) {
    in.throttle = 0.4f;
    if (Vec3Length(targetAt - at) < ws.obj_rocket.shell_range && std::fabs(side) < 0.1f) in.throttle = 0.1f;
  }
  in.x = sign;
  if (std::fabs(side) < 0.5f) in.x = 0.5f * sign;
  if (std::fabs(side) < 0.1f) in.x = 0.15f * sign;
  if (std::fabs(side) < 0.015f && ahead > 0.0f) in.x = 0.0f;

  // 7. The flying height.
  const int team = CpTeam();
  float turretHeight = 0.0f;
  bool anySam = false;
  const float turretDist = NearestEnemyComplex(kKindTurret, at, team, &turretHeight, nullptr);
  const float samDist = NearestEnemyComplex(kKindSam, at, team, nullptr, &anySam);
  const MapData* map = TerrainBoundMap();
  const float groundUnder = map ? TerrainHeight(map, at.x, at.z) : 0.0f;
  float wanted = s->desiredAltitude;
  if (turretDist >= kNoDistance && samDist >= kNoDistance) wanted = 30.0f;
  if (cruiseEnd && dist < 500.0f) wanted = 30.0f;
  if (s->dockingStarted) wanted = 45.0f;
  wanted = HeliThreatAltitude(wanted, turretDist, turretHeight, samDist, anySam, groundUnder);
  s->desiredAltitude = wanted;
  float H = GroundAhead(at, forward, attacking || target ? 12 : 40) + wanted;
  if (target) {
    if (target->type == kObjectHeli) H = targetAt.y;
    else if (target->type == kObjectJet) {
      H = GroundHeightAt(at, 0.0f, 500.0f, nullptr) + 25.0f;
      in.throttle = 0.0f;
    }
    if (s->targetIsSurface) H = std::max(H, targetAt.y + 17.0f);
  }
  if (g_heliFlight.bob.Elapsed(now) > kBobMs) {
    g_heliFlight.bob.Restart(now);
    ++g_heliFlight.bobCount;
  }
  H += (g_heliFlight.bobCount & 1u) ? kBob : -kBob;
  // The last stretch home: down into the landing box (its top is 20 above the carrier),
  // where the helicopter's own approach takes it onto the lift; the docking band alone
  // keeps it above the box and it would never land. It sinks only over the part of the
  // box that is clear of the island by its rotor's reach: coming in from the port side
  // it would otherwise sink onto the island on its way to the lift.
  if (s->dockingStarted && p && HeliOverClearLandingBox(at, p->carrier))
    H = homeY + ws.obj_heli.landing_box_max[1] - 5.0f;
  in.fireBits = at.y > H ? kDescend : kClimb;
  if (homeDist < 150.0f && s->order != kOrderGoHome) {
    in.fireBits = kClimb;
    in.x = 0.0f;
    in.throttle = 1.0f;
  }
  const Heli* heli = AsHeli(v);
  const float climb = heli ? heli->climbSpeed : 0.0f;
  const float stop = HeliStoppingDistance(climb, ws.obj_heli.vert_accel);
  if ((stop > 0.0f && at.y + stop >= H) || (stop < 0.0f && at.y + stop <= H) || std::fabs(at.y - H) < 1.5f)
    in.fireBits = 0;
  if (H > at.y + 300.0f) in.throttle = 0.0f;
  if ((in.fireBits & (kClimb | kDescend)) && !target && !s->attackPoints) in.throttle = 0.6f;

  // 8. The weapons.
  bool aiming = false;
  Vec3 aim{};
  if (target) {
    aim = targetAt;
    aiming = true;
  }
  if (s->attackPoints) {
    aim = PointOf(s->attackPoints);
    aiming = true;
  }
  Vec3 toAim{0.0f, 0.0f, 1.0f};
  if (aiming) {
    if (s->attackStart == 0) s->attackStart = now;
    if (-forward.y >= kSteepNose) {
      if (s->attackPoints) AbandonHead(s);
      else if (target) BuildEscapePoint(brain, *m);
    }
    const Vec3 a = aim - at;
    const float aimDist = Vec3Length(a);
    if (aimDist > 0.0f) toAim = a / aimDist;
    // Only what lies ahead: the rockets leave forward.
    if (AimAhead(toAim, forward, kFireCone) && aimDist < ws.obj_rocket.shell_range && TerrainLineClear(at, aim) &&
        ClearOfOwnCarrier(at, aim, p ? p->carrier : nullptr)) {
      in.fireBits |= kFireBoth;
      s->stuckCheckTime = now;
      g_heliFlight.hover.Restart(now);
    }
  }

  // 9. The pitch: at the aim while hovering to shoot or chasing a surface target or a
  // jet, else level.
  const bool pitchAtAim =
      (target && (s->targetIsSurface || target->type == kObjectJet)) || (in.throttle == 0.0f && s->attackPoints);
  const float q = pitchAtAim ? Vec3Dot(toAim, up) : Vec3Dot(Horizontal(forward), up);
  in.y = PitchFrom(q);

  // 10. Moving on along the lists. Docking, the route's last point (the carrier's cell
  // when the order was given) is not used up: the order ends on the lift, where the
  // landing resets the brain. Used up, it would end the order over the carrier with a
  // cleared input, and so again after every new plan: the helicopter would hover there
  // and never sink into the landing box.
  if (dist > 100.0f && dist < 120.0f) g_heliFlight.hover.Restart(now);
  if (!(goingHome && haveHome && s->dockingStarted && lastLocal)) {
    if (dist < 100.0f && brain->localPath && g_heliFlight.hover.Elapsed(now) > kHoverSkipMs) {
      brain->localPath = brain->localPath->next;
      if (!brain->localPath) BrainFreePoints(&brain->localPath, &brain->localPathHead);
    }
    AirMoveOnAlongRoutes(brain, at, cell);
  }
  if (brain->approachPath &&
      DistanceXZ({brain->approachPath->x, 0.0f, brain->approachPath->z}, at) < 20.0f) {
    brain->approachPath = brain->approachPath->next;
    if (!brain->approachPath) BrainFreePoints(&brain->approachPath, &brain->approachPathHead);
  }

  // 11.
  in.x = std::clamp(in.x, -1.0f, 1.0f);
  AirEndStep(brain);
}

void AirFlightRunReset() { g_heliFlight = HeliFlightClocks{}; }
