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

bool CellPassable(const Pathfinder* pf, int px, int py, int nx, int ny) {
  const CostGridState& g = g_costGrid;
  if (nx < 0 || ny < 0 || nx >= g.width - 1 || ny >= g.height - 1) return false;
  const std::uint8_t cls = g.gridClass;
  if (cls == kPathClassPtBoat) {
    const std::uint8_t k = g.centreKind[std::size_t(g.Index(nx, ny))];
    return k == 3 || k == 4;
  }
  if (cls < kPathClassTank || cls > kPathClassAsv) return true;
  const std::uint8_t stepKind = StepSurfaceKind(px, py, nx, ny);
  if (stepKind == 5) return false;
  if (stepKind == 4 && !(cls == kPathClassJeep && pf->jeepWaterFallback)) return false;
  const bool bridgeP = BridgeAtCell(px, py) != nullptr, bridgeN = BridgeAtCell(nx, ny) != nullptr;
  if (bridgeP && stepKind != 0 && !bridgeN) return false;
  if (g.centreKind[std::size_t(g.Index(px, py))] != 0 && bridgeN && !bridgeP) return false;
  return SegmentDrivable(pf, std::uint8_t(px), std::uint8_t(py), std::uint8_t(nx), std::uint8_t(ny), stepKind);
}

void Relax(Pathfinder* pf, const SearchNode& p, int nx, int ny, bool diagonal) {
  CostGridState& g = g_costGrid;
  int newG = p.g + StepCost(p.x, p.y, nx, ny) + (diagonal ? 2 : 0);
  const std::uint16_t g16 = std::uint16_t(newG);
  std::uint8_t& flags = Flags(nx, ny);
  const bool isOpen = flags & kCellSearchOpen, isClosed = !isOpen && (flags & kCellSearchClosed);
  int slot = 0;
  int existingG = 0;
  if (isOpen) {
    slot = pf->open.Find(std::uint8_t(nx), std::uint8_t(ny));
    if (slot) existingG = pf->open.At(slot).g;
  } else if (isClosed) {
    slot = pf->closed.Find(std::uint8_t(nx), std::uint8_t(ny));
    if (slot) existingG = pf->closed.At(slot).g;
  }
  if ((isOpen || isClosed) && !(g16 <= existingG)) return;
  CostCell& cell = g.cells[std::size_t(g.Index(nx, ny))];
  cell.parentX = p.x;
  cell.parentY = p.y;
  if (isOpen) return;
  if (isClosed) {
    pf->closed.RemoveAt(slot);
    flags &= std::uint8_t(~kCellSearchClosed);
  }
  int h = std::max(std::abs(int(pf->goalX) - nx), std::abs(int(pf->goalY) - ny));
  if (g.gridClass < kPathClassPtBoat || g.gridClass > kPathClassAsv) h *= 50;
  pf->open.Push(SearchNode{g16, std::uint16_t(g16 + h), std::uint8_t(nx), std::uint8_t(ny)});
  flags |= kCellSearchOpen;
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
  std::uint16_t& cache = g.slope[std::size_t(g.Index(ax, ay))];
  const int bit = 2 * (DirectionCode(dx, dy) > 4 ? DirectionCode(dx, dy) - 1 : DirectionCode(dx, dy));
  if (!(cache & (1u << bit))) {
    cache = std::uint16_t(cache | (1u << bit) | (SlopeDrivable(ax, ay, bx, by) ? 0u : 2u << bit));
  }
  return !(cache & (2u << bit));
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
  for (;;) {
    if (pf->open.Empty()) {
      EndSearch(pf);
      return nullptr;
    }
    const SearchNode p = pf->open.Pop();
    Flags(p.x, p.y) &= std::uint8_t(~kCellSearchOpen);
    if (p.x == pf->goalX && p.y == pf->goalY) return BuildResult(pf, x0, y0);
    for (const Neighbour& nb : kNeighbours) {
      const int nx = p.x + nb.dx, ny = p.y + nb.dy;
      if (CellPassable(pf, p.x, p.y, nx, ny)) Relax(pf, p, nx, ny, nb.diagonal);
    }
    pf->closed.Push(p);
    Flags(p.x, p.y) |= kCellSearchClosed;
    if (g_pathClock() - t0 >= budgetMs) {
      if (++g_pendingSearches == 0) g_pendingSearches = 1;
      PathNode* marker = NewNode(0, 0);
      if (marker) marker->next = marker;
      return marker;
    }
  }
}
