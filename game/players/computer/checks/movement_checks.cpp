/*
 * Answers questions about lines, routes, object types and walled areas, and gives one cheap
 * distance estimate. The two line tests walk sampled points over the bound terrain map and stop at
 * the first one that blocks, so long clear lines cost the most. Nothing is kept between calls; the
 * short SameCompound takes its rectangles and cell size from the global cost grid.
 */
#include "game/players/computer/checks/movement_checks.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/terrain.h"
#include "game/world/ground/ground.h"
#include "interface/vehicle.h"

namespace {
// Far beyond any map (256 cells of at most a few hundred units): longer lines, and
// lines of no finite length, come from broken positions and count as blocked.
constexpr float kLongestLine = 1.0e7f;
}  // namespace

bool TerrainLineClear(const Vec3& from, const Vec3& to, const Complex* except) {
  const MapData* map = TerrainBoundMap();
  const Vec3 d = to - from;
  const float length = Vec3Length(d);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(length < kLongestLine)) return false;
  if (length < 1.0f) return true;
  // A length of 10.7 gives 10 steps of 1.07 units; the end point itself is not sampled.
  const int n = int(length);
  const Vec3 step = d / float(n);
  // Buildings are looked at over the first two thirds of the walk only.
  const int objectSteps = except ? int(float(n) * 0.6666667f) : 0;
  Vec3 p = from;
  for (int i = 0; i < n; ++i) {
    if (TerrainHeight(map, p.x, p.z) > p.y) return false;
    if (i < objectSteps) {
      GroundInfo info{};
      const float top = GroundHeightAt(p, 0.0f, 500.0f, &info);
      if (top > p.y && info.kind == kGroundComplex && info.complex != except) return false;
    }
    p += step;
  }
  return true;
}

int ApproxDistance(int a, int b, int c) {
  const long long A = std::llabs(a), B = std::llabs(b), C = std::llabs(c);
  const long long M = A > B ? A : B, m = A > B ? B : A;
  // For (300, -400, 0) this is 400 + (3300 >> 5) = 503, where the true length is 500. The 64-bit
  // sums cannot overflow before the cap.
  const long long r = M >= C ? M + ((11 * m) >> 5) + (C >> 2) : C + ((11 * m) >> 5) + (M >> 2);
  return r > INT_MAX ? INT_MAX : int(r);
}

bool StraightAhead(const PathNode* node) {
  if (!node) return false;
  const PathNode* ref = node->prev ? node->prev : node;
  bool sameX = true, sameY = true;
  const PathNode* n = node->prev ? node : node->next;
  // Cells past the end of the route do not count against it, so the last node passes as straight.
  for (int i = 0; i < 2 && n; ++i, n = n->next) sameX = sameX && n->x == ref->x;
  n = node->next;
  for (int i = 0; i < 2 && n; ++i, n = n->next) sameY = sameY && n->y == ref->y;
  return sameX || sameY;
}

bool IsGroundVehicle(const GameObject* object) {
  return object && (object->type == kObjectTank || object->type == kObjectJeep || object->type == kObjectAsv);
}

bool IsAircraft(const GameObject* object) {
  return object && (object->type == kObjectHeli || object->type == kObjectJet);
}

bool IsPtBoat(const GameObject* object) { return object && object->type == kObjectPtBoat; }

bool WaterLineClear(const Vec3& from, const Vec3& to) {
  const MapData* map = TerrainBoundMap();
  const float length = Vec3Length(to - from);
  if (!(length < kLongestLine)) return false;
  if (length <= 0.0f) return true;
  const float dx = (to.x - from.x) / length, dz = (to.z - from.z) / length;
  float x = from.x, z = from.z, walked = 0.0f;
  for (;;) {
    const std::uint8_t kind = TerrainSurfaceKind(map, x, z);
    if (kind != 3 && kind != 4) return false;
    x += 10.0f * dx;
    z += 10.0f * dz;
    walked += 10.0f;
    // A 25 unit line is tested at 0, 10 and 20. The direction was divided by the 3D length, so a
    // height difference brings the samples closer together in x and z.
    if (walked >= length) return true;
  }
}

bool SameCompound(const Vec3& a, float bx, float bz, const std::vector<WallGroupRect>& rects, float cellSize) {
  for (const WallGroupRect& r : rects) {
    // The far edge belongs to the last cell, hence the + 1: cells 2 to 4 of size 10 span 20 to 50.
    const float x0 = float(r.minX) * cellSize, x1 = float(r.maxX + 1) * cellSize;
    const float z0 = float(r.minY) * cellSize, z1 = float(r.maxY + 1) * cellSize;
    if (bx >= x0 && bx <= x1 && bz >= z0 && bz <= z1) return a.x >= x0 && a.x <= x1 && a.z >= z0 && a.z <= z1;
  }
  return false;
}

bool SameCompound(const Vec3& a, float bx, float bz) {
  return SameCompound(a, bx, bz, g_costGrid.wallRects, g_costGrid.cellSize);
}
