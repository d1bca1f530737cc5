// A plain rendering of the route search's rules, for comparison with the real one: node
// pointers in two heaps scanned slot by slot, costs, bridges, mines, turrets and slopes
// read straight from the map and the object lists at every step. Uses the cost grid's
// costs and class only.
#pragma once

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "common/terrain.h"
#include "game/players/computer/paths/cost_grid.h"

namespace pathtest {

// Runs a best-first search over the map's cells. Find pops the lowest f from the open heap,
// filters neighbours through Passable, prices them with Step and opens, reopens or reparents them
// until the goal is popped or the heap is empty. The route is then read back through parents_, and
// Smooth squares off diagonals between road cells. marks_ tells whether a cell is open (1) or
// closed (2), and so which heap Scan looks through. g_costGrid must be built for the wanted class
// before Find, which reads it throughout.
class PlainSearch {
 public:
  PlainSearch(const MapData* map, const PathWorld& world, bool jeepFallback, int limit)
      : map_(map), world_(world), fallback_(jeepFallback), limit_(limit) {
    w_ = map->width;
    h_ = map->height;
    cs_ = map->cellSize;
    // Find does not reset the marks, so each full search needs its own object.
    marks_.assign(std::size_t(w_ * h_), 0);
    parents_.assign(std::size_t(w_ * h_), {0, 0});
    // The mine list is filled once, here; mines laid later are not counted.
    world_.mines(&mines_);
  }

  // Nodes taken from the open set by the last Find, the goal's included.
  int expansions = 0;

  // Cells of the route from (x0, y0), empty when the search fails.
  std::vector<std::pair<int, int>> Find(int x0, int y0, int x1, int y1) {
    sx_ = x0, sy_ = y0, gx_ = x1, gy_ = y1;
    expansions = 0;
    if (x0 == x1 && y0 == y1) return {{x0, y0}};
    // Touching cells are answered without Passable or any node, and the route holds the goal
    // alone: (5, 5) to (6, 6) gives just (6, 6).
    if (std::abs(x1 - x0) < 2 && std::abs(y1 - y0) < 2) return {{x1, y1}};
    Push(open_, new Node{0, 0, x0, y0});
    marks_[Idx(x0, y0)] |= 1;
    parents_[Idx(x0, y0)] = {0, 0};
    // Straight steps come before diagonals, which the third number flags. The order matters where
    // costs tie, because a later equal parent replaces an earlier one.
    static const int kOrder[8][3] = {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                     {-1, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
    while (count_[0] > 0) {
      Node* p = PopFirst();
      ++expansions;
      marks_[Idx(p->x, p->y)] &= ~1;
      if (p->x == gx_ && p->y == gy_) {
        // The popped node is in neither heap, so FreeAll would not reach it.
        delete p;
        std::vector<std::pair<int, int>> route{{gx_, gy_}};
        std::pair<int, int> c = parents_[Idx(gx_, gy_)];
        while (!(c.first == sx_ && c.second == sy_)) {
          route.insert(route.begin(), c);
          if (parents_[Idx(c.first, c.second)] == std::make_pair(sx_, sy_)) break;
          c = parents_[Idx(c.first, c.second)];
        }
        // Smoothing runs before the start is put in front, so a diagonal first step out of the
        // start stays as it is.
        Smooth(route);
        route.insert(route.begin(), {x0, y0});
        FreeAll();
        return route;
      }
      for (const auto& o : kOrder) {
        const int nx = p->x + o[0], ny = p->y + o[1];
        if (!Passable(p->x, p->y, nx, ny)) continue;
        // A diagonal costs 2 extra: at cost 1 it comes to 3 against 2 for two straight steps, at
        // cost 5 to 7 against 10. The sum wraps at 16 bits.
        const int newG = std::uint16_t(p->g + Step(p->x, p->y, nx, ny) + (o[2] ? 2 : 0));
        const int m = marks_[Idx(nx, ny)];
        int existing = 0, at = 0;
        if (m & 1) {
          at = Scan(open_, 0, nx, ny);
          if (at) existing = open_[at]->g;
        } else if (m & 2) {
          at = Scan(closed_, 1, nx, ny);
          if (at) existing = closed_[at]->g;
        }
        // A marked cell whose node was dropped at the limit is not found by Scan; existing stays
        // 0, so a positive newG leaves it alone.
        if (m && !(newG <= existing)) continue;
        parents_[Idx(nx, ny)] = {p->x, p->y};
        // An open cell takes the new parent while its node keeps its g, f and slot.
        if (m & 1) continue;
        if (m & 2) {
          Remove(closed_, 1, at);
          marks_[Idx(nx, ny)] &= ~2;
        }
        int hh = std::max(std::abs(gx_ - nx), std::abs(gy_ - ny));
        const int cls = g_costGrid.gridClass;
        // Outside classes 15 to 18 the remaining distance weighs fifty times as much: 7 cells add
        // 350 to f.
        if (cls < 15 || cls > 18) hh *= 50;
        Push(open_, new Node{newG, std::uint16_t(newG + hh), nx, ny});
        marks_[Idx(nx, ny)] |= 1;
      }
      Push(closed_, p);
      marks_[Idx(p->x, p->y)] |= 2;
    }
    FreeAll();
    return {};
  }

 private:
  struct Node {
    int g, f, x, y;
  };

  std::size_t Idx(int x, int y) const { return std::size_t(y * w_ + x); }
  int Kind(int x, int y) const { return TerrainSurface(map_, float(x) * cs_ + cs_ / 2, float(y) * cs_ + cs_ / 2); }
  // A bridge counts for the one cell under its box's centre; once destroyed it no longer counts.
  bool Bridge(int x, int y) const {
    for (Complex* b : world_.bridges) {
      if (int(((b->box.max.x + b->box.min.x) * 0.5f) / cs_) == x && int(((b->box.max.z + b->box.min.z) * 0.5f) / cs_) == y)
        return !(b->flags & kComplexDestroyed);
    }
    return false;
  }
  // Stepping onto a bridge from kind 0 or from another bridge cell counts as kind 0, whatever lies
  // beneath.
  int StepKind(int px, int py, int nx, int ny) const {
    if ((Kind(px, py) == 0 && Bridge(nx, ny)) || (Bridge(px, py) && Bridge(nx, ny))) return 0;
    return Kind(nx, ny);
  }
  int Step(int px, int py, int nx, int ny) const {
    int cost;
    if ((Kind(px, py) == 0 && Bridge(nx, ny)) || (Bridge(px, py) && Bridge(nx, ny)) || Kind(nx, ny) == 0) {
      cost = 1;
      const float x0 = float(nx) * cs_, z0 = float(ny) * cs_;
      for (Complex* t : world_.turrets)
        if (t->object.team != PathComputerTeam() && t->box.min.x <= x0 + cs_ && t->box.max.x >= x0 &&
            t->box.min.z <= z0 + cs_ && t->box.max.z >= z0)
          cost = 31;
    } else {
      cost = g_costGrid.Cost(nx, ny);
    }
    // The radius of 1.5 cells reaches diagonal neighbours: with cells of 10, a mine at a cell's
    // centre is 14.1 from them, within 15, but 20 from the second cell along. Several mines still
    // add 100 once.
    const float r = cs_ * 1.5f;
    for (const Vec3& m : mines_) {
      const float dx = float(nx) * cs_ + cs_ / 2 - m.x, dz = float(ny) * cs_ + cs_ / 2 - m.z;
      if (dx * dx + dz * dz <= r * r) {
        cost += 100;
        break;
      }
    }
    return cost;
  }
  bool End(int x, int y) const { return (x == sx_ && y == sy_) || (x == gx_ && y == gy_); }
  // Checks twenty equal pieces of the line between the two centres. An even rise of 20 gives 1 per
  // piece and passes; 40 gives 2 and fails.
  bool Slope(int ax, int ay, int bx, int by) const {
    const float x0 = float(ax) * cs_ + cs_ / 2, z0 = float(ay) * cs_ + cs_ / 2;
    for (int i = 0; i < 20; ++i) {
      const float t = float(i) * 0.05f, t1 = float(i + 1) * 0.05f;
      const float a = TerrainHeight(map_, x0 + float(bx - ax) * cs_ * t, z0 + float(by - ay) * cs_ * t);
      const float b = TerrainHeight(map_, x0 + float(bx - ax) * cs_ * t1, z0 + float(by - ay) * cs_ * t1);
      if (std::fabs(b - a) > 1.6f) return false;
    }
    return true;
  }
  // The last column and row are out of bounds for every class. For classes 16 to 18 a bridge is
  // entered and left only by way of kind 0 or another bridge cell, so nobody steps off its side.
  bool Passable(int px, int py, int nx, int ny) const {
    if (nx < 0 || ny < 0 || nx >= w_ - 1 || ny >= h_ - 1) return false;
    const int cls = g_costGrid.gridClass;
    if (cls == 15) return Kind(nx, ny) == 3 || Kind(nx, ny) == 4;
    if (cls < 16 || cls > 18) return true;
    const int k = StepKind(px, py, nx, ny);
    if (cls == 17 && fallback_ ? k == 5 : (k == 5 || k == 4)) return false;
    if (Bridge(px, py) && k != 0 && !Bridge(nx, ny)) return false;
    if (Kind(px, py) != 0 && Bridge(nx, ny) && !Bridge(px, py)) return false;
    // Steps touching the start or goal skip the slope test, so either may lie on steep ground.
    if (k == 0 || End(px, py) || End(nx, ny)) return true;
    return Slope(px, py, nx, ny);
  }
  void Smooth(std::vector<std::pair<int, int>>& r) const {
    auto road = [this](int x, int y) { return Kind(x, y) == 0 || Kind(x, y) == 7; };
    for (std::size_t i = 0; i + 1 < r.size(); ++i) {
      const auto n = r[i], m = r[i + 1];
      if (road(n.first, n.second) && road(m.first, m.second) && n.first != m.first && n.second != m.second) {
        // The second corner is taken without a look at its kind. The extra increment below steps
        // over the inserted cell.
        const std::pair<int, int> c =
            Kind(n.first, m.second) == 0 ? std::make_pair(n.first, m.second) : std::make_pair(m.first, n.second);
        r.insert(r.begin() + std::ptrdiff_t(i + 1), c);
        ++i;
      }
    }
  }
  // Heaps 0 (open) and 1 (closed), slots from 1.
  void Push(std::vector<Node*>& heap, Node* n) {
    const int which = &heap == &open_ ? 0 : 1;
    heap.resize(1000, nullptr);
    int& count = count_[which];
    ++count;
    // A heap holds at most limit_ - 1 nodes: with 500, the 500th push frees the node in slot 499
    // and takes its place. The limit must not exceed 1000, the number of slots.
    if (count == limit_) {
      --count;
      delete heap[std::size_t(limit_ - 1)];
      heap[std::size_t(limit_ - 1)] = nullptr;
    }
    std::size_t i = std::size_t(count);
    heap[i] = n;
    while (i > 1 && heap[i / 2]->f > heap[i]->f) {
      std::swap(heap[i / 2], heap[i]);
      i /= 2;
    }
  }
  void Down(std::vector<Node*>& heap, int count, std::size_t i) {
    for (;;) {
      std::size_t c = 0;
      if (2 * i <= std::size_t(count) && heap[2 * i]->f < heap[i]->f) c = 2 * i;
      // The right child wins only when strictly smaller, so ties go left; this fixes the order in
      // which equal nodes are popped.
      if (2 * i + 1 <= std::size_t(count) && heap[2 * i + 1]->f < heap[c ? c : i]->f) c = 2 * i + 1;
      if (!c) return;
      std::swap(heap[i], heap[c]);
      i = c;
    }
  }
  Node* PopFirst() {
    Node* top = open_[1];
    int& count = count_[0];
    open_[1] = open_[std::size_t(count)];
    open_[std::size_t(count)] = nullptr;
    --count;
    if (count > 0) Down(open_, count, 1);
    return top;
  }
  int Scan(std::vector<Node*>& heap, int which, int x, int y) {
    for (int i = 1; i <= count_[which]; ++i)
      if (heap[std::size_t(i)]->x == x && heap[std::size_t(i)]->y == y) return i;
    return 0;
  }
  void Remove(std::vector<Node*>& heap, int which, int at) {
    int& count = count_[which];
    delete heap[std::size_t(at)];
    heap[std::size_t(at)] = heap[std::size_t(count)];
    heap[std::size_t(count)] = nullptr;
    --count;
    // When the last slot itself was removed, nothing moved into the gap and there is nothing to
    // sift.
    if (at <= count) Down(heap, count, std::size_t(at));
  }
  // Slots beyond the counts are null, so deleting through all of them frees each node once.
  void FreeAll() {
    for (auto* heap : {&open_, &closed_})
      for (Node*& n : *heap) {
        delete n;
        n = nullptr;
      }
    count_[0] = count_[1] = 0;
  }

  const MapData* map_;
  PathWorld world_;
  bool fallback_;
  int limit_;
  int w_, h_;
  float cs_;
  int sx_ = 0, sy_ = 0, gx_ = 0, gy_ = 0;
  std::vector<Vec3> mines_;
  std::vector<int> marks_;
  std::vector<std::pair<int, int>> parents_;
  std::vector<Node*> open_ = std::vector<Node*>(1000, nullptr), closed_ = std::vector<Node*>(1000, nullptr);
  int count_[2] = {0, 0};
};

}  // namespace pathtest
