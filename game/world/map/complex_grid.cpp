/*
 * Buckets the complexes of one map into a coarse square grid by position, so that callers can
 * collect those near a box or point without scanning the table. A cell stores only the table
 * numbers of its first and last complex; the links between them run through the complexes' own
 * next fields, so a query allocates nothing. ComplexGridSetUp must run before insertions, which
 * also widen the occupied bounds and the offsets that queries rely on. Queries splice whole cells
 * together, so their results are candidates to be tested further, and a later query can relink an
 * earlier result. The rest answers per-team visibility and counts the obstacles in a map cell.
 */
#include "game/world/map/complex_grid.h"

#include <algorithm>
#include <cmath>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/game_object.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/map/complex.h"
#include "interface/vehicle.h"

ComplexGrid g_complexGrid;
Complex* g_complexTable = nullptr;
std::int32_t g_complexTableCount = 0;

namespace {

// The map whose cell flags and size serve point queries and obstacle counts; null between
// ComplexGridClear and the next set-up, which makes both find nothing.
const MapData* s_gridMap = nullptr;

// A float in cells as an int limited to [lo, hi] (NaN gives lo), truncated or
// rounded up.
int Truncated(float v, int lo, int hi) {
  // The negated comparison is what catches NaN: every comparison with NaN is false, so it leaves
  // here with lo and never reaches the int conversion.
  if (!(v >= float(lo))) return lo;
  if (v >= float(hi)) return hi;
  return int(v);
}
int RoundedUp(float v, int lo, int hi) {
  if (!(v >= float(lo))) return lo;
  if (v >= float(hi)) return hi;
  return int(std::ceil(v));
}

void EmptyCells() {
  for (ComplexGrid::Cell& c : g_complexGrid.cells) c = {kComplexGridEmpty, kComplexGridEmpty};
  g_complexGrid.minOffset = g_complexGrid.maxOffset = Vec3{0.0f, 0.0f, 0.0f};
  g_complexGrid.minX = g_complexGrid.minZ = g_complexGrid.maxX = g_complexGrid.maxZ = 0;
  g_complexGrid.insertions = 0;
  g_complexGrid.lastCellFlags = 0;
}

// The complex's number in the table, or -1 for a complex outside it.
int NumberOf(const Complex* complex) {
  if (!complex || !g_complexTable || complex < g_complexTable || complex >= g_complexTable + g_complexTableCount)
    return -1;
  const long n = long(complex - g_complexTable);
  // kComplexGridEmpty marks a cell without complexes, so no complex may carry it as its number.
  return n < long(kComplexGridEmpty) ? int(n) : -1;
}

Complex* At(std::uint16_t number) { return &g_complexTable[number]; }

// The grid cell of the complex's position, limited to the grid; -1 when the grid is
// not set up or the complex is not one of the table's.
int CellOf(const Complex* complex) {
  // The cell is worked out afresh from the current position on each call. A complex whose position
  // moves to another cell while it is in the grid would no longer be found by ComplexGridRemove or
  // ComplexGridHolds.
  if (g_complexGrid.cellSize <= 0.0f || NumberOf(complex) < 0) return -1;
  const float inv = g_complexGrid.inverseCellSize;
  const int gx = Truncated(float(complex->object.position.x) * inv, 0, kComplexGridSize - 1);
  const int gz = Truncated(float(complex->object.position.z) * inv, 0, kComplexGridSize - 1);
  return gz * kComplexGridSize + gx;
}

bool CellHolds(const ComplexGrid::Cell& cell, int number) {
  if (cell.first == kComplexGridEmpty) return false;
  // The chain runs from first to last; the last one's link belongs to the queries.
  for (std::uint16_t n = cell.first;;) {
    // The number is compared before the test for the last member, so the last complex itself is
    // still found. The walk must stop there, because that link may lead into another cell or into
    // a caller's chain.
    if (n == number) return true;
    if (n == cell.last) return false;
    const int next = NumberOf(ComplexChainNext(At(n)));
    if (next < 0) return false;
    n = std::uint16_t(next);
  }
}

// The larger of the two offsets' magnitudes per axis.
Vec3 Reach() {
  // Both offsets start at zero and only grow outwards, so the reach is never negative. Offsets of
  // -30 and +50 on an axis give a reach of 50.
  const ComplexGrid& g = g_complexGrid;
  return {std::max(g.maxOffset.x, -g.minOffset.x), std::max(g.maxOffset.y, -g.minOffset.y),
          std::max(g.maxOffset.z, -g.minOffset.z)};
}

// Chains every complex of the cells gx0..gx1, gz0..gz1 (inclusive) in front of the
// chain, row by row from the lowest.
Complex* ChainCells(Complex* chain, int gx0, int gz0, int gx1, int gz1) {
  for (int gz = gz0; gz <= gz1; ++gz) {
    for (int gx = gx0; gx <= gx1; ++gx) {
      const ComplexGrid::Cell& cell = g_complexGrid.cells[gz * kComplexGridSize + gx];
      if (cell.first == kComplexGridEmpty) continue;
      // Only the link of the cell's last complex is rewritten, which splices the whole cell in one
      // step: a cell A, B put before chain C becomes A, B, C. The incoming chain must not already
      // hold this cell's complexes, or the links would form a loop.
      At(cell.last)->object.next = reinterpret_cast<ModelInstance*>(chain);
      chain = At(cell.first);
    }
  }
  return chain;
}

// The query over x0..x1, z0..z1 in world units (a box already widened), limited to the
// occupied cells.
Complex* Query(Complex* chain, float x0, float z0, float x1, float z1) {
  const ComplexGrid& g = g_complexGrid;
  if (g.insertions <= 0 || g.cellSize <= 0.0f) return chain;
  // Both ends are inclusive. A range from 3.7 to 5.2 cells visits cells 3 to 6, the last being a
  // harmless extra. The limits reach one past the grid on either side, so a range starting beyond
  // the high edge, or ending at -1 cells or lower, misses the occupied bounds and comes out empty.
  const int gx0 = std::max(Truncated(x0 * g.inverseCellSize, 0, kComplexGridSize), g.minX);
  const int gz0 = std::max(Truncated(z0 * g.inverseCellSize, 0, kComplexGridSize), g.minZ);
  const int gx1 = std::min(RoundedUp(x1 * g.inverseCellSize, -1, kComplexGridSize), g.maxX);
  const int gz1 = std::min(RoundedUp(z1 * g.inverseCellSize, -1, kComplexGridSize), g.maxZ);
  if (gx0 > gx1 || gz0 > gz1) return chain;
  return ChainCells(chain, gx0, gz0, gx1, gz1);
}

float FlatDistanceSq(float x0, float z0, float x1, float z1) {
  const float dx = x1 - x0, dz = z1 - z0;
  return dx * dx + dz * dz;
}

}  // namespace

void ComplexGridSetUp(const MapData* map, Complex* table, int count) {
  EmptyCells();
  s_gridMap = map;
  // One grid cell spans 4 by 4 map cells. A cell size of zero means the grid is not set up, and
  // both CellOf and Query then give up early.
  g_complexGrid.cellSize = map ? 4.0f * map->cellSize : 0.0f;
  g_complexGrid.inverseCellSize = g_complexGrid.cellSize > 0.0f ? 1.0f / g_complexGrid.cellSize : 0.0f;
  g_complexTable = table;
  // The count stays at or below kComplexGridEmpty, so the highest number handed out is one less
  // than the empty mark.
  g_complexTableCount = table ? std::clamp(count, 0, int(kComplexGridEmpty)) : 0;
}

void ComplexGridInit(const MapData* map) {
  ComplexGridSetUp(map, map ? map->complexes : nullptr, map ? map->complexCount : 0);
}

void ComplexGridClear() {
  EmptyCells();
  g_complexGrid.cellSize = 0.0f;
  g_complexGrid.inverseCellSize = 0.0f;
  // The map may be gone next: point queries and obstacle counts find no cells.
  s_gridMap = nullptr;
}

// Records how far the complex's box extends from its position before inserting it, so its position
// and world box must both be final by now. One large complex widens the range of every later
// query.
void ComplexGridInsertBounded(Complex* complex) {
  const int cell = CellOf(complex);
  if (cell < 0) return;
  ComplexGrid& g = g_complexGrid;
  Vec3 at;
  MapObjectPosition(&complex->object, &at);
  const Vec3 lo = complex->box.min - at, hi = complex->box.max - at;
  // The sum is finite only if all six terms are, so one test keeps a NaN or infinite box from
  // spoiling the shared offsets. The complex is still inserted.
  if (std::isfinite(lo.x + lo.y + lo.z + hi.x + hi.y + hi.z)) {
    g.minOffset = {std::min(g.minOffset.x, lo.x), std::min(g.minOffset.y, lo.y), std::min(g.minOffset.z, lo.z)};
    g.maxOffset = {std::max(g.maxOffset.x, hi.x), std::max(g.maxOffset.y, hi.y), std::max(g.maxOffset.z, hi.z)};
  }
  const int gx = cell % kComplexGridSize, gz = cell / kComplexGridSize;
  // The first insertion sets the bounds outright; merging with the zeros left by EmptyCells would
  // stretch them to cell 0.
  if (g.insertions == 0) {
    g.minX = g.maxX = gx;
    g.minZ = g.maxZ = gz;
  } else {
    g.minX = std::min(g.minX, gx);
    g.maxX = std::max(g.maxX, gx);
    g.minZ = std::min(g.minZ, gz);
    g.maxZ = std::max(g.maxZ, gz);
  }
  ++g.insertions;
  ComplexGridInsert(complex);
}

// Puts the complex at the front of its cell without touching the bounds, the offsets or the
// insertion counter. Queries therefore find it only if its cell lies within bounds that
// ComplexGridInsertBounded has already recorded.
void ComplexGridInsert(Complex* complex) {
  const int cell = CellOf(complex);
  if (cell < 0) return;
  ComplexGrid::Cell& c = g_complexGrid.cells[cell];
  const int number = NumberOf(complex);
  // A second insertion must change nothing: linking a complex in front of a chain that already
  // holds it would close the chain into a loop.
  if (CellHolds(c, number)) return;
  if (c.first == kComplexGridEmpty) {
    complex->object.next = nullptr;
    c.last = std::uint16_t(number);
  } else {
    complex->object.next = reinterpret_cast<ModelInstance*>(At(c.first));
  }
  c.first = std::uint16_t(number);
}

// Unlinks the complex from its cell but leaves the bounds, offsets and insertion counter as they
// were. Later queries may cover more cells than needed, yet miss nothing that remains.
void ComplexGridRemove(Complex* complex) {
  const int cell = CellOf(complex);
  if (cell < 0) return;
  ComplexGrid::Cell& c = g_complexGrid.cells[cell];
  const int number = NumberOf(complex);
  if (!CellHolds(c, number)) return;
  if (c.first == number) {
    if (c.last == number) {
      c.first = c.last = kComplexGridEmpty;
    } else {
      // The complex is not the cell's last, so its link is still the grid's own and names the next
      // member.
      c.first = std::uint16_t(NumberOf(ComplexChainNext(complex)));
    }
    return;
  }
  // CellHolds has already reached the number along these links, so the walk is sure to meet it and
  // next is never -1 here.
  for (std::uint16_t n = c.first; n != c.last;) {
    Complex* prev = At(n);
    const int next = NumberOf(ComplexChainNext(prev));
    if (next == number) {
      if (c.last == number) {
        // The new last complex keeps its stale link, which does no harm: walks within the cell
        // stop at last, and queries overwrite it.
        c.last = n;
      } else {
        prev->object.next = complex->object.next;
      }
      return;
    }
    n = std::uint16_t(next);
  }
}

bool ComplexGridHolds(const Complex* complex) {
  const int cell = CellOf(complex);
  return cell >= 0 && CellHolds(g_complexGrid.cells[cell], NumberOf(complex));
}

// The range is widened on both sides by the larger of the two offsets of each axis: a
// complex reaches a box when its position lies within its own offsets of the box, and
// those can lie on either side.
Complex* ComplexGridQueryBox(Complex* chain, const ModelBox* box) {
  if (!box) {
    // Without a box the range is the whole grid, which Query then cuts down to the occupied cells.
    const float extent = float(kComplexGridSize) * g_complexGrid.cellSize;
    return Query(chain, 0.0f, 0.0f, extent, extent);
  }
  const Vec3 r = Reach();
  return Query(chain, box->min.x - r.x, box->min.z - r.z, box->max.x + r.x, box->max.z + r.z);
}

Complex* ComplexGridQueryPoint(Complex* chain, const Vec3& point) {
  std::uint8_t flags = 0;
  const MapData* map = s_gridMap;
  if (map && map->cellSize > 0.0f) {
    const float cx = std::floor(point.x * map->inverseCellSize), cz = std::floor(point.z * map->inverseCellSize);
    if (cx >= 0.0f && cx < float(kMapGridSize) && cz >= 0.0f && cz < float(kMapGridSize))
      flags = map->cellFlags[int(cz) * kMapGridSize + int(cx)];
  }
  // Stored even when no query follows, so the caller can read the flags of the point's map cell
  // afterwards; a point off the map gives 0.
  g_complexGrid.lastCellFlags = flags;
  // The flags of this one map cell decide whether the grid is searched at all, so most of the cost
  // is saved where neither flag is set.
  if (!(flags & (kCellComplex | kCellBunkerOrBridge))) return chain;
  const Vec3 r = Reach();
  return Query(chain, point.x - r.x, point.z - r.z, point.x + r.x, point.z + r.z);
}

Complex* ComplexFirstOfKind(int id) {
  ComplexKind* kind = id >= 1 && id < kKindIdCount ? ComplexKindById(id) : nullptr;
  return kind ? kind->ComplexKindFirst() : nullptr;
}

Complex* ComplexNextOfKind(Complex* complex) {
  if (!complex) return nullptr;
  // A kind keeps two lists. At the end of the first the walk moves on to the head of the second,
  // so callers see one continuous sequence.
  if (complex->kind && complex->kind->IsLastOfFirstList(complex)) return complex->kind->second;
  return complex->nextOfKind;
}

// Gives 0 when the team has not seen the complex, 1 when it has but nothing covers the spot now,
// and 2 when it is covered and not destroyed. The call can change state: a destroyed complex that
// is covered loses the team's seen bit and gives 0, while an uncovered one still gives 1.
int ComplexVisibleToTeam(Complex* complex, int team) {
  if (!complex || team < 0 || team >= 16) return 0;
  const std::uint16_t bit = std::uint16_t(1u << team);
  if (!(complex->seen & bit)) return 0;
  const float x = float(complex->object.position.x), z = float(complex->object.position.z);
  bool covered = false;
  // Radar stations still standing (the radar kind's first list).
  if (ComplexKind* radar = ComplexKindById(kKindRadar)) {
    const float r = RadarCoverRadius();
    for (Complex* c = radar->first; c && !covered; c = c->nextOfKind)
      covered = c->object.team == team &&
                FlatDistanceSq(float(c->object.position.x), float(c->object.position.z), x, z) <= r * r;
  }
  // The team's vehicles and carriers.
  auto objectsNear = [&](ObjectManager* manager, float radius) {
    if (!manager) return false;
    for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o)) {
      const ModelInstance* instance = o->GetInstance();
      const Mat34* m = o->GetMatrix();
      // Elements 9 and 11 of the matrix are the x and z of the object's position; height plays no
      // part in cover.
      if (instance && m && instance->team == team && FlatDistanceSq((*m)[9], (*m)[11], x, z) <= radius * radius)
        return true;
    }
    return false;
  };
  if (!covered) covered = objectsNear(g_vehicleRoster, 1536.0f);
  if (!covered) covered = objectsNear(g_carrierManager, g_worldSettings.sam_carrier.range);
  if (!covered) return 1;
  if (complex->flags & kComplexDestroyed) {
    complex->seen = std::uint16_t(complex->seen & ~bit);
    return 0;
  }
  return 2;
}

namespace {

void MarkSeen(const Vec3& point, int team, float radiusSq, bool keepDestroyed) {
  if (team < 0 || team >= 16) return;
  const std::uint16_t bit = std::uint16_t(1u << team);
  for (int id : {int(kKindBunker), int(kKindFlagTower)}) {
    for (Complex* c = ComplexFirstOfKind(id); c; c = ComplexNextOfKind(c)) {
      if (FlatDistanceSq(float(c->object.position.x), float(c->object.position.z), point.x, point.z) > radiusSq)
        continue;
      // Coming within range of a destroyed complex makes the team forget it, unless keepDestroyed
      // is set, in which case it is marked like the others.
      if (!keepDestroyed && (c->flags & kComplexDestroyed))
        c->seen = std::uint16_t(c->seen & ~bit);
      else
        c->seen = std::uint16_t(c->seen | bit);
    }
  }
}

}  // namespace

void ComplexesMarkSeen(const Vec3& point, int team, float radiusSq) { MarkSeen(point, team, radiusSq, false); }
void ComplexesMarkSeenAll(const Vec3& point, int team, float radiusSq) { MarkSeen(point, team, radiusSq, true); }

bool BoxesOverlapXZ(const ModelBox& a, const ModelBox& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.z <= b.max.z && b.min.z <= a.max.z;
}

int CellObstacleCount(int x, int z, const Vec3& point, int objectType, float radius) {
  const MapData* map = s_gridMap;
  if (!map || x < 0 || z < 0 || x > map->width || z > map->height) return 0;
  const float cs = map->cellSize;
  const ModelBox cell = {{float(x) * cs, 0.0f, float(z) * cs}, {float(x + 1) * cs, 500.0f, float(z + 1) * cs}};
  int count = 0;
  const ComplexKind* nature = ComplexKindById(kKindNature);
  const RockKind* rocks = static_cast<const RockKind*>(ComplexKindById(kKindRocks));
  // This runs a query of its own and so relinks complexes; a caller must not be in the middle of
  // walking another query's chain.
  for (Complex* c = ComplexGridQueryBox(nullptr, &cell); c; c = ComplexChainNext(c)) {
    if (!c->kind || c->kind == nature) continue;
    if (c->kind == rocks) {
      // A rock that does not block everything counts for jeeps alone, and any rock counts only
      // within radius of the point, measured in three dimensions.
      if (!rocks->RockBlocksAll(c) && objectType != int(kObjectJeep)) continue;
      Vec3 at;
      MapObjectPosition(&c->object, &at);
      const Vec3 d = at - point;
      if (!(d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius)) continue;
    }
    // The query returns whole grid cells, so the exact overlap with this map cell has to be tested
    // here.
    if (!BoxesOverlapXZ(c->box, cell) || (c->cellFlags & (kCellBunkerOrBridge | kCellGate))) continue;
    const int n = ComplexBuildingCount(c);
    for (int k = 0; k < n; ++k) {
      const Building* b = ComplexBuilding(c, k);
      if (b && b->state != 3) ++count;
    }
  }
  // The local players' vehicles in the cell (not the computer player's own).
  const Participant* computer = g_computerPlayer ? static_cast<const Player*>(g_computerPlayer)->participant : nullptr;
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot) {
    const Participant* p = LocalPlayerParticipant(slot);
    if (!p || p == computer || !p->currentVehicle) continue;
    const Mat34* m = p->currentVehicle->GetMatrix();
    // The lower edges are inclusive and the upper ones exclusive, so a vehicle standing on a
    // shared border is counted in one cell, not two.
    if (m && (*m)[9] >= cell.min.x && (*m)[9] < cell.max.x && (*m)[11] >= cell.min.z && (*m)[11] < cell.max.z)
      ++count;
  }
  return count;
}
