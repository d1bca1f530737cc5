// The computer player's targets, threats and retreat: the engage scan, the retreat
// checks, the evade request after damage and the attack-point lists its movement
// steps fill and work through.
#include "game/players/computer/strategy/targets.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/defences/emplacement.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

namespace {

// Within the distance of its participant's bunker, in x and z.
bool NearBunker(const StrategyState* s, float distance) {
  // A missing vehicle, participant or bunker counts as not near, so the scans that stop close to
  // home carry on in that case.
  Participant* p = StrategyParticipant(s);
  if (!s->vehicle || !p || !p->bunker) return false;
  const Vec3 v = PositionOf(s->vehicle), b = PositionOf(p->bunker);
  return std::hypot(v.x - b.x, v.z - b.z) < distance;
}

// The look-out point of the vehicle: an ASV looks from its launcher, 1.98 up its axis.
Vec3 LookOut(Vehicle* v) {
  // The vehicle must exist and have a matrix. Row 1 is the vehicle's own up axis, so the raised
  // point leans with the vehicle on a slope.
  const Mat34& m = *v->GetMatrix();
  Vec3 p = m.Translation();
  if (v->type == kObjectAsv) p += m.Row(1) * 1.98f;
  return p;
}

// Returns null when memory runs out, which both Append and StrategyNoteTurret allow for. The node
// belongs to the list it is then linked into.
AttackPoint* NewAttackPoint(const Vec3& at, Complex* complex, ObjectHandle handle, std::uint8_t flag) {
  AttackPoint* n = new (std::nothrow) AttackPoint;
  if (n) {
    n->x = at.x, n->y = at.y, n->z = at.z;
    n->complex = complex;
    n->handle = handle;
    n->flag = flag;
  }
  return n;
}

// Walks the links rather than the nodes, so an empty list needs no special case; points keep the
// order in which the scan found them.
void Append(AttackPoint** head, AttackPoint* node) {
  if (!node) return;  // out of memory: the list stays as it is
  while (*head) head = &(*head)->next;
  *head = node;
}

// Callers store the new order before posting, so the retreat order is already in the record when
// the event goes out. Without a brain the order still stands but no event is sent.
void PostOrderDone(StrategyState* s) {
  if (s->brain) BrainPostEvent(s->brain, kBrainEventOrderDone);
}

// Whether the retreat checks apply: a vehicle, and not already going home.
bool RetreatChecked(const StrategyState* s) {
  return s->vehicle && s->order != kOrderGoHome && s->order != kOrderReturnToBunker;
}

// The sub-type rules of the complex kinds whose complexes come in grades.
bool SubtypeCounts(int kind, Complex* x) {
  switch (kind) {
    case kKindRadar:
    case kKindAmmo:
    case kKindFuel:
    case kKindPower: {
      // A kind that is not a StationKind leaves the grade at 0, which passes the test below.
      // Radars count in grades 0 and 1, the other stations only in grade 0.
      auto* k = dynamic_cast<StationKind*>(ComplexKindById(kind));
      const int sub = k ? k->StationSubtype(x) : 0;
      return kind == kKindRadar ? sub < 2 : sub == 0;
    }
    case kKindRocks: {
      // Rocks that break: those that do not block every vehicle.
      auto* k = dynamic_cast<RockKind*>(ComplexKindById(kind));
      // Unlike the stations, rocks whose kind cannot be found do not count.
      return k && !k->RockBlocksAll(x);
    }
    default:
      return true;
  }
}

// A flag tower stands until its first four buildings have all fallen; any other
// complex while its first building stands.
bool Standing(int kind, Complex* x) {
  if (kind != kKindFlagTower) return FirstBuildingIntact(x);
  // A tower with fewer than four buildings is judged on those it has, and one with none counts as
  // fallen.
  const int n = std::min(4, ComplexBuildingCount(x));
  for (int i = 0; i < n; ++i)
    if (const Building* b = ComplexBuilding(x, i); b && b->state != 3) return true;
  return false;
}

}  // namespace

// --- The engage scan -------------------------------------------------------------------

void StrategyPursuitDeadline(StrategyState* s) {
  const auto& c = g_worldSettings.cp_ctrl;
  // With pursue_max 30 and pursue_min 10, a draw of 67 gives 7, which is raised to 10 seconds; a
  // draw of 59 gives 29, the longest possible. The maximum itself is never drawn.
  const int r = c.pursue_max > 0 ? Random() % c.pursue_max : 0;  // a zero maximum draws nothing
  // The floor is at least 0, so no negative number reaches the unsigned conversion and turns into
  // a huge delay.
  const std::uint32_t seconds = std::uint32_t(std::max<int>(r, c.pursue_min < 0 ? 0 : c.pursue_min));
  s->pursuitUntil = CpGameTime() + seconds * 1000u;
}

void StrategyTargetScan(StrategyState* s) {
  const std::uint32_t now = CpGameTime();
  if (float(g_cpRun.targetScan.Elapsed(now)) < g_worldSettings.cp_ctrl.target_time) return;
  // Restarted before the outcome is known, so a scan that finds nothing, or stops early near the
  // bunker, also uses up the interval.
  g_cpRun.targetScan.Restart(now);
  Vehicle* own = s->vehicle;
  // Having no vehicle or no ammunition drops the current target. The two returns below leave it as
  // it is, so a target once chosen is not exchanged for a better one here.
  if (!own || CpVehicleAmmo(own) == 0) {
    s->targetVehicle = nullptr;
    return;
  }
  if (NearBunker(s, 10.0f)) return;
  if (s->targetVehicle) return;
  Participant* self = StrategyParticipant(s);
  const Vec3 at = PositionOf(own);
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p == self || !p->currentVehicle || (self && p->team == self->team)) continue;
    Vehicle* v = p->currentVehicle;
    const Vec3 there = PositionOf(v);
    // Works on whole units, with the height difference passed as 0.
    const int d = ApproxDistance(int(there.x - at.x), int(there.z - at.z), 0);
    // The first participant's vehicle that passes wins, even if a later one is closer.
    if (!TargetEngageable(own, v, d, &s->targetIsSurface)) continue;
    s->targetVehicle = v;
    if (IsGroundVehicle(own) && IsGroundVehicle(v)) {
      const int r = Random();
      // With pursue_prop 30, remainders 0 to 29 of the hundred lock the pursuit. Only a ground
      // vehicle chasing another gets here; for other pairs pursuitLocked keeps its earlier value.
      s->pursuitLocked = r % 100 < g_worldSettings.cp_ctrl.pursue_prop ? 1 : 0;
      if (s->pursuitLocked) StrategyPursuitDeadline(s);
    }
    return;
  }
  s->targetVehicle = nullptr;
}

// --- Retreat ---------------------------------------------------------------------------

void StrategyCheckStrength(StrategyState* s) {
  // Passing this test also guarantees that s->vehicle is set, which the lines below rely on.
  if (!RetreatChecked(s)) return;
  if (s->vehicle->HitPoints() > RetreatLimitsOf(s->vehicle->type).strength) return;
  // An attack on its last path node goes on.
  const PathNode* node = s->brain ? s->brain->gridPath : nullptr;
  // Without a brain or a path there is no last node, so such an attack is broken off like other
  // orders.
  if (s->order == kOrderAttack && node && !node->next) return;
  s->order = kOrderRetreatStrength;
  PostOrderDone(s);
}

// RetreatChecked bars only the two homeward orders, so a retreat order set by the strength check
// does not by itself keep this one from replacing it.
void StrategyCheckAmmo(StrategyState* s) {
  if (!RetreatChecked(s)) return;
  // With 20 rounds when full and a limit of 10 percent, the limit is 1: two rounds carry on, one
  // turns back.
  if (CpVehicleAmmo(s->vehicle) > RetreatLimitsOf(s->vehicle->type).ammo) return;
  s->order = kOrderRetreatAmmo;
  PostOrderDone(s);
}

void StrategyCheckFuel(StrategyState* s) {
  if (!RetreatChecked(s)) return;
  // Written as a negated comparison, so a fuel value that is not a number orders no retreat.
  if (!(s->vehicle->Fuel() <= RetreatLimitsOf(s->vehicle->type).fuel)) return;
  s->order = kOrderRetreatFuel;
  PostOrderDone(s);
}

// Only raises the evade request, and only while a target is set. The marks come from the kind's
// full strength in the settings, not from the hit points left.
void StrategyNoteDamage(Vehicle* vehicle, int hitPointsBefore, int amount) {
  if (!g_computerPlayer || !vehicle) return;
  StrategyState& s = g_computerPlayer->strategy;
  if (!s.targetVehicle) return;
  int strength;
  if (vehicle->type == kObjectTank) strength = g_worldSettings.obj_tank.strength;
  else if (vehicle->type == kObjectAsv) strength = g_worldSettings.obj_asv.strength;
  else return;
  if (DamageCrossesMark(strength, hitPointsBefore, amount)) s.evade = 1;
}

// --- Attack points ----------------------------------------------------------------------

void StrategyScanComplexes(StrategyState* s, int kind, float range, bool includeNeutral) {
  Vehicle* v = s->vehicle;
  if (!v) {
    FreeAttackPoints(&s->attackPoints);
    return;
  }
  // Points still on the list block a new scan, so one batch is worked off before the next is
  // gathered.
  if (CpVehicleAmmo(v) == 0 || s->attackPoints) return;
  if (NearBunker(s, 10.0f)) return;
  const WorldSettings& ws = g_worldSettings;
  const Vec3 p = LookOut(v);
  const bool longRange = v->type == kObjectAsv || v->type == kObjectPtBoat;
  const float far = v->type == kObjectAsv ? ws.obj_missile.asv_range : ws.obj_rocket.ptboat_range + 30.0f;
  const int team = CpTeam();
  for (Complex* x = ComplexFirstOfKind(kind); x; x = ComplexNextOfKind(x)) {
    if (x->object.team == kNoColour && !includeNeutral) continue;
    if (!SubtypeCounts(kind, x)) continue;
    const Vec3 at = ComplexWorldPosition(x);
    // q is the point used for sight and aiming, raised for turrets; the range below is measured to
    // the unraised position.
    Vec3 q = at;
    if (kind == kKindTurret) q.y += 2.5f;
    // Rocks are exempt from the own-team test, since they are obstacles to clear whichever team
    // they carry.
    if (kind != kKindRocks && x->object.team == team) continue;
    if (!(std::fabs(p.y - q.y) / Vec3Length(p - q) < 2.0f)) continue;
    const bool unpickedTurret = kind == kKindTurret && !(x->flags & kComplexPicked);
    // For the ASV and the PT boat this and the turret test below work together. With far 100 and
    // range 150, a picked turret at 120 is taken with a ballistic aim and one at 80 is refused; an
    // unpicked one fails the limit at 120 and is refused at 80, so it is never listed.
    const float limit = longRange && unpickedTurret ? far : range;
    const float d = Vec3Length(at - p);
    if (!(d < limit) || (x->flags & kComplexRecentlyAttacked)) continue;
    if (!Standing(kind, x)) continue;
    Vec3 aim = at;
    if (!longRange) {
      if (!TerrainLineClear(p, q, x)) continue;
    } else if (d < far) {
      if (!TerrainLineClear(p, q) || kind == kKindTurret) continue;
    } else {
      Mat34 target = kMat34Identity;
      target.SetTranslation(q);
      aim = AimArc(v, target);
      // A zero vector from AimArc is taken as no possible shot. Otherwise the list stores the aim
      // point, not the complex's position.
      if (aim.x == 0.0f && aim.y == 0.0f && aim.z == 0.0f) continue;
    }
    Append(&s->attackPoints, NewAttackPoint(aim, x, 0, 0));
  }
}

// Unlike the complex scan, this one does not ask for an empty list; its points go behind those
// already there.
void StrategyScanObjects(StrategyState* s, ObjectManager* manager, float range) {
  Vehicle* v = s->vehicle;
  if (!v || !manager) return;
  const Vec3 at = PositionOf(v);
  for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
    if (!o->mayBeAttacked) continue;
    const Vec3 p = PositionOf(o);
    if (!(Vec3Length(p - at) < range) || !TerrainLineClear(at, p)) continue;
    // Objects are remembered by handle, not by pointer, and StrategyAttackPointDone looks the
    // handle up again and copes with an object that has gone.
    Append(&s->attackPoints, NewAttackPoint(p, nullptr, o->handle, 0));
  }
}

void StrategyAttackPointDone(StrategyState* s, AttackPoint* node) {
  if (!node) return;
  if (node->complex) {
    // The mark makes StrategyScanComplexes pass over this complex for as long as it is set.
    node->complex->flags |= kComplexRecentlyAttacked;
  } else if (s->attackPoints) {
    if (GameObject* o = ObjectByHandle(s->attackPoints->handle)) o->mayBeAttacked = 0;
  }
  // The node is neither unlinked nor freed here; that remains to be done by the caller.
  s->attackStart = 0;
}

void StrategyScanTurretsAhead(StrategyState* s, float range) {
  Vehicle* v = s->vehicle;
  if (!v) return;
  const Vec3 at = PositionOf(v);
  const int team = CpTeam();
  for (Complex* t = ComplexFirstOfKind(kKindTurret); t; t = ComplexNextOfKind(t)) {
    // Only the own team is left out, so neutral turrets are listed too.
    if (t->object.team == team) continue;
    const Vec3 p = ComplexWorldPosition(t);
    if (!(float(ApproxDistance(int(p.x - at.x), int(p.z - at.z), 0)) <= range) || !TerrainLineClear(at, p)) continue;
    Append(&s->turretList, NewAttackPoint(p, t, 0, 0));
  }
}

bool StrategyVehicleNearBunker(const StrategyState* s, float distance) { return NearBunker(s, distance); }

void StrategyNoteTurret(GameObject* turret) {
  if (!g_computerPlayer || !turret) return;
  StrategyState& s = g_computerPlayer->strategy;
  // The vehicle fired at is the participant's current one (the record's copy may be a
  // tick old).
  Participant* p = StrategyParticipant(&s);
  Vehicle* v = p ? p->currentVehicle : nullptr;
  if (!v || IsAircraft(v)) return;
  if (s.attackPoints && s.attackPoints->flag) return;  // the turret that fired first heads the list
  const WorldSettings& ws = g_worldSettings;
  const Vec3 from = LookOut(v), t = PositionOf(turret);
  float reach;
  // The PT boat's reach is stretched by 30, as in the complex scan, while the tank and the jeep
  // get 5 less than the shell range: 60 becomes 55.
  if (v->type == kObjectPtBoat) reach = ws.obj_rocket.ptboat_range + 30.0f;
  else if (v->type == kObjectAsv) reach = ws.obj_missile.asv_range;
  else reach = ws.obj_rocket.shell_range - 5.0f;
  if (!TerrainLineClear(from, t) || !(Vec3Length(from - t) <= reach)) return;
  auto* e = dynamic_cast<Emplacement*>(turret);
  AttackPoint* n = NewAttackPoint(t, e ? e->complex : nullptr, 0, 1);
  if (!n) return;
  // Put at the head, not appended, so the turret that fired comes before the scanned points. Its
  // flag of 1 then turns away further turrets while it stays first.
  n->next = s.attackPoints;
  s.attackPoints = n;
}

void StrategyMissileIncoming() {
  if (g_computerPlayer) g_computerPlayer->strategy.missileIncoming = 1;
}
