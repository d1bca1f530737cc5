/*
 * Finds a short way around obstacles between a vehicle and a nearby node of its route.
 * LocalPathFind lays a fine grid over a window of 3 by 3 map cells, blocks what
 * g_localObstacleHook reports, runs an A* search to the middle of the node's cell and returns the
 * way as a linked list of world points, which the caller releases with FreePointList. The cells
 * and both node lists live in the LocalPathfinder passed in, so one instance serves one search at
 * a time.
 */
#include "game/players/computer/paths/local_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "game/players/computer/paths/cost_grid.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "interface/vehicle.h"

void (*g_localObstacleHook)(const ModelBox& window, std::vector<ModelBox>* out) = LocalObstacles;

namespace {

constexpr float kVehicleHalfSize = 5.0f;

// The computer player's participant, null when none plays.
const Participant* ComputerParticipant() {
  return g_computerPlayer ? static_cast<const Player*>(g_computerPlayer)->participant : nullptr;
}

// Missing buildings are passed over, and a complex with none at all yields true, so LocalObstacles
// leaves it out.
bool AllBuildingsDestroyed(Complex* c) {
  const int n = ComplexBuildingCount(c);
  for (int k = 0; k < n; ++k) {
    const Building* b = ComplexBuilding(c, k);
    if (b && b->state != 3) return false;
  }
  return true;
}

// What of the complex blocks the local window (nothing, its box or its gate leaves).
void ComplexObstacles(Complex* c, bool jeep, std::vector<ModelBox>* out) {
  const int kind = c->kind ? c->kind->KindId() : kKindDefault;
  switch (kind) {
    case kKindBunker:
    case kKindBridge:
    case kKindNature:
      return;
    case kKindRocks:
      if (jeep || static_cast<const RockKind*>(c->kind)->RockBlocksAll(c)) out->push_back(c->box);
      return;
    case kKindGate:
      // The two leaves (the gate's first two parts), where they stand now: a gate
      // open for the computer player's team lets it through.
      for (int leaf = 0; leaf < 2; ++leaf) {
        ModelBox b;
        if (MapObjectPartWorldBox(&c->object, leaf, &b)) out->push_back(b);
      }
      return;
    default:
      out->push_back(c->box);
  }
}

}  // namespace

void LocalObstacles(const ModelBox& window, std::vector<ModelBox>* out) {
  const Participant* computer = ComputerParticipant();
  const bool jeep = computer && computer->currentVehicle && computer->currentVehicle->type == kObjectJeep;
  for (Complex* c = ComplexGridQueryBox(nullptr, &window); c; c = ComplexChainNext(c)) {
    if (!BoxesOverlapXZ(c->box, window) || AllBuildingsDestroyed(c)) continue;
    ComplexObstacles(c, jeep, out);
  }
  for (int slot = 0; slot < kLocalPlayerSlots; ++slot) {
    const Participant* p = LocalPlayerParticipant(slot);
    // The computer's own vehicle must be left out, or it would block the cell it starts from.
    if (!p || p == computer || !p->currentVehicle) continue;
    const Mat34* m = p->currentVehicle->GetMatrix();
    if (!m) continue;
    const Vec3 at = m->Translation();
    const ModelBox box{{at.x - kVehicleHalfSize, at.y, at.z - kVehicleHalfSize},
                       {at.x + kVehicleHalfSize, at.y, at.z + kVehicleHalfSize}};
    if (BoxesOverlapXZ(box, window)) out->push_back(box);
  }
}

namespace {

constexpr std::uint8_t kFree = 4;
constexpr std::uint8_t kOpen = kNodeOpen;
constexpr std::uint8_t kClosed = kNodeClosed;
constexpr int kN = kLocalGridSize;

struct Offset {
  int dx, dy;
  bool diagonal;
};
constexpr Offset kNeighbours[8] = {{0, 1, false},  {-1, 0, false}, {1, 0, false},  {0, -1, false},
                                   {-1, 1, true},  {1, 1, true},   {-1, -1, true}, {1, -1, true}};

LocalCell& At(LocalPathfinder* lp, int x, int y) { return lp->cells[y * kN + x]; }
bool Free(LocalPathfinder* lp, int x, int y) {
  return x >= 0 && y >= 0 && x < kN && y < kN && (At(lp, x, y).flags & kFree);
}
int Clamp(int v) { return v < 0 ? 0 : v >= kN ? kN - 1 : v; }

// Clamping pulls a box that lies wholly outside the grid onto its border cells, so the hook should
// report only boxes that overlap the window. Setting the flags to 0 erases search bits too, hence
// blocking has to precede the search.
void Block(LocalPathfinder* lp, const ModelBox& b) {
  const int x0 = Clamp(int(std::floor((b.min.x - lp->originX) / kLocalCellSize)));
  const int y0 = Clamp(int(std::floor((b.min.z - lp->originZ) / kLocalCellSize)));
  const int x1 = Clamp(int(std::floor((b.max.x - lp->originX) / kLocalCellSize)));
  const int y1 = Clamp(int(std::floor((b.max.z - lp->originZ) / kLocalCellSize)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) At(lp, x, y).flags = 0;
}

// The free cell nearest (Chebyshev) to (x, y), x outermost, the first strictly nearer
// wins; false when none.
bool NearestFree(LocalPathfinder* lp, int x, int y, int skipX, int skipY, int* outX, int* outY) {
  int best = 1 << 30;
  for (int cx = 0; cx < kN; ++cx)
    for (int cy = 0; cy < kN; ++cy) {
      if (!(At(lp, cx, cy).flags & kFree) || (cx == skipX && cy == skipY)) continue;
      const int d = std::max(std::abs(cx - x), std::abs(cy - y));
      if (d < best) {
        best = d;
        *outX = cx;
        *outY = cy;
      }
    }
  return best != (1 << 30);
}

// The window's first map cell for the step (dx, dy) from the vehicle's cell to the target.
void WindowCorner(int ux, int uy, int dx, int dy, int* ox, int* oy) {
  // For the step (1, 0) the window spans columns ux to ux + 2 and rows uy - 1 to uy + 1, so it
  // reaches one cell past the target with room on either side. When the vehicle is already in the
  // target's cell, or two cells off, the window is centred on the vehicle.
  if (std::abs(dx) == 2 || std::abs(dy) == 2 || (dx == 0 && dy == 0) || (dx == 1 && dy == 1)) {
    *ox = ux - 1, *oy = uy - 1;
  } else if (dx == 1 && dy == -1) {
    *ox = ux, *oy = uy - 2;
  } else if (dx == 0 && dy == -1) {
    *ox = ux - 1, *oy = uy - 2;
  } else if (dx == -1 && dy == -1) {
    *ox = ux - 2, *oy = uy - 2;
  } else if (dx == 1 && dy == 0) {
    *ox = ux, *oy = uy - 1;
  } else if (dx == -1 && dy == 0) {
    *ox = ux - 2, *oy = uy - 1;
  } else if (dx == 0 && dy == 1) {
    *ox = ux - 1, *oy = uy;
  } else if (dx == -1 && dy == 1) {
    *ox = ux - 2, *oy = uy;
  } else {
    *ox = ux, *oy = uy;
  }
}

PathPoint* NewPoint(float x, float z) {
  PathPoint* p = new (std::nothrow) PathPoint;
  if (p) *p = PathPoint{x, z, nullptr};
  return p;
}

void EndLocal(LocalPathfinder* lp) {
  lp->open.Clear();
  lp->closed.Clear();
}

}  // namespace

void FreePointList(PathPoint* first) {
  while (first) {
    PathPoint* next = first->next;
    delete first;
    first = next;
  }
}

PathPoint* LocalPathFind(LocalPathfinder* lp, const PathNode* node, float vehicleX, float vehicleZ) {
  const CostGridState& g = g_costGrid;
  const float cs = g.allocated ? g.cellSize : 0.0f;
  // Clears the previous call's obstacles and search bits even when this call returns early.
  for (LocalCell& c : lp->cells) c = LocalCell{0, 0, kFree};
  // cs is 0 without a grid, and testing it first keeps the divisions behind it from running. The
  // distance is taken from the node's cell index: for x = 5, a vehicle at 7.0 cells passes and one
  // at 7.1 gets no route.
  if (!node || !(cs > 0.0f) || !std::isfinite(vehicleX) || !std::isfinite(vehicleZ) ||
      std::fabs(float(node->x) - vehicleX / cs) > 2.0f || std::fabs(float(node->y) - vehicleZ / cs) > 2.0f) {
    return nullptr;
  }
  const int ux = int(vehicleX / cs), uy = int(vehicleZ / cs);
  const PathNode* target = node;
  // More than one cell away, the vehicle aims for the node before it: at column 3, with the node
  // in column 5 and a predecessor present, node->prev becomes the target.
  if (node->prev && std::max(std::abs(ux - node->x), std::abs(uy - node->y)) > 1) target = node->prev;
  int ox, oy;
  WindowCorner(ux, uy, target->x - ux, target->y - uy, &ox, &oy);
  lp->originX = float(ox) * cs;
  lp->originZ = float(oy) * cs;
  const int sx = int(std::floor((vehicleX - lp->originX) / kLocalCellSize));
  const int sy = int(std::floor((vehicleZ - lp->originZ) / kLocalCellSize));
  const int gx = int(std::floor((float(target->x) * cs + cs / 2 - lp->originX) / kLocalCellSize));
  const int gy = int(std::floor((float(target->y) * cs + cs / 2 - lp->originZ) / kLocalCellSize));
  // The grid holds only these cells: a start or goal beyond it has no local route.
  if (sx < 0 || sy < 0 || gx < 0 || gy < 0 || sx >= kN || sy >= kN || gx >= kN || gy >= kN) return nullptr;

  const ModelBox window{{lp->originX, 0.0f, lp->originZ}, {lp->originX + 3 * cs, 500.0f, lp->originZ + 3 * cs}};
  std::vector<ModelBox> boxes;
  if (g_localObstacleHook) g_localObstacleHook(window, &boxes);
  for (const ModelBox& b : boxes) Block(lp, b);

  int goalX = gx, goalY = gy, startX = sx, startY = sy;
  // Blocked ends move to the nearest free cell, the goal first; a moved start then skips the
  // goal's cell so that the two do not fall together.
  if (!Free(lp, goalX, goalY) && !NearestFree(lp, gx, gy, -1, -1, &goalX, &goalY)) return nullptr;
  if (!Free(lp, startX, startY) && !NearestFree(lp, sx, sy, goalX, goalY, &startX, &startY)) return nullptr;
  lp->startX = std::uint8_t(startX), lp->startY = std::uint8_t(startY);
  lp->goalX = std::uint8_t(goalX), lp->goalY = std::uint8_t(goalY);
  auto world = [lp](int x, int y, PathPoint* p) {
    p->x = float(x) * kLocalCellSize + 3.0f + lp->originX;
    p->z = float(y) * kLocalCellSize + 3.0f + lp->originZ;
  };
  if (std::abs(goalX - startX) <= 1 && std::abs(goalY - startY) <= 1) {
    PathPoint* p = NewPoint(0, 0);
    if (p) world(goalX, goalY, p);
    return p;
  }

  EndLocal(lp);
  lp->open.Push(SearchNode{0, 0, std::uint8_t(startX), std::uint8_t(startY)});
  At(lp, startX, startY).flags |= kOpen;
  At(lp, startX, startY).parentX = 0;
  At(lp, startX, startY).parentY = 0;
  while (!lp->open.Empty()) {
    const SearchNode p = lp->open.Pop();
    At(lp, p.x, p.y).flags &= std::uint8_t(~kOpen);
    if (p.x == goalX && p.y == goalY) {
      // Cells from the goal back to the one after the start, first step first.
      PathPoint* first = nullptr;
      int x = goalX, y = goalY;
      bool ok = true;
      // Stops at the start cell because its parent fields are just 0, 0 and not a real
      // predecessor; the step limit bounds the walk. Prepending each cell turns the backward walk
      // into travel order.
      for (int steps = 0; steps < kN * kN && !(x == startX && y == startY); ++steps) {
        PathPoint* q = NewPoint(float(x), float(y));
        if (!q) {
          ok = false;
          break;
        }
        q->next = first;
        first = q;
        const LocalCell& c = At(lp, x, y);
        x = c.parentX;
        y = c.parentY;
      }
      EndLocal(lp);
      if (!ok) {
        FreePointList(first);
        return nullptr;
      }
      // Split diagonal steps whose one corner is blocked through the other.
      for (PathPoint* a = first; a && a->next; a = a->next) {
        PathPoint* b = a->next;
        const int ax = int(a->x), ay = int(a->z), bx = int(b->x), by = int(b->z);
        if (ax == bx || ay == by) continue;
        const bool c1 = Free(lp, ax, by), c2 = Free(lp, bx, ay);
        PathPoint* corner = nullptr;
        if (!c1 && c2) corner = NewPoint(float(bx), float(ay));
        if (c1 && !c2) corner = NewPoint(float(ax), float(by));
        if (corner) {
          corner->next = b;
          a->next = corner;
          a = corner;
        }
      }
      // The change to world coordinates has to come last, since splitting looks cells up by index.
      for (PathPoint* q = first; q; q = q->next) world(int(q->x), int(q->z), q);
      return first;
    }
    for (const Offset& o : kNeighbours) {
      const int nx = p.x + o.dx, ny = p.y + o.dy;
      if (!Free(lp, nx, ny)) continue;
      // A straight step costs 2 and a diagonal 3, near the true ratio of 1.41, so a diagonal beats
      // two straight steps costing 4.
      const std::uint16_t newG = std::uint16_t(p.g + (o.diagonal ? 3 : 2));
      // One step closes this distance by at most 1 and costs at least 2, so h does not
      // overestimate: four cells straight ahead give h = 4 against a real cost of 8.
      const int h = std::max(std::abs(goalX - nx), std::abs(goalY - ny));
      LocalCell& cell = At(lp, nx, ny);
      // The parent is rewritten only when RelaxNode reports true, so the walk back from the goal
      // follows the steps it accepted.
      if (RelaxNode(lp->open, lp->closed, cell.flags,
                    SearchNode{newG, std::uint16_t(newG + h), std::uint8_t(nx), std::uint8_t(ny)})) {
        cell.parentX = p.x;
        cell.parentY = p.y;
      }
    }
    lp->closed.Push(p);
    At(lp, p.x, p.y).flags |= kClosed;
  }
  // The open list ran empty without reaching the goal: obstacles cut it off, and the caller gets
  // null just as for a refused start.
  EndLocal(lp);
  return nullptr;
}
