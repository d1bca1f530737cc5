// The computer player's route search: an A* search over the map's cells, priced by the
// cost grid, eight neighbours per cell, time-sliced by a budget in real milliseconds (in
// counted expansions where the run must not depend on the machine).
// A finished search gives a linked list of cells from the start to the goal, squared
// along roads. One search state exists in the program; its open and closed marks live
// in bits 7 and 6 of the map's cell flags (the low six bits belong to the map).
#pragma once

#include <cstdint>

#include "game/players/computer/paths/node_heap.h"

struct PathNode {
  std::uint8_t x, y;
  PathNode* next;  // towards the goal
  PathNode* prev;  // towards the start
};

struct Pathfinder {
  std::uint8_t startX = 0, startY = 0;
  std::uint8_t goalX = 0, goalY = 0;
  CellHeap open;  // both: their nodes' g are in the search's own cell table
  CellHeap closed;
  std::uint8_t jeepWaterFallback = 0;
  // Nodes the current (or last) search took from the open set, the goal's included.
  std::uint32_t expansions = 0;
};

// Open and closed marks in the map's cell flags.
inline constexpr std::uint8_t kCellSearchOpen = kNodeOpen;
inline constexpr std::uint8_t kCellSearchClosed = kNodeClosed;

// 0 when no search is suspended, else how often the current one was (never wraps to 0).
extern std::uint32_t g_pendingSearches;
// The real-time clock the budget is measured with (plat::TimeMs; tests put theirs).
extern std::uint32_t (*g_pathClock)();
// Where a search must depend on the game alone, never on how busy the machine is, its
// budget is a count of expansions instead: whenever the frame clock is fixed (scripted
// runs), kPathExpansionsPerMs for each millisecond, and wherever g_pathExpansionsPerMs
// is set (0: not; the game harnesses of the tests set it), that many. 4096 a
// millisecond is about what a machine of today expands: the computer player's budget of
// 25 ms buys 102,400 expansions, more than the cells of the largest map.
inline constexpr std::uint32_t kPathExpansionsPerMs = 4096;
extern std::uint32_t g_pathExpansionsPerMs;

// Clears both heaps (limit 500), start and goal, the pending count, the jeep fallback and,
// when a cost grid exists, the search marks.
void PathfinderInit(Pathfinder* pf);
// Empties both heaps and frees the cost grid.
void PathfinderDestroy(Pathfinder* pf);
// Abandons the search in progress: heaps, pending count, start and goal, marks.
void PathfinderReset(Pathfinder* pf);
// Sets both heaps' node limit (1..1000).
void PathfinderSetLimit(Pathfinder* pf, int limit);

// Searches from (x0, y0) to (x1, y1). Null: no cost grid, or the search failed. A pending
// marker (PathIsPending): the budget ran out, call again later. Else the first node of
// the route, cell (x0, y0) of this call, linked to the goal. A suspended search goes on
// when called again with the same goal (the start given last goes in front); a new goal
// starts afresh. The caller frees the result with FreePath.
PathNode* PathFind(Pathfinder* pf, std::uint8_t x0, std::uint8_t y0, std::uint8_t x1, std::uint8_t y1,
                   std::uint32_t budgetMs);
inline bool PathIsPending(const PathNode* node) { return node && node->next == node; }
// Frees a route (or a pending marker) node by node.
void FreePath(PathNode* first);

// Makes the slope tests of up to `cells` more cells of the grid towards all their
// neighbours, row by row from where the last call stopped, so that a search later finds
// them made: what the searches would make as they meet the cells (the terrain never
// changes while a map is loaded), done ahead in ticks that have time to spare. Answers
// whether cells remain.
bool PathFillSlopes(int cells);

// Whether a ground vehicle can drive from the centre of cell a to that of b (the slope
// test; always for a road step, sea and air classes, and the search's start and goal).
bool SegmentDrivable(const Pathfinder* pf, std::uint8_t ax, std::uint8_t ay, std::uint8_t bx, std::uint8_t by,
                     std::uint8_t stepKind);
// Squares the route's diagonal steps over roads (kinds 0 and 7) in place and sets the
// prev links.
void SmoothPath(const Pathfinder* pf, PathNode* first);
