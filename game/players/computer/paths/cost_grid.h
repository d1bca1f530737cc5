// The computer player's cost grid: one price per map cell for the ground or sea vehicle
// it drives, rebuilt at every vehicle choice, and the per-step cost the path search adds
// when it enters a cell. Costs come from the surface kind under each cell centre (with
// one of three cost styles for ground vehicles), solid rocks, walled compounds, mines,
// enemy turrets and, for the PT boat, the line of buoys.
//
// What never changes while a map is loaded is read once at allocation: each cell's
// centre kind, whether a corner touches land, its bridge, and (lazily) the slope test
// per cell and direction. Mines are read per search, bridges' destroyed flags at use.
#pragma once

#include <cstdint>
#include <vector>

#include "common/math/math_types.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"

// Vehicle classes the grid is built for (object types).
inline constexpr std::uint8_t kPathClassPtBoat = 15;
inline constexpr std::uint8_t kPathClassTank = 16;
inline constexpr std::uint8_t kPathClassJeep = 17;
inline constexpr std::uint8_t kPathClassAsv = 18;

struct CostCell {
  std::uint16_t cost;
};

// A rectangle of cells around one group of walls.
struct WallGroupRect {
  std::int16_t maxX, maxY, minX, minY;
};

// What the grid and the searches read of the map's objects. CollectPathWorld gathers it
// from the loaded map's complex kinds; tests fill it by hand. Complexes are kept by
// pointer so that their destroyed flags are read when used.
struct PathWorld {
  std::vector<Complex*> bridges;  // the bridge kind's lists, in list order
  std::vector<Complex*> walls;
  struct Rock {
    Complex* complex;
    bool solid;  // a "drroc" rock: blocks every vehicle (else only the jeep)
  };
  std::vector<Rock> rocks;
  std::vector<Complex*> turrets;
  // The mines in play (active, then dormant): read at every search. Null: the mine
  // manager's.
  void (*mines)(std::vector<Vec3>* out) = nullptr;
};
PathWorld CollectPathWorld();

// The team of the computer player (16, no team, until the computer player has one).
int PathComputerTeam();
extern int (*g_pathComputerTeamHook)();

// The one grid of the program and what was read once for its map.
struct CostGridState {
  MapData* map = nullptr;
  PathWorld world;
  int width = 0, height = 0;
  float cellSize = 1.0f;
  std::vector<CostCell> cells;        // width x height, row-major
  std::vector<std::uint8_t> centreKind;  // surface kind at each cell centre
  std::vector<std::uint8_t> cornerLand;  // 1: a corner's surface kind is neither 3 nor 4
  std::vector<Complex*> bridge;       // first bridge whose centre cell it is
  // Slope test per cell and direction code (bit 2d: known, bit 2d+1: not drivable).
  std::vector<std::uint16_t> slope;
  std::vector<WallGroupRect> wallRects;
  // Per search: kMarkNearMine, kMarkNearTurret; kMarkBridge per search call.
  std::vector<std::uint8_t> searchMarks;
  std::vector<int> markedCells;  // the cells given kMarkNearMine or kMarkNearTurret
  std::vector<int> bridgeCells;  // the cells that have a bridge (intact or not)
  std::uint8_t gridClass = 0;
  int costStyle = 0;
  bool allocated = false;
  // Changes whenever the costs or the class may have: what the search derives from the
  // grid is rebuilt when it differs.
  std::uint32_t generation = 0;

  int Index(int x, int y) const { return y * width + x; }
  std::uint16_t Cost(int x, int y) const { return cells[std::size_t(Index(x, y))].cost; }
};
extern CostGridState g_costGrid;

// Search marks: a mine within 1.5 cells of the centre, an enemy turret's box reaches the
// cell, an intact bridge stands there (read anew at every search call).
inline constexpr std::uint8_t kMarkNearMine = 0x01;
inline constexpr std::uint8_t kMarkNearTurret = 0x02;
inline constexpr std::uint8_t kMarkBridge = 0x04;
// The style of the build before (-1 at program start, kept from game to game).
extern int g_previousCostStyle;

// Frees an existing grid, allocates a zeroed one for the map, clears the search marks
// (bits 7 and 6 of every cell flag) and builds the wall-group rectangles. True when the
// allocation failed (the grid stays unallocated).
bool CostGridAllocate(MapData* map, const PathWorld& world);
// Frees the grid (the path finder's destruction).
void CostGridFree();
// Rebuilds the costs for the tank, jeep, ASV or PT boat; other classes change nothing
// but the class and the style.
void BuildCostGrid(std::uint8_t vehicleClass);
// The first intact bridge whose centre cell is (x, y), else null.
Complex* BridgeAtCell(int x, int y);
// The surface kind the step from p to n counts with (0 over bridges).
std::uint8_t StepSurfaceKind(int px, int py, int nx, int ny);
// The cost of entering n from the adjacent p (reads the per-search marks).
std::uint16_t StepCost(int px, int py, int nx, int ny);
// Refreshes the per-search marks from the mines in play, the enemy turrets and the
// bridges.
void CostGridReadWorld();
// Refreshes the bridge marks from the bridges' destroyed flags (a search call reads
// them once: nothing else runs while it searches).
void CostGridReadBridges();
// Whether a complex's team is an enemy of the computer player's.
bool PathEnemyTurret(const Complex* turret);
