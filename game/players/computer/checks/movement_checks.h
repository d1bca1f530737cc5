// Small geometric tests of the computer player: line of sight over the terrain (and,
// on request, the map's buildings), the integer distance estimate its scans compare,
// whether a route runs straight, a water-only line and whether two points lie in the
// same walled compound.
#pragma once

#include <cstdint>
#include <vector>

#include "common/math/math_types.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/path_search.h"

class GameObject;
struct Complex;

// Line of sight from `from` to `to`, walked in n = trunc(3D length) equal steps (n < 1:
// clear). Blocked where the terrain rises above the walked point; with an except
// complex given, also where another complex's building top rises above it, but only
// over the first two thirds of the steps (the end of the line is where the target
// stands). A line of no finite length (or far longer than any map) is blocked.
bool TerrainLineClear(const Vec3& from, const Vec3& to, const Complex* except = nullptr);

// Integer distance estimate of (a, b, c): with A, B, C their absolute values, M and m
// the larger and smaller of A and B: M + (11 m >> 5) + (C >> 2) when M >= C, else
// C + (11 m >> 5) + (M >> 2). Saturates at the int range.
int ApproxDistance(int a, int b, int c);

// Whether the route runs straight at the node: the cells around it share their x (or
// their y) with the node before it. False for a null node.
bool StraightAhead(const PathNode* node);

// Object kinds by object type (false for null).
bool IsGroundVehicle(const GameObject* object);  // tank, jeep, ASV
bool IsAircraft(const GameObject* object);       // helicopter, jet
bool IsPtBoat(const GameObject* object);

// Whether the line stays over water (surface kinds 3 and 4), tested every 10 units
// of the way. A zero-length line is clear; one of no finite length is not.
bool WaterLineClear(const Vec3& from, const Vec3& to);

// Whether `a` lies in the first wall-group rectangle whose world area (inclusive
// bounds) holds (bx, bz); false when none holds it. The list form takes the rectangles
// and the cell size; the short form reads the cost grid's.
bool SameCompound(const Vec3& a, float bx, float bz, const std::vector<WallGroupRect>& rects, float cellSize);
bool SameCompound(const Vec3& a, float bx, float bz);
