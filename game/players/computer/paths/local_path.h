// The fine re-path around the computer player's vehicle: a 24 x 24 grid of 6-unit cells
// over the 3 x 3 map cells the vehicle heads across, cleared of what stands there, and
// a small A* search from the vehicle to its current route cell.
#pragma once

#include <cstdint>
#include <vector>

#include "common/math/math_types.h"
#include "game/players/computer/paths/node_heap.h"
#include "game/players/computer/paths/path_search.h"

inline constexpr int kLocalGridSize = 24;
inline constexpr float kLocalCellSize = 6.0f;

struct PathPoint {
  float x, z;
  PathPoint* next;
};

struct LocalCell {
  std::uint8_t parentX, parentY;
  std::uint8_t flags;  // 4 free, 0 blocked, bit 7 open, bit 6 closed
};

struct LocalPathfinder {
  std::uint8_t startX = 0, startY = 0, goalX = 0, goalY = 0;
  float originX = 0.0f, originZ = 0.0f;
  NodeHeap open;
  NodeHeap closed;
  LocalCell cells[kLocalGridSize * kLocalGridSize] = {};
};

// The boxes that block the window (world box from the window's corner over 3 x 3 map
// cells, 500 high): the complexes the complex grid finds there, by their kind's rule
// (bunkers, bridges, nature and complexes whose buildings are all destroyed never
// block; rocks only when solid or when the computer player drives the jeep; a gate with
// its two leaves; any other with its own box), and a 10 x 10 box around the vehicle of
// every local player but the computer player. Players on other machines are no
// obstacle.
void LocalObstacles(const ModelBox& window, std::vector<ModelBox>* out);
// The collector LocalPathFind asks (LocalObstacles; tests put their own boxes).
extern void (*g_localObstacleHook)(const ModelBox& window, std::vector<ModelBox>* out);

// A fine route in world coordinates from the vehicle towards the route cell `node` (or
// its predecessor when the vehicle is still two cells short of it); null when the node
// is not near the vehicle, the start or goal falls outside the local grid, or no local
// route exists. Free it with FreePointList.
PathPoint* LocalPathFind(LocalPathfinder* lp, const PathNode* node, float vehicleX, float vehicleZ);
void FreePointList(PathPoint* first);
