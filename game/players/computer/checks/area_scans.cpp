/*
 * Answers the computer player's questions about the map: aim points, bomb impact, nearby sites and
 * water, route costs and turret cover. The queries read the one computer player, the bound map,
 * the world settings and the complex lists afresh on every call and keep no state of their own, so
 * they need no set order. The two route scores share one cell walker, and both AimArc forms end in
 * the same bisection search. Where a needed player, map or vehicle is absent the answer is an
 * empty one (null, false, 0 or the zero vector), which the caller must tell apart from a real
 * result.
 */
#include "game/players/computer/checks/area_scans.h"

#include <algorithm>
#include <cmath>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/computer_player.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/world/map/complex.h"
#include "interface/vehicle.h"

Participant* CpParticipant() { return g_computerPlayer ? g_computerPlayer->participant : nullptr; }

Vehicle* CpVehicle() { return g_computerPlayer ? g_computerPlayer->strategy.vehicle : nullptr; }

int CpTeam() { return PathComputerTeam(); }

Vec3 ComplexWorldPosition(const Complex* complex) {
  Vec3 p{};
  MapObjectPosition(&complex->object, &p);
  return p;
}

bool FirstBuildingIntact(Complex* complex) {
  const Building* b = ComplexBuilding(complex, 0);
  return b && b->state == 0;
}

namespace {

const MapData* Map() { return TerrainBoundMap(); }

float HorizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The home of the computer player: its carrier when it has one, else its bunker.
GameObject* Home() {
  Participant* p = CpParticipant();
  if (!p) return nullptr;
  return p->carrier ? p->carrier : p->bunker;
}

}  // namespace

// --- Aiming -------------------------------------------------------------------------

Vec3 BallisticAimPoint(const Vec3& launch, float startPitch, float reach, float speed, const Vec3& target) {
  // Each pass tests one pitch: the straight leg ends `along` units out and `rise` units up, and
  // the fall from there gives the horizontal distance reached. Too far lowers the pitch, too short
  // raises it, each time by half the previous step: from 0.8 an overshoot leads to 0.4, then to
  // 0.2 or 0.6.
  const Vec3 zero{0, 0, 0};
  const float distance = HorizontalDistance(launch, target);
  const float g = std::fabs(g_worldSettings.prefs.gravity);
  float pitch = startPitch, step = startPitch;
  float along = 0.0f, rise = 0.0f, reached = 0.0f;
  do {
    along = reach * std::cos(pitch);
    rise = std::sqrt(std::max(0.0f, reach * reach - along * along));
    const float vy = speed * std::sin(pitch);
    const float disc = vy * vy + 2.0f * g * (launch.y - target.y + rise);
    // At this pitch the shot never gets up to the target's height. The negated test also catches
    // NaN.
    if (!(disc > 0.0f)) return zero;
    float t = (std::sqrt(disc) - vy) / -g;
    // The first root is zero or negative when the target is no higher than the end of the straight
    // leg; the second root is then the time of the fall. With a higher target and an upward shot
    // the first root is positive and stays: the crossing on the way up.
    if (t <= 0.0f) t = (-vy - std::sqrt(disc)) / -g;
    reached = speed * std::cos(pitch) * t + along;
    // A shot that falls short at the start pitch is out of reach. The step test ends the search
    // once halving has brought the step down to 0; without it a target that is never met within 1
    // unit would loop forever.
    if ((pitch == startPitch && reached < distance) || step == 0.0f) return zero;
    step /= 2.0f;
    pitch += reached <= distance ? step : -step;
  } while (std::fabs(distance - reached) > 1.0f);
  const float dx = target.x - launch.x, dz = target.z - launch.z;
  const float h = std::hypot(dx, dz);
  // along and rise still belong to the pitch tested last, not to the one adjusted after it, so the
  // aim point matches the accepted distance.
  Vec3 aim = launch;
  if (h > 0.0f) {
    aim.x += dx / h * along;
    aim.z += dz / h * along;
  }
  aim.y = launch.y + rise;
  if (TerrainLineClear(launch, aim) && TerrainLineClear(aim, target)) return aim;
  return zero;
}

Vec3 AimArc(Vehicle* vehicle, const Mat34& target) {
  const Vec3 zero{0, 0, 0};
  if (!vehicle) return zero;
  const Mat34& m = *vehicle->GetMatrix();
  const WorldSettings& s = g_worldSettings;
  if (vehicle->type == kObjectAsv) {
    // Rejects a zero, negative or NaN quotient before its square root is taken below.
    const float q = s.obj_missile.asv_range / s.obj_missile.asv_thrust;
    if (!(q > 0.0f)) return zero;
    const Vec3 launch = m.Translation() + m.Row(1) * 1.98f;
    // The speed works out as sqrt(2 x range x thrust), the speed gained from rest under constant
    // acceleration over that range: range 200 and thrust 50 give q = 4 and about 141.
    return BallisticAimPoint(launch, s.obj_asv.gun_pitch_max, s.obj_missile.asv_range,
                             std::sqrt(2.0f * q) * s.obj_missile.asv_thrust, target.Translation());
  }
  if (vehicle->type == kObjectPtBoat) {
    const Vec3 launch = m.Translation() + Vec3{0.0f, 1.3f, 7.0f};
    // The search counts upward pitch as positive, hence the negated minimum.
    return BallisticAimPoint(launch, -s.obj_ptboat.gun_pitch_min, s.obj_rocket.ptboat_range,
                             s.obj_rocket.ptboat_speed, target.Translation());
  }
  return zero;
}

Vec3 AimArc(const Mat34& target) { return AimArc(CpVehicle(), target); }

Vec3 BombImpactPoint(float groundY) {
  Vehicle* v = CpVehicle();
  if (!v) return {0, 0, 0};
  const Mat34& m = *v->GetMatrix();
  const float h = m[10] - groundY;
  if (!(h > 0.0f)) return {0, 0, 0};
  // Speed times the time of a free fall from rest: 45 units up under gravity 10 takes 3 s, so at
  // speed 20 the bomb travels 60 units.
  const float d = v->Speed() * std::sqrt(2.0f * h / std::fabs(g_worldSettings.prefs.gravity));
  // Also rejects NaN, which a standing vehicle under zero gravity would give.
  if (!(d >= 0.0f)) return {0, 0, 0};
  return {m[9] + m[6] * d, groundY + m[7] * d, m[11] + m[8] * d};
}

// --- Complexes around a point ---------------------------------------------------------

bool SamSiteNear(const Vec3& point, Vec3* out) {
  const int team = CpTeam();
  const int limit = int(g_worldSettings.obj_sam.target_range);
  for (Complex* c = ComplexFirstOfKind(kKindSam); c; c = ComplexNextOfKind(c)) {
    // A site in kNoColour counts as an enemy even if the computer player's own team value is
    // kNoColour.
    if (c->object.team == team && c->object.team != kNoColour) continue;
    const Vec3 p = ComplexWorldPosition(c);
    if (ApproxDistance(int(p.x - point.x), 0, int(p.z - point.z)) >= limit) continue;
    if (out) *out = p;
    return true;
  }
  return false;
}

bool NearestDeepWater(const Vec3& point, int* cellX, int* cellY) {
  const MapData* map = Map();
  // Converting a NaN coordinate to a cell index would be undefined, so non-finite points stop
  // here.
  if (!map || map->width < 1 || map->height < 1 || !std::isfinite(point.x) || !std::isfinite(point.z))
    return false;
  const float cs = map->cellSize;
  const int w = map->width, h = map->height;
  auto clampX = [w](int x) { return std::clamp(x, 0, w - 1); };
  auto clampZ = [h](int z) { return std::clamp(z, 0, h - 1); };
  // Far outside the map the cell index is clamped before it becomes an int.
  const float limit = float(std::max(w, h)) + 2.0f;
  const int cx = clampX(int(std::clamp(point.x / cs, -limit, limit)));
  const int cz = clampZ(int(std::clamp(point.z / cs, -limit, limit)));
  int minX = clampX(cx - 1), maxX = clampX(cx + 1), minZ = clampZ(cz - 1), maxZ = clampZ(cz + 1);
  int foundX = -1, foundZ = -1;
  auto test = [&](int x, int z) {
    if (TerrainSurfaceKind(map, (float(x) + 0.5f) * cs, (float(z) + 0.5f) * cs) == 4) foundX = x, foundZ = z;
  };
  // Each pass tests only the border of the box, then the box grows by one cell on each side, held
  // at the map's edge. A later hit overwrites an earlier one, so the answer depends on the order
  // of these loops.
  for (;;) {
    for (int x = minX; x <= maxX; ++x) {
      test(x, maxZ);
      test(x, minZ);
    }
    for (int z = minZ; z <= maxZ; ++z) {
      test(minX, z);
      test(maxX, z);
    }
    if (foundX >= 0) break;
    // The box now covers the whole map; without this exit a map with no deep water would loop
    // forever.
    if (minX == 0 && minZ == 0 && maxX == w - 1 && maxZ == h - 1) return false;
    minX = clampX(minX - 1), maxX = clampX(maxX + 1), minZ = clampZ(minZ - 1), maxZ = clampZ(maxZ + 1);
  }
  const Vec3 centre{(float(foundX) + 0.5f) * cs, 0.0f, (float(foundZ) + 0.5f) * cs};
  // The height of the point counts, as the cell's centre lies at 0: from 300 units up, the water
  // may be at most 400 away horizontally.
  if (!(Vec3Length(centre - point) <= 500.0f)) return false;
  *cellX = foundX;
  *cellY = foundZ;
  return true;
}

namespace {

// Walks n = trunc(d / cell size) cell lengths from `from` towards `to` (3D), calling
// visit at each point before its step; d is returned.
template <typename Visit>
float WalkCells(const Vec3& from, const Vec3& to, Visit visit) {
  const MapData* map = Map();
  if (!map) return 0.0f;
  const float cs = map->cellSize;
  const float d = Vec3Length(to - from);
  // Far longer than any map: a broken position, walked as far as a map reaches.
  const float maxCells = 2.0f * float(kMapGridSize);
  if (!(d > 0.0f) || !std::isfinite(d)) return std::isfinite(d) ? d : 0.0f;
  // The end point is not visited: for 95 units and cells of 10 there are 9 visits, at 0, 10 and so
  // on up to 80.
  const int n = int(std::min(d / cs, maxCells));
  const Vec3 step = (to - from) / d * cs;
  Vec3 p = from;
  for (int i = 0; i < n; ++i, p += step) visit(TerrainSurface(map, p.x, p.z));
  return d;
}

}  // namespace

// Land under the route costs one extra per visited point, so 30 cells with 6 points over land
// score 36. Kinds 3 and 4 count as water. A 0 also stands for no home or no map.
int SeaRouteScore(std::uint8_t cellX, std::uint8_t cellY) {
  GameObject* home = Home();
  const MapData* map = Map();
  if (!home || !map) return 0;
  const float cs = map->cellSize;
  const Vec3 target{(float(cellX) + 0.5f) * cs, 0.0f, (float(cellY) + 0.5f) * cs};
  int land = 0;
  const float d = WalkCells(home->GetMatrix()->Translation(), target, [&](std::uint8_t kind) {
    if (kind != 3 && kind != 4) ++land;
  });
  // The cap keeps the conversion to int in range.
  return int(std::min(d / cs + float(land), 1.0e9f));
}

// Starts at the bunker even when there is a carrier, and adds no distance of its own: 10 points, 3
// of them over water, score 7 + 15 = 22.
int LandRouteScore(const Vec3& target) {
  Participant* p = CpParticipant();
  if (!p || !p->bunker) return 0;
  int score = 0;
  WalkCells(p->bunker->GetMatrix()->Translation(), target,
            [&](std::uint8_t kind) { score += kind == 3 || kind == 4 ? 5 : 1; });
  return score;
}

namespace {

// The line from an enemy turret to the point, in unit steps, never runs below a
// building top or the terrain (the turret's own buildings aside).
bool EnemyTurretLineFree(const Complex* turret, const Vec3& from, const Vec3& to) {
  const Vec3 d = to - from;
  const float length = Vec3Length(d);
  // Refuses NaN and lengths too great for the step count; the next test keeps that count from
  // being 0 in the division.
  if (!(length < 1.0e7f)) return false;
  if (length < 1.0f) return true;
  const int n = int(length);
  const Vec3 step = d / float(n);
  Vec3 p = from;
  for (int i = 0; i < n; ++i, p += step) {
    GroundInfo info{};
    const float top = GroundHeightAt(p, 0.0f, 500.0f, &info);
    // The walk starts at the turret itself, so its own buildings must not count as obstacles.
    if (top > p.y && !(info.kind == kGroundComplex && info.complex == turret)) return false;
  }
  return true;
}

}  // namespace

int CountTurretsInRange(const Vec3& point, float range, bool ownTeam) {
  const int team = CpTeam();
  int count = 0;
  for (Complex* c = ComplexFirstOfKind(kKindTurret); c; c = ComplexNextOfKind(c)) {
    // Keeps the computer player's team when ownTeam is set and every other team value when it is
    // not.
    if ((c->object.team == team) != ownTeam) continue;
    const Vec3 t = ComplexWorldPosition(c);
    if (!(Vec3Length(t - point) <= range)) continue;
    if (ownTeam ? TerrainLineClear(t, point) : EnemyTurretLineFree(c, t, point)) ++count;
  }
  return count;
}

// Unlike SamSiteNear this measures the full 3D distance, includes the radius itself, and skips a
// site with the computer player's team value whatever that value is.
int CountEnemySams(const Vec3& point, float radius) {
  const int team = CpTeam();
  int count = 0;
  for (Complex* c = ComplexFirstOfKind(kKindSam); c; c = ComplexNextOfKind(c))
    if (c->object.team != team && Vec3Length(ComplexWorldPosition(c) - point) <= radius) ++count;
  return count;
}

// The result points into rects, so it holds only while the caller's vector lives and is not
// changed.
const WallGroupRect* DefendedCompound(const std::vector<WallGroupRect>& rects, Vehicle* vehicle) {
  const MapData* map = Map();
  if (!map) return nullptr;
  const float cs = map->cellSize;
  const int team = CpTeam();
  // Truncated to whole units: a range of 75 gives 112.
  const int reach = int(float(g_worldSettings.obj_turret.range) * 1.5f);
  const ComplexKind* turretKind = ComplexKindById(kKindTurret);
  for (const WallGroupRect& r : rects) {
    const ModelBox box{{(float(r.minX) + 0.5f) * cs, 0.0f, (float(r.minY) + 0.5f) * cs},
                       {(float(r.maxX) + 0.5f) * cs, 0.0f, (float(r.maxY) + 0.5f) * cs}};
    const float centreX = (box.min.x + box.max.x) / 2.0f, centreZ = (box.min.z + box.max.z) / 2.0f;
    int count = 0;
    for (Complex* c = ComplexGridQueryBox(nullptr, &box); c; c = ComplexChainNext(c)) {
      if (!turretKind || c->kind != turretKind || c->object.team != team || !FirstBuildingIntact(c)) continue;
      const Vec3 p = ComplexWorldPosition(c);
      if (ApproxDistance(int(p.x - centreX), int(p.z - centreZ), 0) < reach) ++count;
    }
    // Four turrets are not enough; the fifth makes the compound defended.
    if (count <= 4) continue;
    if (!vehicle) return &r;
    const Vec3 v = vehicle->GetMatrix()->Translation();
    if (std::hypot(v.x - centreX, v.z - centreZ) < 200.0f) return &r;
  }
  return nullptr;
}

Vehicle* EnemyNearHome() {
  Participant* self = CpParticipant();
  if (!self || !self->bunker) return nullptr;
  const Vec3 home = self->bunker->GetMatrix()->Translation();
  // Answers the first match in participant order, not the nearest one, and compares no teams.
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p == self || !p->currentVehicle) continue;
    const float d = HorizontalDistance(p->currentVehicle->GetMatrix()->Translation(), home);
    if (d < (IsGroundVehicle(p->currentVehicle) ? 150.0f : 250.0f)) return p->currentVehicle;
  }
  return nullptr;
}
