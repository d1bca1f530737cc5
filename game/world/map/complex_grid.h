// The complex grid: 64 x 64 cells over the map, each 4 x 4 map cells, that finds the
// complexes near a box or a point. A complex sits in the one cell of its position;
// queries widen their cell range by the largest box offsets seen instead of storing a
// complex in every cell it covers. The complexes of a cell are chained through their
// own link words, and a query's answer is one chain through the same words: only one
// query result is alive at a time. Also the per-kind walks, the team visibility and
// seen marks, and the path finder's obstacle count.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"

inline constexpr int kComplexGridSize = 64;
inline constexpr std::uint16_t kComplexGridEmpty = 0xFFFF;

struct ComplexGrid {
  struct Cell {
    std::uint16_t first;  // complex numbers (indexes in the complex table), 0xFFFF empty
    std::uint16_t last;
  };
  Cell cells[kComplexGridSize * kComplexGridSize];
  Vec3 minOffset;          // smallest (box minimum - position) over the bounded insertions
  Vec3 maxOffset;          // largest (box maximum - position)
  float cellSize;          // 4 map cells; 0 while no map set the grid up
  float inverseCellSize;
  std::int32_t minX, minZ, maxX, maxZ;  // occupied cells
  std::int32_t insertions; // insertions with bounds
  std::uint8_t lastCellFlags;  // map cell flags the last point query found
};
extern ComplexGrid g_complexGrid;
// The complex table the grid's numbers index (the map's complexes) and its size.
extern Complex* g_complexTable;
extern std::int32_t g_complexTableCount;

// Sets the grid up for the loaded map: empty cells, no offsets, cell size 4 map cells.
void ComplexGridInit(const MapData* map);
// The same over a given complex table (tests place complexes outside a map file).
void ComplexGridSetUp(const MapData* map, Complex* table, int count);
// Empties the grid (map unload, games without complexes); the cell size becomes 0.
void ComplexGridClear();

// Puts the complex into the cell of its position, widening the offsets and the
// occupied range; nothing more when it is in that cell already.
void ComplexGridInsertBounded(Complex* complex);
// The same without touching offsets and range.
void ComplexGridInsert(Complex* complex);
// Takes the complex out of its cell; nothing when it is not there.
void ComplexGridRemove(Complex* complex);
// True when the complex is in its cell's chain.
bool ComplexGridHolds(const Complex* complex);

// Every complex of every cell that the box (null: the whole map) can reach, put in
// front of the chain; the new head. No complex is tested against the box.
Complex* ComplexGridQueryBox(Complex* chain, const ModelBox* box);
// The same around a point, only where the point's map cell has flag 0x01 or 0x02.
Complex* ComplexGridQueryPoint(Complex* chain, const Vec3& point);

// The complexes of a kind (1..16): the first list, then the second.
Complex* ComplexFirstOfKind(int kind);
Complex* ComplexNextOfKind(Complex* complex);

// What a team's map screen shows of a complex: 0 not known, 1 seen before, 2 in view
// (under radar, vehicle or carrier cover). A destroyed complex under cover is
// forgotten for good.
int ComplexVisibleToTeam(Complex* complex, int team);
// Marks the bunker and flag-tower complexes within the squared radius of the point as
// seen by the team (a destroyed one as not seen); the second marks whatever the state.
void ComplexesMarkSeen(const Vec3& point, int team, float radiusSq);
void ComplexesMarkSeenAll(const Vec3& point, int team, float radiusSq);

// What blocks map cell (x, z) for the path finder, for an object of the type at the
// point with the radius: 0 free, positive blocked.
int CellObstacleCount(int x, int z, const Vec3& point, int objectType, float radius);
// The boxes overlap in x and in z, touching included.
bool BoxesOverlapXZ(const ModelBox& a, const ModelBox& b);
