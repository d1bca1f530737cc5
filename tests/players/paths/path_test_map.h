// Small maps for the computer player's route tests: a grid of surface kinds drawn as
// text (one digit per cell, kinds 0..7, '#' a cliff of kind 1 raised far above its
// neighbours), built by the map builder, with hand-made complexes for bridges, walls,
// rocks and turrets and a list of mines.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/path_search.h"
#include "tests/support/map_builder.h"

namespace pathtest {

inline std::vector<Vec3>& Mines() {
  static std::vector<Vec3> mines;
  return mines;
}
inline void TestMines(std::vector<Vec3>* out) { *out = Mines(); }

struct TestMap {
  // rows[0] is y = 0.
  explicit TestMap(const std::vector<std::string>& rows, float cellSize = 10.0f)
      : kCell(cellSize), width(int(rows[0].size())), height(int(rows.size())), builder(width, height, kCell) {
    int entry[8];
    for (int k = 0; k < 8; ++k) entry[k] = builder.AddPlainTile(std::uint8_t(k), 0, std::uint8_t(k));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const char c = rows[std::size_t(y)][std::size_t(x)];
        builder.SetTile(x, y, entry[c == '#' ? 1 : c - '0']);
        if (c == '#')
          for (int cz = y; cz <= y + 1; ++cz)
            for (int cx = x; cx <= x + 1; ++cx) builder.SetLevel(cx, cz, 200);
      }
    map = builder.Build();
    Mines().clear();
    world.mines = TestMines;
  }
  ~TestMap() { CostGridFree(); }
  TestMap(const TestMap&) = delete;
  TestMap& operator=(const TestMap&) = delete;

  // A complex whose box covers cells (x0, y0)..(x1, y1) shrunk by a unit, placed at the
  // centre of cell (x0, y0).
  Complex* AddComplex(int x0, int y0, int x1, int y1, int team = 16) {
    auto c = std::make_unique<Complex>();
    std::memset(c.get(), 0, sizeof(Complex));
    c->object.position.x = std::int16_t(float(x0) * kCell + kCell / 2);
    c->object.position.z = std::int16_t(float(y0) * kCell + kCell / 2);
    c->object.team = std::uint8_t(team);
    c->box.min = {float(x0) * kCell + 1, 0, float(y0) * kCell + 1};
    c->box.max = {float(x1 + 1) * kCell - 1, 20, float(y1 + 1) * kCell - 1};
    complexes.push_back(std::move(c));
    return complexes.back().get();
  }
  Complex* AddBridge(int x, int y) {
    Complex* c = AddComplex(x, y, x, y);
    world.bridges.push_back(c);
    return c;
  }
  Complex* AddWall(int x, int y) {
    Complex* c = AddComplex(x, y, x, y);
    world.walls.push_back(c);
    return c;
  }
  Complex* AddTurret(int x, int y, int team) {
    Complex* c = AddComplex(x, y, x, y, team);
    world.turrets.push_back(c);
    return c;
  }
  Complex* AddRocks(int x, int y, bool solid) {
    Complex* c = AddComplex(x, y, x, y);
    world.rocks.push_back({c, solid});
    return c;
  }
  void AddMine(float x, float z) { Mines().push_back({x, 0.0f, z}); }

  // Allocates the grid and builds it for the class with the given cost style.
  bool Build(std::uint8_t cls, int style = 0) {
    if (CostGridAllocate(map, world)) return false;
    for (int i = 0; i < 100; ++i) {
      BuildCostGrid(cls);
      if (g_costGrid.costStyle == style) return true;
    }
    return false;
  }

  float kCell;
  int width, height;
  MapBuilder builder;
  MapData* map = nullptr;
  PathWorld world;
  std::vector<std::unique_ptr<Complex>> complexes;
};

// The cells of a route, start first.
inline std::vector<std::pair<int, int>> Cells(const PathNode* first) {
  std::vector<std::pair<int, int>> out;
  for (const PathNode* n = first; n && out.size() < 70000; n = n->next) out.emplace_back(n->x, n->y);
  return out;
}

// True when no map cell carries a search mark.
inline bool NoMarks(const MapData* map) {
  for (std::uint8_t f : map->cellFlags)
    if (f & (kCellSearchOpen | kCellSearchClosed)) return false;
  return true;
}

}  // namespace pathtest
