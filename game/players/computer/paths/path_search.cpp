#include "game/players/computer/paths/path_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/terrain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "platform/system/clock.h"

std::uint32_t g_pendingSearches = 0;
std::uint32_t (*g_pathClock)() = plat::TimeMs;
std::uint32_t g_pathExpansionsPerMs = 0;

namespace {

struct Neighbour {
  int dx, dy;
  bool diagonal;
};
// Expansion order (direction codes 2, 4, 5, 7, 1, 3, 6, 8).
constexpr Neighbour kNeighbours[8] = {{0, 1, false},  {-1, 0, false}, {1, 0, false},  {0, -1, false},
                                      {-1, 1, true},  {1, 1, true},   {-1, -1, true}, {1, -1, true}};

constexpr float kSlopeStep = 1.6f;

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
  float h = TerrainHeightAlone(g_costGrid.map, x0, z0);
  for (int i = 1; i <= 20; ++i) {
    const float t = float(i) * 0.05f;
    const float next = TerrainHeightAlone(g_costGrid.map, x0 + dx * t, z0 + dz * t);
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

// The search's own table of cells, one 8-byte record per cell in rows of 257 with a
// padding row (and a cell) above and below: a cell's eight neighbours are fixed offsets
// and need no bounds test, since the cells outside the grid, in its last row or column
// (never entered), in the padding and in the column past the 256th are marked kNever.
// A record holds what relaxing the cell reads, so that each neighbour costs one load:
// its kinds' verdicts, the cost of stepping into it with the search's mine and turret
// surcharges folded in, the g of its node and its parent. The kinds and costs are rebuilt
// when the cost grid's class, costs or the jeep fallback change, the surcharges at each
// search; the cells of intact bridges (read at each call) go to the rules in full.
constexpr int kStride = kMapGridSize + 1;
constexpr int kPad = kStride + 1;
constexpr std::size_t kTableCells = std::size_t(kMapGridSize * kStride + 2 * kPad);

constexpr std::uint8_t kNever = 0x01;    // outside, last row or column; PT boat: not water
constexpr std::uint8_t kBridge = 0x02;   // an intact bridge (each call)
constexpr std::uint8_t kNearBridge = 0x04;  // a cell that holds a bridge, intact or not, or is next to one
constexpr std::uint8_t kBlocked = 0x08;  // ground: kind 5, or 4 without the jeep's fallback
constexpr std::uint8_t kNotRoad = 0x10;  // kind other than 0
constexpr std::uint8_t kSlopeKnown = 0x20;  // slopeDeny holds the slope verdicts
// and kNodeOpen, kNodeClosed: the cell's marks. While a call runs they are kept here
// only; the map's cell flags get them when the call hands back a suspended search (a
// finished one clears them), so that nothing outside the search sees a difference.
static_assert(((kNever | kBridge | kNearBridge | kBlocked | kNotRoad | kSlopeKnown) & (kNodeOpen | kNodeClosed)) == 0);

struct SearchCell {
  std::uint16_t cost;    // the step cost into the cell, mines and turrets included
  std::uint16_t g;       // the g of the cell's node while open or closed, 0 once dropped;
                         // kUnmet for a cell the search has not met
  std::uint16_t parent;  // the parent's key, y * 256 + x
  std::uint8_t bits;       // kNever..kSlopeKnown, kNodeOpen, kNodeClosed
  std::uint8_t slopeDeny;  // as the cell stepped from: a bit per neighbour whose slope refuses the step
};
static_assert(sizeof(SearchCell) == 8);
// The g of a cell without marks: any new g is at most it, as a fresh cell is always
// taken, so that one comparison decides the relaxation.
constexpr std::uint16_t kUnmet = 0xFFFF;

struct SearchTables {
  std::vector<SearchCell> cells;
  std::vector<int> marked;   // indexes whose cost carries a surcharge
  // The rows of the cells the search in progress gave marks (none when rowLo > rowHi).
  int rowLo = kMapGridSize, rowHi = -1;
  void Touch(int y) {
    rowLo = y < rowLo ? y : rowLo;
    rowHi = y > rowHi ? y : rowHi;
  }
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

// Clears the search marks of every cell flag, eight at a time (the cells beyond the
// grid never hold any), and those of the table's records the search met: the rows it
// met are swept in order, a word per record, cheaper than going back to each cell.
void ClearMarks() {
  SearchTables& t = s_tables;
  if (t.rowLo <= t.rowHi && !t.cells.empty()) {
    static_assert(offsetof(SearchCell, g) == 2 && offsetof(SearchCell, bits) == 6);
    constexpr std::uint64_t unmet = std::uint64_t(kUnmet) << 16;
    constexpr std::uint64_t keep = ~(std::uint64_t(kNodeOpen | kNodeClosed) << 48);
    SearchCell* const from = t.cells.data() + TableIndex(0, t.rowLo);
    SearchCell* const to = t.cells.data() + TableIndex(0, t.rowHi + 1);
    for (SearchCell* c = from; c != to; ++c) {
      std::uint64_t word;
      std::memcpy(&word, c, 8);
      word = (word | unmet) & keep;
      std::memcpy(c, &word, 8);
    }
  }
  t.rowLo = kMapGridSize;
  t.rowHi = -1;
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

// A suspended search: the marks of the table's records go to the map's cell flags, for
// the rows the search met (the others carry none).
void CopyMarksToFlags() {
  SearchTables& t = s_tables;
  MapData* map = g_costGrid.map;
  if (!map || t.cells.empty()) return;
  for (int y = t.rowLo; y <= t.rowHi; ++y) {
    const SearchCell* row = t.cells.data() + TableIndex(0, y);
    std::uint8_t* flags = map->cellFlags + y * kMapGridSize;
    for (int x = 0; x < kMapGridSize; ++x)
      flags[x] = std::uint8_t((flags[x] & ~(kNodeOpen | kNodeClosed)) | (row[x].bits & (kNodeOpen | kNodeClosed)));
  }
}

void EndSearch(Pathfinder* pf) {
  pf->open.Clear();
  pf->closed.Clear();
  g_pendingSearches = 0;
  pf->startX = pf->startY = pf->goalX = pf->goalY = 0;
  ClearMarks();
}

// The cost of entering the cell at grid index i from a cell that is not a bridge.
std::uint16_t PlainStepCost(const CostGridState& g, std::size_t i) {
  const std::uint8_t m = g.searchMarks[i];
  int cost = g.centreKind[i] == 0 ? (m & kMarkNearTurret ? 31 : 1) : g.cells[i].cost;
  if (m & kMarkNearMine) cost += 100;
  return std::uint16_t(cost > 0xFFFF ? 0xFFFF : cost);
}

// Neighbour offsets in the expansion order, in the table and among the keys, and their
// slope-cache bit pairs.
struct NeighbourStep {
  int offset, keyOffset;
  int badBit;  // the slope cache's "not drivable" bit
};
constexpr NeighbourStep MakeStep(const Neighbour& nb) {
  const int code = (nb.dy + 1) * 3 + (nb.dx + 1);
  const int bit = 2 * (code > 4 ? code - 1 : code);
  return {nb.dy * kStride + nb.dx, nb.dy * kMapGridSize + nb.dx, bit + 1};
}
constexpr NeighbourStep kSteps[8] = {MakeStep(kNeighbours[0]), MakeStep(kNeighbours[1]), MakeStep(kNeighbours[2]),
                                     MakeStep(kNeighbours[3]), MakeStep(kNeighbours[4]), MakeStep(kNeighbours[5]),
                                     MakeStep(kNeighbours[6]), MakeStep(kNeighbours[7])};

// Brings the tables up to the grid and the jeep fallback: 0 when they were so, 1 when
// rebuilt (without surcharges), -1 when they cannot be allocated. A rebuild keeps the
// nodes' g and the parents: a suspended search goes on over the new costs.
int PrepareTables(const Pathfinder* pf) {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  const bool wade = g.gridClass == kPathClassJeep && pf->jeepWaterFallback;
  if (t.built && t.map == g.map && t.generation == g.generation && t.width == g.width && t.height == g.height &&
      t.cls == g.gridClass && t.wade == wade)
    return 0;
  t.built = false;
  try {
    if (t.cells.size() != kTableCells) t.cells.assign(kTableCells, SearchCell{0, kUnmet, 0, kNever, 0});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The g of the cells a suspended search marked stay: they are its nodes' (and the
  // open set's nodes keep theirs only here).
  for (SearchCell& c : t.cells) {
    c.bits = kNever;
    c.cost = 0;
  }
  t.marked.clear();
  // A search suspended over the rebuild keeps its marks: those of the map's flags.
  t.rowLo = kMapGridSize;
  t.rowHi = -1;
  const std::uint8_t cls = g.gridClass;
  const bool ground = cls >= kPathClassTank && cls <= kPathClassAsv;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const std::size_t i = std::size_t(g.Index(x, y));
      const std::uint8_t k = g.centreKind[i];
      std::uint8_t b = k == 0 ? 0 : kNotRoad;
      if (cls == kPathClassPtBoat && k != 3 && k != 4) b |= kNever;
      if (ground && (k == 5 || (k == 4 && !wade))) b |= kBlocked;
      if (x + 1 >= g.width || y + 1 >= g.height) b = kNever;
      const std::uint8_t marks = g.map->cellFlags[y * kMapGridSize + x] & (kNodeOpen | kNodeClosed);
      const int ti = TableIndex(x, y);
      SearchCell& c = t.cells[std::size_t(ti)];
      if (marks) t.Touch(y);
      else c.g = kUnmet;
      c.bits = std::uint8_t(b | marks);
      c.cost = k == 0 ? 1 : g.cells[i].cost;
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

// A new search: the costs of the cells near mines and enemy turrets take their
// surcharges (those of the search before go).
void MarkTablesForSearch() {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  for (int ti : t.marked) {
    const int x = (ti - kPad) % kStride, y = (ti - kPad) / kStride;
    const std::size_t i = std::size_t(g.Index(x, y));
    t.cells[std::size_t(ti)].cost = g.centreKind[i] == 0 ? 1 : g.cells[i].cost;
  }
  t.marked.clear();
  for (int i : g.markedCells) {
    const int ti = TableIndex(i % g.width, i / g.width);
    SearchCell& c = t.cells[std::size_t(ti)];
    if (c.bits & kNever) continue;
    c.cost = PlainStepCost(g, std::size_t(i));
    t.marked.push_back(ti);
  }
}

// Each call: the intact bridges from the grid's bridge marks.
void MarkTablesBridges() {
  const CostGridState& g = g_costGrid;
  SearchTables& t = s_tables;
  for (int i : g.bridgeCells) {
    // Also on cells never entered: the start may lie there.
    const int ti = TableIndex(i % g.width, i / g.width);
    SearchCell& c = t.cells[std::size_t(ti)];
    c.bits = (g.searchMarks[std::size_t(i)] & kMarkBridge) ? std::uint8_t(c.bits | kBridge)
                                                            : std::uint8_t(c.bits & ~kBridge);
    // The cell and its neighbours are relaxed by the rules in full (the padding around
    // the grid holds the neighbours of its edge cells).
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) t.cells[std::size_t(ti + dy * kStride + dx)].bits |= kNearBridge;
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

// y * 256 + x to the record: kPad + y * 257 + x.
int RecordOfKey(int key) { return kPad + key + (key >> 8); }
int RecordOf(CellHeap::Entry e) { return RecordOfKey(CellHeap::Key(e)); }

// A push that will drop nodes (the heap holds limit - 1): the dropped nodes' cells
// keep their marks but have no node any more, which their g of 0 tells the search.
template <class Heap>
[[gnu::noinline]] void ForgetDropped(Heap& heap, int pushedRecord) {
  SearchCell* cells = s_tables.cells.data();
  const int from = heap.Limit() - 1;
  for (int s = from < 1 ? 1 : from; s <= heap.Count(); ++s) cells[RecordOf(heap.At(s))].g = 0;
  if (from < 1) cells[pushedRecord].g = 0;
}

// Pushes the node of table record `record`, whose g is already the node's.
template <bool kRising = false, class Heap, class Node>
[[gnu::always_inline]] inline void PushNode(Heap& heap, SearchCell* cells, const Node& node, int record) {
  const int count = heap.Count();
  if (count + 1 == heap.Limit() && count >= 1) {
    // The usual push at the limit: the last node gives way.
    cells[RecordOf(heap.At(count))].g = 0;
    heap.template PushReplacingLast<kRising>(node);
    return;
  }
  if (count + 1 >= heap.Limit()) ForgetDropped(heap, record);
  heap.template Push<kRising>(node);
}

// The rules in full for a step onto a cell holding an intact bridge: its cost, or -1
// when it is not passable.
[[gnu::noinline]] int BridgeStep(const Pathfinder* pf, int px, int py, int d) {
  CostGridState& g = g_costGrid;
  const std::uint8_t* kind = g.centreKind.data();
  const std::uint8_t* marks = g.searchMarks.data();
  const std::uint8_t cls = g.gridClass;
  const bool ground = cls >= kPathClassTank && cls <= kPathClassAsv;
  const int pi = g.Index(px, py);
  const bool bridgeP = marks[pi] & kMarkBridge, roadP = kind[pi] == 0;
  const int nx = px + kNeighbours[d].dx, ny = py + kNeighbours[d].dy;
  const int ni = ny * g.width + nx;
  const bool bridgeN = marks[ni] & kMarkBridge;
  const bool onBridge = bridgeN && (roadP || bridgeP);
  if (ground) {
    const std::uint8_t stepKind = onBridge ? 0 : kind[ni];
    if (stepKind == 5 || (stepKind == 4 && !s_tables.wade)) return -1;
    if (bridgeP && stepKind != 0 && !bridgeN) return -1;
    if (!roadP && bridgeN && !bridgeP) return -1;
    auto end = [pf](int x, int y) {
      return (x == pf->startX && y == pf->startY) || (x == pf->goalX && y == pf->goalY);
    };
    if (stepKind != 0 && !end(px, py) && !end(nx, ny) &&
        !SlopeCached(pi, px, py, kNeighbours[d].dx, kNeighbours[d].dy))
      return -1;
  }
  int c = (onBridge || kind[ni] == 0) ? (marks[ni] & kMarkNearTurret ? 31 : 1) : g.cells[std::size_t(ni)].cost;
  if (marks[ni] & kMarkNearMine) c += 100;
  return c > 0xFFFF ? 0xFFFF : c;
}

// A closed cell reopened (seldom): its node leaves the closed set.
[[gnu::noinline]] void LeaveClosed(Pathfinder* pf, int key) { pf->closed.RemoveAt(pf->closed.FindKey(key)); }

// Opens the neighbour at record nk (key `key`) with g = g16: out of the closed set when
// it was there, into the open one. (The rows of the cells opened are those next to the
// cells expanded: the search notes those.)
[[gnu::always_inline]] inline void OpenCell(Pathfinder* pf, SearchCell* cells, int nk, int key, std::uint16_t g16,
                                            int nx, int ny, int goalX, int goalY, int heuristicScale) {
  SearchCell& c = cells[nk];
  if (c.bits & kNodeClosed) [[unlikely]]
    LeaveClosed(pf, key);
  const int h = std::max(std::abs(goalX - nx), std::abs(goalY - ny)) * heuristicScale;
  c.g = g16;
  c.bits = std::uint8_t((c.bits & ~kNodeClosed) | kNodeOpen);
  PushNode<true>(pf->open, cells, CellHeap::Make(std::uint16_t(g16 + h), key), nk);
}

// The parent a neighbour keeps after relaxing: the expanded cell's key when the new g
// is at most the neighbour's, else its own. Written whatever the outcome and picked
// without a branch: the outcome is as good as random, and the compiler, left to itself,
// turns the choice into one.
[[gnu::always_inline]] inline std::uint16_t ChooseParent(std::uint16_t g16, std::uint16_t cellG,
                                                         std::uint16_t expanded, std::uint16_t own) {
  std::uint32_t parent = own;
#if defined(__x86_64__) && defined(__GNUC__)
  asm("cmpl %[g], %[cellG]\n\tcmovael %[expanded], %[parent]"
      : [parent] "+r"(parent)
      : [g] "r"(std::uint32_t(g16)), [cellG] "r"(std::uint32_t(cellG)), [expanded] "r"(std::uint32_t(expanded))
      : "cc");
#else
  std::uint32_t mask = 0u - std::uint32_t(g16 <= cellG);
#if defined(__GNUC__)
  asm("" : "+r"(mask));
#endif
  parent = (expanded & mask) | (own & ~mask);
#endif
  return std::uint16_t(parent);
}

// The slope verdicts of record pk at (x, y) towards its eight neighbours, one bit per
// neighbour in the search order, from the slope cache (filled for every neighbour
// inside the grid; the others are never entered).
[[gnu::noinline]] void FillDeny(SearchCell& c, int x, int y) {
  const CostGridState& g = g_costGrid;
  const int pi = g.Index(x, y);
  std::uint16_t slope = g.slope[std::size_t(pi)];
  if ((slope & 0x5555) != 0x5555) slope = FillSlopes(pi, x, y);
  std::uint8_t deny = 0;
  for (int d = 0; d < 8; ++d)
    if (slope >> kSteps[d].badBit & 1u) deny = std::uint8_t(deny | 1u << d);
  c.slopeDeny = deny;
  c.bits |= kSlopeKnown;
}

// Per slope verdict byte: kNotRoad in the byte of each refused direction.
struct DenySpread {
  std::uint64_t spread[256];
  constexpr DenySpread() : spread{} {
    for (int v = 0; v < 256; ++v)
      for (int d = 0; d < 8; ++d)
        if (v >> d & 1) spread[v] |= std::uint64_t(kNotRoad) << (8 * d);
  }
};
constexpr DenySpread kDenySpread;

// What stays the same for a whole call, held in locals: the search's stores through
// byte pointers would otherwise make the compiler read the globals anew.
struct SearchRun {
  SearchCell* cells;
  int startX, startY, goalX, goalY;
  int startK, goalK;
  bool ground;
  int heuristicScale;
};

// Where Relax leaves the g of each direction's new node: in the vector form's order of
// the neighbours, four 16-bit lanes each (see RelaxFour).
constexpr int kVectorPos[8] = {3, 4, 5, 1, 2, 7, 0, 6};
struct RelaxedG {
  alignas(16) std::uint16_t lanes[32];
  std::uint16_t Of(int d) const { return lanes[4 * kVectorPos[d]]; }
  void Set(int d, std::uint16_t g) { lanes[4 * kVectorPos[d]] = g; }
};

#if defined(__SSE2__)
// Relaxing the eight neighbours at once, for a cell with no bridge on or next to it. The
// records go two to a register, each as four 16-bit lanes (cost, g, parent, bits with
// the slope byte):
//   A (x-1, y-1) (x, y-1): directions 6, 3     B (x-1, y+1) (x, y+1): 4, 0
//   C (x-1, y) (x+1, y): 1, 2                  D (x+1, y-1) (x+1, y+1): 7, 5
// For each record the same as the one-by-one form: refused when its bits meet the
// direction's refusal byte; else g16 = g + cost (+2 diagonally, wrapping at 16 bits),
// the parent taken when g16 <= its g, opened when also not open. Each register is
// written back whole with only the parents changed.
struct VectorTables {
  std::uint8_t denyToVector[256];  // slope refusals by direction to the registers' order
  std::uint8_t laneToSearch[256];  // packed lanes D0 A0 B0 C0 D1 A1 B1 C1 to directions
  constexpr VectorTables() : denyToVector{}, laneToSearch{} {
    constexpr int laneDirection[8] = {7, 6, 4, 1, 5, 3, 0, 2};
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i)
        if (v >> i & 1) {
          denyToVector[v] = std::uint8_t(denyToVector[v] | 1u << kVectorPos[i]);
          laneToSearch[v] = std::uint8_t(laneToSearch[v] | 1u << laneDirection[i]);
        }
  }
};
constexpr VectorTables kVectorTables;
// For each byte of slope refusals (in the registers' order, two bits a register) the four
// registers' refusals: kNotRoad in the g lane (where the verdicts are made) of each
// record refused.
struct DenyLanes {
  alignas(64) std::uint16_t lanes[256][4][8];
  constexpr DenyLanes() : lanes{} {
    for (int v = 0; v < 256; ++v)
      for (int pair = 0; pair < 4; ++pair) {
        if (v >> (2 * pair) & 1) lanes[v][pair][1] = kNotRoad;
        if (v >> (2 * pair + 1) & 1) lanes[v][pair][5] = kNotRoad;
      }
  }
};
constexpr DenyLanes kDenyLanes;

[[gnu::always_inline]] inline __m128i RelaxTwo(__m128i v, __m128i add, __m128i refuse, __m128i parent,
                                               __m128i* newV, std::uint16_t* g) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i gLane = _mm_set1_epi64x(0xFFFFll << 16);
  const __m128i openBit = _mm_set1_epi64x(std::int64_t(kNodeOpen) << 16);
  const __m128i t = _mm_add_epi16(v, add);  // the cost lane now holds g16
  _mm_store_si128(reinterpret_cast<__m128i*>(g), t);
  // The verdicts are made in the g lane. g16 moved there: no excess over the record's g
  // means g16 <= g; the bits moved there meet the refusals.
  const __m128i taken = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_slli_epi64(t, 16), v), zero);
  const __m128i bits = _mm_srli_epi64(v, 32);
  const __m128i passable = _mm_cmpeq_epi16(_mm_and_si128(bits, refuse), zero);
  const __m128i accept = _mm_and_si128(_mm_and_si128(taken, passable), gLane);
  const __m128i write = _mm_slli_epi64(accept, 16);  // the parent lane
  *newV = _mm_or_si128(_mm_andnot_si128(write, v), _mm_and_si128(write, parent));
  return _mm_and_si128(accept, _mm_cmpeq_epi16(_mm_and_si128(bits, openBit), zero));
}

[[gnu::always_inline]] inline unsigned RelaxFour(SearchCell* pc, unsigned pg, std::uint16_t parentKey,
                                                 unsigned refuseAll, unsigned denyV, RelaxedG& gs) {
  char* const at = reinterpret_cast<char*>(pc);
  constexpr std::ptrdiff_t row = kStride * std::ptrdiff_t(sizeof(SearchCell)), rec = sizeof(SearchCell);
  auto load2 = [](const char* a) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)); };
  auto load1 = [](const char* a) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)); };
  const __m128i a = load2(at - row - rec), b = load2(at + row - rec);
  const __m128i c = _mm_unpacklo_epi64(load1(at - rec), load1(at + rec));
  const __m128i d = _mm_unpacklo_epi64(load1(at - row + rec), load1(at + row + rec));
  const __m128i straight = _mm_set1_epi64x(std::int64_t(pg & 0xFFFF));
  const __m128i diagonal = _mm_set1_epi64x(std::int64_t((pg + 2) & 0xFFFF));
  const __m128i mixed = _mm_unpacklo_epi64(diagonal, straight);  // low record diagonal
  const __m128i refuse = _mm_set1_epi64x(std::int64_t(refuseAll) << 16);
  auto refuseOf = [&](int pair) {
    return _mm_or_si128(refuse, _mm_load_si128(reinterpret_cast<const __m128i*>(kDenyLanes.lanes[denyV][pair])));
  };
  const __m128i parent = _mm_set1_epi16(std::int16_t(parentKey));
  __m128i na, nb, nc, nd;
  const __m128i oa = RelaxTwo(a, mixed, refuseOf(0), parent, &na, gs.lanes);
  const __m128i ob = RelaxTwo(b, mixed, refuseOf(1), parent, &nb, gs.lanes + 8);
  const __m128i oc = RelaxTwo(c, straight, refuseOf(2), parent, &nc, gs.lanes + 16);
  const __m128i od = RelaxTwo(d, diagonal, refuseOf(3), parent, &nd, gs.lanes + 24);
  auto store2 = [](char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  auto storeLow = [](char* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); };
  auto storeHigh = [](char* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_unpackhi_epi64(v, v)); };
  store2(at - row - rec, na);
  store2(at + row - rec, nb);
  storeLow(at - rec, nc);
  storeHigh(at + rec, nc);
  storeLow(at - row + rec, nd);
  storeHigh(at + row + rec, nd);
  // The open verdicts, one g lane per record, packed into a byte.
  const __m128i lanes = _mm_or_si128(_mm_or_si128(oa, _mm_slli_epi64(ob, 16)),
                                     _mm_or_si128(_mm_slli_epi64(oc, 32), _mm_srli_epi64(od, 16)));
  const unsigned packed = unsigned(_mm_movemask_epi8(_mm_packs_epi16(lanes, lanes))) & 0xFFu;
  return kVectorTables.laneToSearch[packed];
}
#endif

// Relaxes the popped node's neighbours: every one the grid's class may enter from it,
// in the search order; answers the directions of the cells to open. A step counts as a
// road step when it enters an intact bridge from a road or another bridge, or enters a
// road. Cells without a bridge are decided from their records (all eight at once when
// none is on or next to the popped cell); the others by the rules in full, from the
// grid's kinds, costs and search marks.
// Relaxing: a cell that is open or closed with a node of a smaller g keeps its own (a
// cell whose node a heap dropped keeps its mark and is never entered again); ties
// accept the newer parent; an open node keeps its g and f; a closed one is reopened
// with the new node, a fresh cell opened. The parent is written on every outcome so
// that only opening a cell branches.
[[gnu::always_inline]] inline unsigned Relax(Pathfinder* pf, const SearchRun& run, const SearchNode& p, int pk,
                                              int pkey, RelaxedG& newG) {
  SearchCell* const pc = run.cells + pk;
  // Refused without a closer look, one byte per direction: outside, blocked kinds, off
  // a bridge only onto a road, and for ground steps onto other kinds than 0 the slope
  // test, whose start and goal are exempt as the cell stepped from or to. Bridges go
  // to the rules in full.
  unsigned deny = 0;
  if (run.ground && pk != run.startK && pk != run.goalK) {
    if (!(pc->bits & kSlopeKnown)) [[unlikely]]
      FillDeny(*pc, p.x, p.y);
    deny = pc->slopeDeny;
    // (The records within one row and one cell of the start or goal: a single test
    // lets through all the neighbours and few others.)
    constexpr unsigned kNear = 2 * kStride + 2;
    if (unsigned(pk - run.startK + kStride + 1) <= kNear) [[unlikely]]
      for (int d = 0; d < 8; ++d)
        if (pk + kSteps[d].offset == run.startK) deny &= ~(1u << d);
    if (unsigned(pk - run.goalK + kStride + 1) <= kNear) [[unlikely]]
      for (int d = 0; d < 8; ++d)
        if (pk + kSteps[d].offset == run.goalK) deny &= ~(1u << d);
  }
#if defined(__SSE2__)
  if (!(pc->bits & kNearBridge))
    return RelaxFour(pc, p.g, std::uint16_t(pkey), kNever | kBridge | (run.ground ? kBlocked : 0),
                     kVectorTables.denyToVector[deny], newG);
#endif
  std::uint64_t reject = 0x0101010101010101ull * (kNever | kBridge);
  if (run.ground) {
    reject |= 0x0101010101010101ull * (kBlocked | ((pc->bits & kBridge) ? kNotRoad : 0));
    if (pk != run.startK && pk != run.goalK) {
      reject |= kDenySpread.spread[deny];
    }
  }
  const unsigned pg = p.g;
  const std::uint16_t parentKey = std::uint16_t(pkey);
  // First every neighbour is relaxed without a branch on its outcome: the parent is
  // written and the cells to open are gathered as bits, one per direction; then the
  // cells are opened in the search order. Opening one cell never changes what the
  // others decided: a push that drops a node only drops an open one, which is never
  // opened here, and its parent no longer counts.
  unsigned toOpen = 0;
  // Unrolled: each direction's tests get their own branch history.
#if defined(__clang__)
#pragma clang loop unroll(full)
#endif
  for (int d = 0; d < 8; ++d) {
    const NeighbourStep& st = kSteps[d];
    SearchCell& c = pc[st.offset];
    const std::uint8_t bits = c.bits;
    int cost = c.cost;
    if (bits & std::uint8_t(reject >> (8 * d))) [[unlikely]] {
      if ((bits & (kBridge | kNever)) != kBridge) continue;
      cost = BridgeStep(pf, p.x, p.y, d);
      if (cost < 0) continue;
    }
    const std::uint16_t g16 = std::uint16_t(pg + unsigned(cost) + (kNeighbours[d].diagonal ? 2u : 0u));
    const std::uint16_t cellG = c.g;
    c.parent = ChooseParent(g16, cellG, parentKey, c.parent);
    newG.Set(d, g16);
    // Accepted (g16 <= cellG) and not open: as bits, so that no branch is taken.
    const unsigned accept = ((unsigned(cellG) - unsigned(g16)) >> 31) ^ 1u;
    const unsigned closedOrFresh = (unsigned(bits) >> 7) ^ 1u;
    toOpen |= (accept & closedOrFresh) << d;
  }
  return toOpen;
}

// Opens the cells Relax chose, in the search order.
[[gnu::always_inline]] inline void OpenChosen(Pathfinder* pf, const SearchRun& run, const SearchNode& p, int pk,
                                              int pkey, unsigned toOpen, const RelaxedG& newG) {
  while (toOpen) [[unlikely]] {
    const int d = __builtin_ctz(toOpen);
    toOpen &= toOpen - 1;
    OpenCell(pf, run.cells, pk + kSteps[d].offset, pkey + kSteps[d].keyOffset, newG.Of(d),
             p.x + kNeighbours[d].dx, p.y + kNeighbours[d].dy, run.goalX, run.goalY, run.heuristicScale);
  }
}

PathNode* BuildResult(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0) {
  const CostGridState& g = g_costGrid;
  const int sx = pf->startX, sy = pf->startY;
  const SearchCell* cells = s_tables.cells.data();
  PathNode* first = NewNode(pf->goalX, pf->goalY);
  bool ok = first != nullptr;
  if (ok) {
    int c = cells[TableIndex(pf->goalX, pf->goalY)].parent;
    int x = c % kMapGridSize, y = c / kMapGridSize;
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
      c = cells[TableIndex(x, y)].parent;
      if (c % kMapGridSize == sx && c / kMapGridSize == sy) break;
      x = c % kMapGridSize;
      y = c / kMapGridSize;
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
  // The search's table is made here, at the join, rather than by the first search.
  try {
    if (s_tables.cells.size() != kTableCells) {
      s_tables.cells.assign(kTableCells, SearchCell{0, kUnmet, 0, kNever, 0});
      s_tables.built = false;
    }
  } catch (const std::bad_alloc&) {
    // The first search tries again, and fails there.
  }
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

bool PathFillSlopes(int cells) {
  CostGridState& g = g_costGrid;
  if (!g.allocated || !g.map) return false;
  const int total = g.width * g.height;
  for (; cells > 0 && g.slopeFilled < total; --cells, ++g.slopeFilled)
    FillSlopes(g.slopeFilled, g.slopeFilled % g.width, g.slopeFilled / g.width);
  return g.slopeFilled < total;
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

namespace {

// The search itself, built twice below: for the baseline processor and for one with
// AVX2 and BMI2, whose three-operand vector forms and bit instructions take fewer
// instructions per expanded cell (the same steps, the same routes).
[[gnu::always_inline]] inline PathNode* FindRoute(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0, std::uint8_t x1,
                                                  std::uint8_t y1, std::uint32_t budgetMs) {
  CostGridState& g = g_costGrid;
  if (!g.allocated || !g.map) return nullptr;
  const std::uint32_t t0 = g_pathClock();
  if (x0 == x1 && y0 == y1) return NewNode(x0, y0);
  if (std::abs(int(x1) - int(x0)) < 2 && std::abs(int(y1) - int(y0)) < 2) return NewNode(x1, y1);
  // A suspended search goes on toward its stored goal, whatever goal this call gives;
  // the answer begins with this call's start.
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
    SearchCell& start = s_tables.cells[std::size_t(TableIndex(x0, y0))];
    start.parent = 0;
    start.g = 0;
    pf->expansions = 0;
    start.bits |= kNodeOpen;
    s_tables.Touch(y0);
    Flags(x0, y0) |= kCellSearchOpen;
    PushNode(pf->open, s_tables.cells.data(), CellHeap::Make(0, y0 * kMapGridSize + x0), TableIndex(x0, y0));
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
  const std::uint8_t cls = g.gridClass;
  const SearchRun run{s_tables.cells.data(),
                      pf->startX,
                      pf->startY,
                      pf->goalX,
                      pf->goalY,
                      TableIndex(pf->startX, pf->startY),
                      TableIndex(pf->goalX, pf->goalY),
                      cls >= kPathClassTank && cls <= kPathClassAsv,
                      (cls < kPathClassPtBoat || cls > kPathClassAsv) ? 50 : 1};
  const int goalKey = run.goalY * kMapGridSize + run.goalX;
  std::uint32_t expanded = 0;
  const std::uint32_t clockSteps = g_pathClock == plat::TimeMs ? 63 : 7;
  // A counted budget: the expansions this call may make (at least one), else 0.
  const std::uint32_t perMs = g_pathExpansionsPerMs      ? g_pathExpansionsPerMs
                              : plat::FixedClockStep() != 0 ? kPathExpansionsPerMs
                                                            : 0;
  const std::uint64_t counted = perMs ? std::max<std::uint64_t>(1, std::uint64_t(perMs) * budgetMs) : 0;
  // The expansion count at which the budget is looked at next: the end of a counted
  // one, else the next reading of the clock (one test an expansion).
  std::uint64_t nextLook = counted ? counted : std::uint64_t(clockSteps) + 1;
  // The rows of the cells expanded in this call: the cells they open lie a row above
  // or below at most, which the tables learn before the call returns.
  int expandedLo = kMapGridSize, expandedHi = -1;
  auto noteRows = [&expandedLo, &expandedHi] {
    if (expandedLo > expandedHi) return;
    s_tables.Touch(expandedLo > 0 ? expandedLo - 1 : 0);
    s_tables.Touch(expandedHi < kMapGridSize - 1 ? expandedHi + 1 : kMapGridSize - 1);
  };
  for (;;) {
    if (pf->open.Empty()) {
      noteRows();
      EndSearch(pf);
      return nullptr;
    }
    // The node taken is the one on top. Its neighbours are relaxed before the heap is
    // sifted: relaxing reads and writes only the table, and placed first it runs while
    // the sift's chain of loads waits, with no branch of the sift's in between to undo
    // it.
    const CellHeap::Entry popped = pf->open.Top();
    ++pf->expansions;
    const int pkey = CellHeap::Key(popped);
    if (pkey == goalKey) {
      pf->open.Pop();
      noteRows();
      return BuildResult(pf, x0, y0);
    }
    const int pk = RecordOfKey(pkey);
    // An open node's g is its cell's.
    const SearchNode p{run.cells[pk].g, CellHeap::F(popped), std::uint8_t(pkey & 0xFF), std::uint8_t(pkey >> 8)};
    expandedLo = p.y < expandedLo ? p.y : expandedLo;
    expandedHi = p.y > expandedHi ? p.y : expandedHi;
    RelaxedG newG;
    const unsigned toOpen = Relax(pf, run, p, pk, pkey, newG);
    pf->open.Pop();
    {
      // The node now on top is mostly the next one expanded: its rows are fetched while
      // this one is.
      const SearchCell* nc = run.cells + RecordOf(pf->open.At(1));
      __builtin_prefetch(nc - kStride);
      __builtin_prefetch(nc);
      __builtin_prefetch(nc + kStride);
    }
    // The popped cell's own marks are not read while its neighbours are relaxed: it
    // goes from open to closed in one step.
    OpenChosen(pf, run, p, pk, pkey, toOpen, newG);
    PushNode(pf->closed, run.cells, popped, pk);
    run.cells[pk].bits = std::uint8_t((run.cells[pk].bits & ~kNodeOpen) | kNodeClosed);
    // The clock is read after every 8th expansion (each takes well under a
    // microsecond), the real one after every 64th: a reading of it costs as much as two
    // expansions, and 64 of them take a few microseconds of a budget of milliseconds. A
    // clock put in its place (tests) keeps the finer steps its readings are counted in.
    ++expanded;
    if (expanded >= nextLook) [[unlikely]] {
      if (counted || g_pathClock() - t0 >= budgetMs) {
        if (++g_pendingSearches == 0) g_pendingSearches = 1;
        noteRows();
        CopyMarksToFlags();
        PathNode* marker = NewNode(0, 0);
        if (marker) marker->next = marker;
        return marker;
      }
      nextLook += clockSteps + 1;
    }
  }
}

[[gnu::noinline]] PathNode* FindRouteBaseline(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0, std::uint8_t x1,
                                              std::uint8_t y1, std::uint32_t budgetMs) {
  return FindRoute(pf, x0, y0, x1, y1, budgetMs);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::noinline, gnu::target("avx2,bmi,bmi2")]] PathNode* FindRouteAvx2(Pathfinder* pf, std::uint8_t x0,
                                                                        std::uint8_t y0, std::uint8_t x1,
                                                                        std::uint8_t y1, std::uint32_t budgetMs) {
  return FindRoute(pf, x0, y0, x1, y1, budgetMs);
}

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace

PathNode* PathFind(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0, std::uint8_t x1, std::uint8_t y1,
                   std::uint32_t budgetMs) {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx2 = HasAvx2();
  if (avx2) return FindRouteAvx2(pf, x0, y0, x1, y1, budgetMs);
#endif
  return FindRouteBaseline(pf, x0, y0, x1, y1, budgetMs);
}
