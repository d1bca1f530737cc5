#include "game/players/computer/paths/path_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/terrain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "platform/clock.h"

std::uint32_t g_pendingSearches = 0;
std::uint32_t (*g_pathClock)() = plat::TimeMs;

namespace {

struct Neighbour {
  int dx, dy;
  bool diagonal;
};
// Expansion order (direction codes 2, 4, 5, 7, 1, 3, 6, 8).
constexpr Neighbour kNeighbours[8] = {{0, 1, false},  {-1, 0, false}, {1, 0, false},  {0, -1, false},
                                      {-1, 1, true},  {1, 1, true},   {-1, -1, true}, {1, -1, true}};

constexpr float kSlopeStep = 1.6f;

// Clears the search marks of every cell flag, eight at a time (the cells beyond the
// grid never hold any).
void ClearMarks() {
  MapData* map = g_costGrid.map;
  if (!map) return;
  constexpr std::uint64_t keep = ~(0x0101010101010101ull * (kCellSearchOpen | kCellSearchClosed));
  for (std::size_t i = 0; i < sizeof map->cellFlags; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, map->cellFlags + i, 8);
    word &= keep;
    std::memcpy(map->cellFlags + i, &word, 8);
  }
}

void EndSearch(Pathfinder* pf) {
  pf->open.Clear();
  pf->closed.Clear();
  g_pendingSearches = 0;
  pf->startX = pf->startY = pf->goalX = pf->goalY = 0;
  ClearMarks();
}

PathNode* NewNode(int x, int y) {
  PathNode* n = new (std::nothrow) PathNode;
  if (n) *n = PathNode{std::uint8_t(x), std::uint8_t(y), nullptr, nullptr};
  return n;
}

std::uint8_t& Flags(int x, int y) { return g_costGrid.map->cellFlags[y * kMapGridSize + x]; }

// The slope test between two cell centres, without the exceptions.
bool SlopeDrivable(int ax, int ay, int bx, int by) {
  const float cs = g_costGrid.cellSize;
  const float x0 = float(ax) * cs + cs / 2, z0 = float(ay) * cs + cs / 2;
  const float dx = float(bx - ax) * cs, dz = float(by - ay) * cs;
  float h = TerrainHeight(g_costGrid.map, x0, z0);
  for (int i = 1; i <= 20; ++i) {
    const float t = float(i) * 0.05f;
    const float next = TerrainHeight(g_costGrid.map, x0 + dx * t, z0 + dz * t);
    if (std::fabs(next - h) > kSlopeStep) return false;
    h = next;
  }
  return true;
}

int DirectionCode(int dx, int dy) { return (dy + 1) * 3 + (dx + 1); }

// The slope cache's bit pair of a direction (codes 0..8 without the centre, 4).
int SlopeBit(int dx, int dy) {
  const int code = DirectionCode(dx, dy);
  return 2 * (code > 4 ? code - 1 : code);
}

// The slope test from cell index a towards (dx, dy), through the cache. Kept out of
// the search's loop: once the cache is warm it is seldom called.
[[gnu::noinline]] bool SlopeCached(int a, int ax, int ay, int dx, int dy) {
  std::uint16_t& cache = g_costGrid.slope[std::size_t(a)];
  const int bit = SlopeBit(dx, dy);
  if (!(cache & (1u << bit))) {
    cache = std::uint16_t(cache | (1u << bit) | (SlopeDrivable(ax, ay, ax + dx, ay + dy) ? 0u : 2u << bit));
  }
  return !(cache & (2u << bit));
}

// The search's own tables, laid out like the map's cell flags (index y * 256 + x) with
// a padding row (and a cell) above and below, so that a cell's eight neighbours are fixed offsets
// and need no bounds test: cells outside the grid, in its last row or column (never
// entered) and in the padding are marked kNever. Built from the cost grid when its
// class, costs or the jeep fallback change; the marks of mines and turrets (per
// search) and the intact bridges (per call) send their cells to the full rules.
constexpr int kStride = kMapGridSize;
constexpr int kPad = kStride + 1;
constexpr std::size_t kTableCells = std::size_t(kMapGridCells + 2 * kPad);

constexpr std::uint8_t kNever = 0x01;    // outside, last row or column; PT boat: not water
constexpr std::uint8_t kBridge = 0x02;   // an intact bridge (each call)
constexpr std::uint8_t kMarked = 0x04;   // a mine or turret mark (each search)
constexpr std::uint8_t kBlocked = 0x08;  // ground: kind 5, or 4 without the jeep's fallback
constexpr std::uint8_t kNotRoad = 0x10;  // kind other than 0

struct SearchTables {
  std::vector<std::uint8_t> bits;     // kNever..kNotRoad
  std::vector<std::uint16_t> cost;    // the step cost into the cell without marks
  std::vector<std::uint16_t> parent;  // the parent's index (y * 256 + x)
  std::vector<int> marked;            // indexes holding kMarked
  // What the tables were built from.
  const MapData* map = nullptr;
  std::uint32_t generation = 0;
  int width = 0, height = 0;
  std::uint8_t cls = 0;
  bool wade = false;
  bool built = false;
};
SearchTables s_tables;

int TableIndex(int x, int y) { return kPad + y * kStride + x; }

// Neighbour offsets in the expansion order and their slope-cache bit pairs.
struct NeighbourStep {
  int offset;
  std::uint16_t bad;
};
constexpr NeighbourStep MakeStep(const Neighbour& nb) {
  const int code = (nb.dy + 1) * 3 + (nb.dx + 1);
  const int bit = 2 * (code > 4 ? code - 1 : code);
  return {nb.dy * kStride + nb.dx, std::uint16_t(2u << bit)};
}
constexpr NeighbourStep kSteps[8] = {MakeStep(kNeighbours[0]), MakeStep(kNeighbours[1]), MakeStep(kNeighbours[2]),
                                     MakeStep(kNeighbours[3]), MakeStep(kNeighbours[4]), MakeStep(kNeighbours[5]),
                                     MakeStep(kNeighbours[6]), MakeStep(kNeighbours[7])};

// Brings the tables up to the grid and the jeep fallback: 0 when they were so, 1 when
// rebuilt (without marks), -1 when they cannot be allocated.
int PrepareTables(const Pathfinder* pf) {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  const bool wade = g.gridClass == kPathClassJeep && pf->jeepWaterFallback;
  if (t.built && t.map == g.map && t.generation == g.generation && t.width == g.width && t.height == g.height &&
      t.cls == g.gridClass && t.wade == wade)
    return 0;
  t.built = false;
  try {
    t.bits.assign(kTableCells, kNever);
    t.cost.assign(kTableCells, 0);
    if (t.parent.size() != kTableCells) t.parent.assign(kTableCells, 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  t.marked.clear();
  const std::uint8_t cls = g.gridClass;
  const bool ground = cls >= kPathClassTank && cls <= kPathClassAsv;
  for (int y = 0; y + 1 < g.height; ++y)
    for (int x = 0; x + 1 < g.width; ++x) {
      const std::size_t i = std::size_t(g.Index(x, y));
      const std::uint8_t k = g.centreKind[i];
      std::uint8_t b = k == 0 ? 0 : kNotRoad;
      if (cls == kPathClassPtBoat && k != 3 && k != 4) b |= kNever;
      if (ground && (k == 5 || (k == 4 && !wade))) b |= kBlocked;
      const int ti = TableIndex(x, y);
      t.bits[std::size_t(ti)] = b;
      t.cost[std::size_t(ti)] = k == 0 ? 1 : g.cells[i].cost;
    }
  t.map = g.map;
  t.generation = g.generation;
  t.width = g.width;
  t.height = g.height;
  t.cls = cls;
  t.wade = wade;
  t.built = true;
  return 1;
}

// A new search: the cells with mine or turret marks go to the full rules.
void MarkTablesForSearch() {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  for (int ti : t.marked) t.bits[std::size_t(ti)] = std::uint8_t(t.bits[std::size_t(ti)] & ~kMarked);
  t.marked.clear();
  for (int i : g.markedCells) {
    const int ti = TableIndex(i % g.width, i / g.width);
    std::uint8_t& b = t.bits[std::size_t(ti)];
    if (b & (kNever | kMarked)) continue;
    b |= kMarked;
    t.marked.push_back(ti);
  }
}

// Each call: the intact bridges from the grid's bridge marks.
void MarkTablesBridges() {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  for (int i : g.bridgeCells) {
    const int ti = TableIndex(i % g.width, i / g.width);
    std::uint8_t& b = t.bits[std::size_t(ti)];
    if (b & kNever) continue;
    b = (g.searchMarks[std::size_t(i)] & kMarkBridge) ? std::uint8_t(b | kBridge) : std::uint8_t(b & ~kBridge);
  }
}

// Fills the slope cache of cell index a at (x, y) towards each neighbour inside the
// grid and answers it.
[[gnu::noinline]] std::uint16_t FillSlopes(int a, int x, int y) {
  const CostGridState& g = g_costGrid;
  for (const Neighbour& nb : kNeighbours) {
    const int nx = x + nb.dx, ny = y + nb.dy;
    if (nx >= 0 && ny >= 0 && nx < g.width && ny < g.height) SlopeCached(a, x, y, nb.dx, nb.dy);
  }
  return g.slope[std::size_t(a)];
}

// a when `pick` (0 or 1), else b, without a branch: whether a neighbour takes the
// expanded node as its parent is as good as random. The mask is hidden from the
// optimizer, which would otherwise turn the always-made store into a branch.
std::uint16_t Choose(unsigned pick, std::uint16_t a, std::uint16_t b) {
  unsigned mask = 0u - pick;
#if defined(__GNUC__)
  asm("" : "+r"(mask));
#endif
  return std::uint16_t((a & mask) | (b & ~mask));
}

// Expands the popped node: every neighbour the grid's class may enter from it, relaxed
// in the search order. A step counts as a road step when it enters an intact bridge
// from a road or another bridge, or enters a road. Cells without a bridge or a mark
// are decided from the tables; the others by the rules in full, from the grid's kinds,
// costs and search marks.
void Expand(Pathfinder* pf, const SearchNode& p) {
  CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  const int w = g.width;
  const std::uint8_t* kind = g.centreKind.data();
  const std::uint8_t* marks = g.searchMarks.data();
  const std::uint8_t* bits = t.bits.data();
  const std::uint16_t* stepCost = t.cost.data();
  std::uint16_t* parent = t.parent.data();
  std::uint8_t* flags = g.map->cellFlags;  // indexed like the tables, less kPad
  const std::uint8_t cls = g.gridClass;
  const bool ground = cls >= kPathClassTank && cls <= kPathClassAsv;
  const bool wade = t.wade;
  const int heuristicScale = (cls < kPathClassPtBoat || cls > kPathClassAsv) ? 50 : 1;
  const int pi = p.y * w + p.x;
  const int pk = TableIndex(p.x, p.y);
  const bool bridgeP = marks[pi] & kMarkBridge, roadP = kind[pi] == 0;
  const int startK = TableIndex(pf->startX, pf->startY), goalK = TableIndex(pf->goalX, pf->goalY);
  const bool endP = pk == startK || pk == goalK;
  // Tested for a cell without a bridge or mark: outside, blocked kinds, and off a bridge
  // only onto a road. The slope test applies to ground steps onto other kinds.
  const std::uint8_t reject = std::uint8_t(kNever | (ground ? kBlocked | (bridgeP ? kNotRoad : 0) : 0));
  const std::uint8_t sloped = ground && !endP ? kNotRoad : 0;
  // The slope tests towards every neighbour inside the grid, made once per cell.
  std::uint16_t slope = g.slope[std::size_t(pi)];
  if ((slope & 0x5555) != 0x5555 && sloped) slope = FillSlopes(pi, p.x, p.y);
  const int gx = pf->goalX, gy = pf->goalY;
  // The last column wraps onto the next row's first cell: only the start can lie there.
  const bool lastColumn = p.x + 1 >= kStride;
  // Unrolled: each direction's tests get their own branch history.
#if defined(__clang__)
#pragma clang loop unroll(full)
#endif
  for (int d = 0; d < 8; ++d) {
    if (lastColumn && kNeighbours[d].dx > 0) continue;
    const NeighbourStep& st = kSteps[d];
    const int nk = pk + st.offset;
    const std::uint8_t b = bits[nk];
    int cost;
    if (!(b & (kBridge | kMarked))) {
      if (b & reject) continue;
      if ((b & sloped) && (slope & st.bad) && nk != startK && nk != goalK) continue;
      cost = stepCost[nk];
    } else {
      // The rules in full.
      if (b & kNever) continue;
      const int ni = pi + kNeighbours[d].dy * w + kNeighbours[d].dx;
      const bool bridgeN = marks[ni] & kMarkBridge;
      const bool onBridge = bridgeN && (roadP || bridgeP);
      if (ground) {
        const std::uint8_t stepKind = onBridge ? 0 : kind[ni];
        if (stepKind == 5 || (stepKind == 4 && !wade)) continue;
        if (bridgeP && stepKind != 0 && !bridgeN) continue;
        if (!roadP && bridgeN && !bridgeP) continue;
        if (stepKind != 0 && !endP && nk != startK && nk != goalK &&
            !SlopeCached(pi, p.x, p.y, kNeighbours[d].dx, kNeighbours[d].dy))
          continue;
        slope = g.slope[std::size_t(pi)];
      }
      cost = (onBridge || kind[ni] == 0) ? (marks[ni] & kMarkNearTurret ? 31 : 1) : g.cells[std::size_t(ni)].cost;
      if (marks[ni] & kMarkNearMine) cost += 100;
      if (cost > 0xFFFF) cost = 0xFFFF;
    }
    // The node's relaxation (see RelaxNode), with the parent written on every
    // outcome so that only opening a cell branches.
    const std::uint16_t g16 = std::uint16_t(p.g + cost + (kNeighbours[d].diagonal ? 2 : 0));
    const int key = nk - kPad;
    std::uint8_t& m = flags[key];
    const std::uint8_t mk = m;
    const bool isOpen = mk & kNodeOpen;
    const bool met = mk & (kNodeOpen | kNodeClosed);
    const NodeHeap& heap = isOpen ? pf->open : pf->closed;
    // Slot 0 is never used: a cell in neither heap reads its zero node.
    const int slot = heap.FindKey(key);
    const unsigned accept = unsigned(!met) | (unsigned(slot != 0) & unsigned(g16 <= heap.At(slot).g));
    std::uint16_t& par = parent[nk];
    par = Choose(accept, std::uint16_t(pk - kPad), par);
    if (accept & unsigned(!isOpen)) {
      if (met) {
        pf->closed.RemoveAt(slot);
        m = std::uint8_t(m & ~kNodeClosed);
      }
      const int nx = p.x + kNeighbours[d].dx, ny = p.y + kNeighbours[d].dy;
      const int h = std::max(std::abs(gx - nx), std::abs(gy - ny)) * heuristicScale;
      pf->open.Push(SearchNode{g16, std::uint16_t(g16 + h), std::uint8_t(nx), std::uint8_t(ny)});
      m = std::uint8_t(m | kNodeOpen);
    }
  }
}

PathNode* BuildResult(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0) {
  const CostGridState& g = g_costGrid;
  const int sx = pf->startX, sy = pf->startY;
  const std::uint16_t* parent = s_tables.parent.data();
  PathNode* first = NewNode(pf->goalX, pf->goalY);
  bool ok = first != nullptr;
  if (ok) {
    int c = parent[TableIndex(pf->goalX, pf->goalY)];
    int x = c % kStride, y = c / kStride;
    // Bounded by the cell count: parents never form a loop, but a damaged chain must
    // not hang the game.
    for (int steps = 0; !(x == sx && y == sy) && steps < g.width * g.height; ++steps) {
      PathNode* n = NewNode(x, y);
      if (!n) {
        ok = false;
        break;
      }
      n->next = first;
      first = n;
      c = parent[TableIndex(x, y)];
      if (c % kStride == sx && c / kStride == sy) break;
      x = c % kStride;
      y = c / kStride;
    }
  }
  EndSearch(pf);
  PathNode* start = ok ? NewNode(x0, y0) : nullptr;
  if (!start) {
    FreePath(first);
    return nullptr;
  }
  SmoothPath(pf, first);
  start->next = first;
  first->prev = start;
  return start;
}

}  // namespace

void FreePath(PathNode* first) {
  if (PathIsPending(first)) {
    delete first;
    return;
  }
  while (first) {
    PathNode* next = first->next;
    delete first;
    first = next;
  }
}

void PathfinderInit(Pathfinder* pf) {
  pf->open.Clear();
  pf->closed.Clear();
  PathfinderSetLimit(pf, NodeHeap::kDefaultLimit);
  pf->startX = pf->startY = pf->goalX = pf->goalY = 0;
  g_pendingSearches = 0;
  pf->jeepWaterFallback = 0;
  if (g_costGrid.allocated) ClearMarks();
}

void PathfinderDestroy(Pathfinder* pf) {
  pf->open.Clear();
  pf->closed.Clear();
  g_pendingSearches = 0;
  CostGridFree();
}

void PathfinderReset(Pathfinder* pf) {
  EndSearch(pf);
}

void PathfinderSetLimit(Pathfinder* pf, int limit) {
  pf->open.SetLimit(limit);
  pf->closed.SetLimit(limit);
}

bool SegmentDrivable(const Pathfinder* pf, std::uint8_t ax, std::uint8_t ay, std::uint8_t bx, std::uint8_t by,
                     std::uint8_t stepKind) {
  CostGridState& g = g_costGrid;
  if (stepKind == 0 || g.gridClass == 13 || g.gridClass == 14 || g.gridClass == 15) return true;
  auto isEnd = [pf](int x, int y) {
    return (x == pf->startX && y == pf->startY) || (x == pf->goalX && y == pf->goalY);
  };
  if (isEnd(ax, ay) || isEnd(bx, by)) return true;
  const int dx = int(bx) - int(ax), dy = int(by) - int(ay);
  if (!g.allocated || ax >= g.width || ay >= g.height || std::abs(dx) > 1 || std::abs(dy) > 1) {
    return g.allocated && SlopeDrivable(ax, ay, bx, by);
  }
  return SlopeCached(g.Index(ax, ay), ax, ay, dx, dy);
}

void SmoothPath(const Pathfinder* pf, PathNode* first) {
  (void)pf;
  auto kind = [](int x, int y) -> int {
    const CostGridState& g = g_costGrid;
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return kSurfaceOutside;
    return g.centreKind[std::size_t(g.Index(x, y))];
  };
  auto road = [&kind](int x, int y) { return kind(x, y) == 0 || kind(x, y) == 7; };
  for (PathNode* n = first; n && n->next;) {
    PathNode* m = n->next;
    if (road(n->x, n->y) && road(m->x, m->y) && n->x != m->x && n->y != m->y) {
      PathNode* corner = NewNode(kind(n->x, m->y) == 0 ? n->x : m->x, kind(n->x, m->y) == 0 ? m->y : n->y);
      if (corner) {
        corner->next = m;
        n->next = corner;
      }
    }
    n = m;
  }
  PathNode* prev = nullptr;
  for (PathNode* n = first; n; n = n->next) {
    n->prev = prev;
    prev = n;
  }
}

PathNode* PathFind(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0, std::uint8_t x1, std::uint8_t y1,
                   std::uint32_t budgetMs) {
  CostGridState& g = g_costGrid;
  if (!g.allocated || !g.map) return nullptr;
  const std::uint32_t t0 = g_pathClock();
  if (x0 == x1 && y0 == y1) return NewNode(x0, y0);
  if (std::abs(int(x1) - int(x0)) < 2 && std::abs(int(y1) - int(y0)) < 2) return NewNode(x1, y1);
  // A suspended search for another goal would answer the old one: start afresh.
  if (g_pendingSearches != 0 && (pf->goalX != x1 || pf->goalY != y1)) EndSearch(pf);
  if (g_pendingSearches == 0) {
    // Cells outside the grid can never be entered: nothing to search.
    if (x0 >= g.width || y0 >= g.height) return nullptr;
    pf->startX = x0;
    pf->startY = y0;
    pf->goalX = x1;
    pf->goalY = y1;
    CostGridReadWorld();
    if (PrepareTables(pf) < 0) {
      EndSearch(pf);
      return nullptr;
    }
    MarkTablesForSearch();
    s_tables.parent[std::size_t(TableIndex(x0, y0))] = 0;
    pf->expansions = 0;
    pf->open.Push(SearchNode{0, 0, x0, y0});
    Flags(x0, y0) |= kCellSearchOpen;
  }
  CostGridReadBridges();
  // The grid may have been rebuilt while the search was suspended.
  const int prepared = PrepareTables(pf);
  if (prepared < 0) {
    EndSearch(pf);
    return nullptr;
  }
  if (prepared > 0) MarkTablesForSearch();
  MarkTablesBridges();
  std::uint32_t expanded = 0;
  for (;;) {
    if (pf->open.Empty()) {
      EndSearch(pf);
      return nullptr;
    }
    const SearchNode p = pf->open.Pop();
    ++pf->expansions;
    Flags(p.x, p.y) &= std::uint8_t(~kCellSearchOpen);
    if (p.x == pf->goalX && p.y == pf->goalY) return BuildResult(pf, x0, y0);
    Expand(pf, p);
    pf->closed.Push(p);
    Flags(p.x, p.y) |= kCellSearchClosed;
    // The clock is read after every 8th expansion (each takes well under a
    // microsecond): reading it costs as much as an expansion.
    if ((++expanded & 7) == 0 && g_pathClock() - t0 >= budgetMs) {
      if (++g_pendingSearches == 0) g_pendingSearches = 1;
      PathNode* marker = NewNode(0, 0);
      if (marker) marker->next = marker;
      return marker;
    }
  }
}
