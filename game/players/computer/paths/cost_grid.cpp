/*
 * Prices the map's cells for one vehicle class and answers what a step between two cells costs.
 * CostGridAllocate reads terrain, bridges and wall groups once into g_costGrid, BuildCostGrid then
 * fills in the prices, and CostGridReadWorld has to run before a search so that the mine, turret
 * and bridge marks are current. StepCost and StepSurfaceKind combine prices, marks and surface
 * kinds; they test neither allocation nor range, so their callers must. Allocating, freeing and
 * building raise the generation number, which tells holders of derived data to rebuild.
 */
#include "game/players/computer/paths/cost_grid.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex_grid.h"
#include "game/world/munitions/mines.h"

CostGridState g_costGrid;
int g_previousCostStyle = -1;
int (*g_pathComputerTeamHook)() = nullptr;

namespace {

// Search marks of the path search in the map's cell flags.
constexpr std::uint8_t kSearchMarks = 0xC0;

// Rounds toward zero, so -0.5 becomes 0; a caller that must tell points just outside the map apart
// has to test the sign or take the floor first.
int Trunc(float v) { return int(v); }

void ClearMarks(MapData* map) {
  if (!map) return;
  for (std::uint8_t& f : map->cellFlags) f = std::uint8_t(f & ~kSearchMarks);
}

void RealMines(std::vector<Vec3>* out) {
  for (GameObject* o = g_mines.ManagerFirstObject(); o; o = g_mines.ManagerNextObject(o)) {
    out->push_back(static_cast<Mine*>(o)->Position());
  }
}

// Edges count as touching: a box ending exactly at x = 2 * cs overlaps column 1 and column 2.
// Callers therefore scan one cell beyond the floored range on each side.
bool BoxOverlapsCell(const ModelBox& b, int x, int y, float cs) {
  const float x0 = float(x) * cs, z0 = float(y) * cs;
  return b.min.x <= x0 + cs && b.max.x >= x0 && b.min.z <= z0 + cs && b.max.z >= z0;
}

// Groups walls by flood fill: from a wall not yet taken it spreads to walls whose cells differ by
// at most 1 on both axes, so walls in columns 3, 4 and 5 of one row form one group although the
// outer two are not adjacent.
void BuildWallRects(CostGridState& g) {
  g.wallRects.clear();
  const std::vector<Complex*>& walls = g.world.walls;
  const std::size_t n = walls.size();
  std::vector<int> cx(n), cz(n);
  for (std::size_t i = 0; i < n; ++i) {
    cx[i] = Trunc(MapObjectX(&walls[i]->object) / g.cellSize);
    cz[i] = Trunc(MapObjectZ(&walls[i]->object) / g.cellSize);
  }
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    if (taken[i]) continue;
    ModelBox box = walls[i]->box;
    taken[i] = true;
    stack.assign(1, i);
    while (!stack.empty()) {
      const std::size_t a = stack.back();
      stack.pop_back();
      for (std::size_t j = 0; j < n; ++j) {
        if (taken[j] || std::abs(cx[j] - cx[a]) >= 2 || std::abs(cz[j] - cz[a]) >= 2) continue;
        taken[j] = true;
        stack.push_back(j);
        const ModelBox& b = walls[j]->box;
        box.min.x = std::fmin(box.min.x, b.min.x);
        box.min.z = std::fmin(box.min.z, b.min.z);
        box.max.x = std::fmax(box.max.x, b.max.x);
        box.max.z = std::fmax(box.max.z, b.max.z);
      }
    }
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    WallGroupRect r;
    // The rectangle gets a margin of one cell and is then held inside the map: a group spanning
    // 4.3 to 6.2 cells in x becomes columns 3 to 7.
    r.minX = std::int16_t(clamp(Trunc(box.min.x / g.cellSize) - 1, g.width - 1));
    r.minY = std::int16_t(clamp(Trunc(box.min.z / g.cellSize) - 1, g.height - 1));
    r.maxX = std::int16_t(clamp(Trunc(box.max.x / g.cellSize) + 1, g.width - 1));
    r.maxY = std::int16_t(clamp(Trunc(box.max.z / g.cellSize) + 1, g.height - 1));
    g.wallRects.push_back(r);
  }
}

// The cell of a world point, false outside the map.
bool CellOf(const CostGridState& g, float x, float z, int* cx, int* cy) {
  // Written as negated comparisons so that NaN is refused as well; negative values must go before
  // Trunc would turn -0.5 into cell 0.
  if (!(x >= 0.0f) || !(z >= 0.0f)) return false;
  *cx = Trunc(x / g.cellSize);
  *cy = Trunc(z / g.cellSize);
  return *cx < g.width && *cy < g.height;
}

void AddClamped(CostCell& c, int add) {
  // The sum is made in int, so 65500 + 100 ends at 65535 where 16 bits would wrap to 64.
  const int v = c.cost + add;
  c.cost = std::uint16_t(v > 0xFFFF ? 0xFFFF : v);
}

}  // namespace

int PathComputerTeam() { return g_pathComputerTeamHook ? g_pathComputerTeamHook() : kNoColour; }

bool PathEnemyTurret(const Complex* turret) { return turret->object.team != PathComputerTeam(); }

PathWorld CollectPathWorld() {
  PathWorld w;
  for (Complex* c = ComplexFirstOfKind(kKindBridge); c; c = ComplexNextOfKind(c)) w.bridges.push_back(c);
  for (Complex* c = ComplexFirstOfKind(kKindWall); c; c = ComplexNextOfKind(c)) w.walls.push_back(c);
  for (Complex* c = ComplexFirstOfKind(kKindTurret); c; c = ComplexNextOfKind(c)) w.turrets.push_back(c);
  auto* rocks = static_cast<RockKind*>(ComplexKindById(kKindRocks));
  for (Complex* c = ComplexFirstOfKind(kKindRocks); c; c = ComplexNextOfKind(c)) {
    w.rocks.push_back({c, rocks && rocks->RockBlocksAll(c)});
  }
  return w;
}

void CostGridFree() {
  CostGridState& g = g_costGrid;
  g.cells.clear();
  g.cells.shrink_to_fit();
  g.wallRects.clear();
  g.bridgeCells.clear();
  g.markedCells.clear();
  // Readers must test this flag first, because centreKind, slope, bridge and searchMarks keep
  // their old contents until the next allocation.
  g.allocated = false;
  g.gridClass = 0;
  g.map = nullptr;
  ++g.generation;
}

bool CostGridAllocate(MapData* map, const PathWorld& world) {
  CostGridFree();
  CostGridState& g = g_costGrid;
  // A missing map, a size outside 1 to kMapGridSize or a cell size that is not positive (NaN
  // included) counts as failure, with the old grid already freed.
  if (!map || map->width < 1 || map->height < 1 || map->width > kMapGridSize || map->height > kMapGridSize ||
      !(map->cellSize > 0.0f)) {
    return true;
  }
  g.map = map;
  g.world = world;
  g.width = map->width;
  g.height = map->height;
  g.cellSize = map->cellSize;
  const std::size_t n = std::size_t(g.width) * std::size_t(g.height);
  try {
    g.cells.assign(n, CostCell{0});
    g.centreKind.assign(n, 0);
    g.cornerLand.assign(n, 0);
    g.bridge.assign(n, nullptr);
    g.slope.assign(n, 0);
    g.searchMarks.assign(n, 0);
  } catch (const std::bad_alloc&) {
    CostGridFree();
    return true;
  }
  const float cs = g.cellSize;
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::size_t i = std::size_t(g.Index(x, y));
      g.centreKind[i] = TerrainSurface(map, float(x) * cs + cs / 2, float(y) * cs + cs / 2);
      bool land = false;
      for (int c = 0; c < 4; ++c) {
        const std::uint8_t k =
            TerrainSurfaceKind(map, float(x + (c & 1)) * cs, float(y + (c >> 1)) * cs);
        if (k != 3 && k != 4) land = true;
      }
      g.cornerLand[i] = land;
    }
  }
  // Each cell's first bridge: the list in order, the first to claim a cell keeps it.
  for (Complex* b : g.world.bridges) {
    // The bridge belongs only to the cell under its box's centre: a box from 3.2 to 4.6 cells has
    // its centre at 3.9 and goes to column 3.
    const int x = Trunc(((b->box.max.x + b->box.min.x) * 0.5f) / cs);
    const int y = Trunc(((b->box.max.z + b->box.min.z) * 0.5f) / cs);
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) continue;
    Complex*& slot = g.bridge[std::size_t(g.Index(x, y))];
    if (!slot) {
      slot = b;
      // Pushed only on the first claim, so no cell is listed twice and each listed cell has a
      // non-null bridge, which CostGridReadBridges relies on.
      g.bridgeCells.push_back(g.Index(x, y));
    }
  }
  ClearMarks(map);
  BuildWallRects(g);
  g.allocated = true;
  ++g.generation;
  return false;
}

Complex* BridgeAtCell(int x, int y) {
  const CostGridState& g = g_costGrid;
  if (x < 0 || y < 0 || x >= g.width || y >= g.height || !g.allocated) return nullptr;
  Complex* b = g.bridge[std::size_t(g.Index(x, y))];
  return b && !(b->flags & kComplexDestroyed) ? b : nullptr;
}

void BuildCostGrid(std::uint8_t vehicleClass) {
  CostGridState& g = g_costGrid;
  if (!g.allocated) return;
  ++g.generation;
  g.gridClass = vehicleClass;
  // Draws until the style differs from the last build's, so two builds in a row do not share a
  // style.
  do {
    g.costStyle = Random() % 3;
  } while (g.costStyle == g_previousCostStyle);
  g_previousCostStyle = g.costStyle;

  static constexpr std::uint16_t kStyleA[8] = {1, 1, 2, 4, 10, 10, 2, 1};
  static constexpr std::uint16_t kStyleB[8] = {1, 15, 15, 17, 20, 100, 15, 100};
  const bool ground = vehicleClass >= kPathClassTank && vehicleClass <= kPathClassAsv;
  const float cs = g.cellSize;
  if (vehicleClass == kPathClassPtBoat) {
    for (std::size_t i = 0; i < g.cells.size(); ++i) {
      const std::uint8_t k = g.centreKind[i];
      // Cells of other kinds are passed over and keep whatever cost they had, so a reader of boat
      // costs has to check the kind first.
      if (k != 3 && k != 4) continue;
      g.cells[i].cost = k == 4 ? 1 : 2;
      if (g.cornerLand[i]) g.cells[i].cost = 5;
    }
  } else if (ground) {
    // Styles 0 and 2 use the same table; kind 3 costs 4 there and 17 under style 1.
    const std::uint16_t* table = g.costStyle == 1 ? kStyleB : kStyleA;
    for (std::size_t i = 0; i < g.cells.size(); ++i) {
      const std::uint8_t k = g.centreKind[i];
      g.cells[i].cost = k < 8 ? table[k] : 1;
    }
    // Solid rocks: +50 once on every cell whose box the rock's box reaches.
    std::vector<std::uint8_t> rocky(g.cells.size(), 0);
    for (const PathWorld::Rock& r : g.world.rocks) {
      if (!r.solid) continue;
      const ModelBox& b = r.complex->box;
      const int x0 = std::max(0, Trunc(std::floor(b.min.x / cs)) - 1);
      const int y0 = std::max(0, Trunc(std::floor(b.min.z / cs)) - 1);
      const int x1 = std::min(g.width - 1, Trunc(std::floor(b.max.x / cs)) + 1);
      const int y1 = std::min(g.height - 1, Trunc(std::floor(b.max.z / cs)) + 1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          if (BoxOverlapsCell(b, x, y, cs)) rocky[std::size_t(g.Index(x, y))] = 1;
    }
    // The flags make overlapping rocks count once: a cell of cost 2 under two rocks becomes 52,
    // not 102.
    for (std::size_t i = 0; i < g.cells.size(); ++i)
      if (rocky[i]) AddClamped(g.cells[i], 50);
  } else {
    return;
  }

  if (vehicleClass == kPathClassPtBoat) {
    const MapData* map = g.map;
    const int count = map && map->buoys ? map->buoyCount : 0;
    for (int i = 0; i + 1 < count; ++i) {
      const float ax = map->buoys[i].x, az = map->buoys[i].z;
      const float dx = float(map->buoys[i + 1].x) - ax, dz = float(map->buoys[i + 1].z) - az;
      const float len = std::sqrt(dx * dx + dz * dz);
      if (!(len > 0.0f)) continue;
      const float ux = dx / len, uz = dz / len;
      float px = ax, pz = az;
      // Each step of one cell length raises a 3 by 3 block by 20, and neighbouring blocks overlap:
      // on a line along x, an inner cell is covered by three steps and gains 60.
      for (float walked = 0.0f; walked < len; walked += cs) {
        const int cx = Trunc(px / cs), cy = Trunc(pz / cs);
        for (int oy = -1; oy <= 1; ++oy)
          for (int ox = -1; ox <= 1; ++ox) {
            const int x = cx + ox, y = cy + oy;
            if (x >= 0 && y >= 0 && x < g.width && y < g.height) AddClamped(g.cells[std::size_t(g.Index(x, y))], 20);
          }
        px += ux * cs;
        pz += uz * cs;
      }
    }
    return;
  }

  // Assigns and does not add, so it must come after the rocks and before mines and turrets: a rock
  // cell of 51 drops to 30, or to 1 on kind 0, while the later surcharges stay on top.
  if (g.costStyle != 1) {
    for (const WallGroupRect& r : g.wallRects)
      for (int y = r.minY; y <= r.maxY; ++y)
        for (int x = r.minX; x <= r.maxX; ++x) {
          const std::size_t i = std::size_t(g.Index(x, y));
          g.cells[i].cost = g.centreKind[i] == 0 ? 1 : 30;
        }
  }
  if (vehicleClass != kPathClassAsv) {
    std::vector<Vec3> mines;
    (g.world.mines ? g.world.mines : RealMines)(&mines);
    for (const Vec3& m : mines) {
      if (!(m.x >= 0.0f) || !(m.z >= 0.0f)) continue;
      const int cx = Trunc(m.x / cs), cy = Trunc(m.z / cs);
      for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
          if (x >= 0 && y >= 0 && x < g.width && y < g.height) AddClamped(g.cells[std::size_t(g.Index(x, y))], 100);
    }
  }
  for (Complex* t : g.world.turrets) {
    if (!PathEnemyTurret(t)) continue;
    int cx, cy;
    if (CellOf(g, MapObjectX(&t->object), MapObjectZ(&t->object), &cx, &cy))
      AddClamped(g.cells[std::size_t(g.Index(cx, cy))], 2);
  }
}

void CostGridReadWorld() {
  CostGridState& g = g_costGrid;
  if (!g.allocated) return;
  // Wipes all marks, the bridge marks too, which is why CostGridReadBridges closes this function.
  std::fill(g.searchMarks.begin(), g.searchMarks.end(), 0);
  g.markedCells.clear();
  for (Complex* t : g.world.turrets) {
    if (!PathEnemyTurret(t)) continue;
    const ModelBox& b = t->box;
    const int x0 = std::max(0, Trunc(std::floor(b.min.x / g.cellSize)) - 1);
    const int y0 = std::max(0, Trunc(std::floor(b.min.z / g.cellSize)) - 1);
    const int x1 = std::min(g.width - 1, Trunc(std::floor(b.max.x / g.cellSize)) + 1);
    const int y1 = std::min(g.height - 1, Trunc(std::floor(b.max.z / g.cellSize)) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (BoxOverlapsCell(b, x, y, g.cellSize)) {
          g.searchMarks[std::size_t(g.Index(x, y))] |= kMarkNearTurret;
          g.markedCells.push_back(g.Index(x, y));
        }
  }
  std::vector<Vec3> mines;
  (g.world.mines ? g.world.mines : RealMines)(&mines);
  const float cs = g.cellSize, reach = cs * 1.5f;
  for (const Vec3& m : mines) {
    // Converting NaN or infinity to int is undefined, so such points go first; negative ones stay,
    // since a mine just outside the edge can still reach border cells.
    if (!std::isfinite(m.x) || !std::isfinite(m.z)) continue;
    const int cx = Trunc(std::floor(m.x / cs)), cy = Trunc(std::floor(m.z / cs));
    // Two cells each way suffice: a mine on the low edge of its cell is exactly 1.5 cells from the
    // centre two columns lower, and a centre three columns away is at least 2.5 off. From the
    // middle of a cell the reach takes in the 3 by 3 block, its diagonals lying 1.41 away.
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x) {
        if (x < 0 || y < 0 || x >= g.width || y >= g.height) continue;
        const float dx = float(x) * cs + cs / 2 - m.x, dz = float(y) * cs + cs / 2 - m.z;
        if (dx * dx + dz * dz <= reach * reach) {
          g.searchMarks[std::size_t(g.Index(x, y))] |= kMarkNearMine;
          g.markedCells.push_back(g.Index(x, y));
        }
      }
  }
  CostGridReadBridges();
}

void CostGridReadBridges() {
  CostGridState& g = g_costGrid;
  if (!g.allocated) return;
  // Touches only kMarkBridge, so the mine and turret marks of the last CostGridReadWorld survive a
  // repeated call.
  for (int i : g.bridgeCells) {
    std::uint8_t& m = g.searchMarks[std::size_t(i)];
    m = (g.bridge[std::size_t(i)]->flags & kComplexDestroyed) ? std::uint8_t(m & ~kMarkBridge)
                                                              : std::uint8_t(m | kMarkBridge);
  }
}

std::uint8_t StepSurfaceKind(int px, int py, int nx, int ny) {
  const CostGridState& g = g_costGrid;
  Complex* bn = BridgeAtCell(nx, ny);
  // A bridge counts as road only when entered from kind 0 or from an intact bridge; from the side
  // the step sees the surface beneath it.
  if (bn && (g.centreKind[std::size_t(g.Index(px, py))] == 0 || BridgeAtCell(px, py))) return 0;
  return g.centreKind[std::size_t(g.Index(nx, ny))];
}

std::uint16_t StepCost(int px, int py, int nx, int ny) {
  const CostGridState& g = g_costGrid;
  const std::size_t n = std::size_t(g.Index(nx, ny));
  int cost;
  const bool road = (BridgeAtCell(nx, ny) && (g.centreKind[std::size_t(g.Index(px, py))] == 0 ||
                                              BridgeAtCell(px, py))) ||
                    g.centreKind[n] == 0;
  if (road) {
    // Road steps ignore the built price: a bridge over kind 4 costs 1 from a road, but 10 from the
    // side in style 0 where nothing else raises it. With both marks set, a road cell costs 31 +
    // 100 = 131.
    cost = g.searchMarks[n] & kMarkNearTurret ? 31 : 1;
  } else {
    cost = g.cells[n].cost;
  }
  if (g.searchMarks[n] & kMarkNearMine) cost += 100;
  return std::uint16_t(cost > 0xFFFF ? 0xFFFF : cost);
}
