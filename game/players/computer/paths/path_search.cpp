#include "game/players/computer/paths/path_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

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

void ClearMarks() {
  MapData* map = g_costGrid.map;
  if (!map) return;
  const std::uint8_t keep = std::uint8_t(~(kCellSearchOpen | kCellSearchClosed));
  for (int y = 0; y < g_costGrid.height; ++y) {
    std::uint8_t* row = map->cellFlags + y * kMapGridSize;
    for (int x = 0; x < g_costGrid.width; ++x) row[x] &= keep;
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

// The slope test from cell index a towards (dx, dy), through the cache.
bool SlopeCached(int a, int ax, int ay, int dx, int dy) {
  std::uint16_t& cache = g_costGrid.slope[std::size_t(a)];
  const int bit = SlopeBit(dx, dy);
  if (!(cache & (1u << bit))) {
    cache = std::uint16_t(cache | (1u << bit) | (SlopeDrivable(ax, ay, ax + dx, ay + dy) ? 0u : 2u << bit));
  }
  return !(cache & (2u << bit));
}

// Expands the popped node: every neighbour the grid's class may enter from it, relaxed
// in the search order. The cells' kinds, grid costs and search marks (mines, turrets,
// intact bridges) are read from the grid's arrays; a step counts as a road step when it
// enters an intact bridge from a road or another bridge, or enters a road.
void Expand(Pathfinder* pf, const SearchNode& p) {
  CostGridState& g = g_costGrid;
  const int w = g.width;
  const std::uint8_t* kind = g.centreKind.data();
  const std::uint8_t* marks = g.searchMarks.data();
  std::uint8_t* flagsRow = g.map->cellFlags;
  const std::uint8_t cls = g.gridClass;
  const bool ground = cls >= kPathClassTank && cls <= kPathClassAsv;
  const bool wade = cls == kPathClassJeep && pf->jeepWaterFallback;
  const int pi = p.y * w + p.x;
  const bool bridgeP = marks[pi] & kMarkBridge, roadP = kind[pi] == 0;
  const bool endP = (p.x == pf->startX && p.y == pf->startY) || (p.x == pf->goalX && p.y == pf->goalY);
  for (const Neighbour& nb : kNeighbours) {
    const int nx = p.x + nb.dx, ny = p.y + nb.dy;
    if (nx < 0 || ny < 0 || nx >= w - 1 || ny >= g.height - 1) continue;
    const int ni = pi + nb.dy * w + nb.dx;
    const bool bridgeN = marks[ni] & kMarkBridge;
    const bool onBridge = bridgeN && (roadP || bridgeP);
    if (cls == kPathClassPtBoat) {
      if (kind[ni] != 3 && kind[ni] != 4) continue;
    } else if (ground) {
      const std::uint8_t stepKind = onBridge ? 0 : kind[ni];
      if (stepKind == 5 || (stepKind == 4 && !wade)) continue;
      if (bridgeP && stepKind != 0 && !bridgeN) continue;
      if (!roadP && bridgeN && !bridgeP) continue;
      if (stepKind != 0 && !endP && !((nx == pf->startX && ny == pf->startY) || (nx == pf->goalX && ny == pf->goalY)) &&
          !SlopeCached(pi, p.x, p.y, nb.dx, nb.dy))
        continue;
    }
    int cost = (onBridge || kind[ni] == 0) ? (marks[ni] & kMarkNearTurret ? 31 : 1) : g.cells[std::size_t(ni)].cost;
    if (marks[ni] & kMarkNearMine) cost += 100;
    if (cost > 0xFFFF) cost = 0xFFFF;
    const std::uint16_t g16 = std::uint16_t(p.g + cost + (nb.diagonal ? 2 : 0));

    int h = std::max(std::abs(int(pf->goalX) - nx), std::abs(int(pf->goalY) - ny));
    if (cls < kPathClassPtBoat || cls > kPathClassAsv) h *= 50;
    if (RelaxNode(pf->open, pf->closed, flagsRow[ny * kMapGridSize + nx],
                  SearchNode{g16, std::uint16_t(g16 + h), std::uint8_t(nx), std::uint8_t(ny)})) {
      CostCell& cell = g.cells[std::size_t(ni)];
      cell.parentX = p.x;
      cell.parentY = p.y;
    }
  }
}

PathNode* BuildResult(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0) {
  const CostGridState& g = g_costGrid;
  const int sx = pf->startX, sy = pf->startY;
  PathNode* first = NewNode(pf->goalX, pf->goalY);
  bool ok = first != nullptr;
  if (ok) {
    const CostCell* c = &g.cells[std::size_t(g.Index(pf->goalX, pf->goalY))];
    int x = c->parentX, y = c->parentY;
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
      c = &g.cells[std::size_t(g.Index(x, y))];
      if (c->parentX == sx && c->parentY == sy) break;
      x = c->parentX;
      y = c->parentY;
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
    CostCell& start = g.cells[std::size_t(g.Index(x0, y0))];
    start.parentX = start.parentY = 0;
    pf->open.Push(SearchNode{0, 0, x0, y0});
    Flags(x0, y0) |= kCellSearchOpen;
  }
  CostGridReadBridges();
  std::uint32_t expanded = 0;
  for (;;) {
    if (pf->open.Empty()) {
      EndSearch(pf);
      return nullptr;
    }
    const SearchNode p = pf->open.Pop();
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
