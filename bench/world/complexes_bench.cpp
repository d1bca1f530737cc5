// The complex grid on a full-size map: a 255 x 255-cell map of 32-unit cells with
// 3,000 complexes spread over it. A box query over a 1,000-unit view box (the draw
// list's) must stay under 20 us, the path finder's obstacle count of one cell under
// 2 us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"

namespace {

// Builds one synthetic map in memory and times two lookups against its complexes. BigMap fills the
// map record, binds it as the terrain map, registers the complex kinds and then sets up the grid,
// all of them global state that its destructor takes down again. Both benchmarks call Map() before
// their timed loop, so the set-up is not measured.
constexpr int kComplexes = 3000;

struct BigMap {
  // Zeroed, so every field the constructor leaves unset reads as zero or null. The vectors below
  // own the arrays that the map points into, so they must not be resized.
  MapData* map = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
  std::vector<Complex> complexes = std::vector<Complex>(kComplexes);
  std::vector<Building> buildings = std::vector<Building>(2 * kComplexes);
  ComplexInfo info{};

  BigMap() {
    map->width = map->height = 255;
    map->cellSize = 32.0f;
    map->inverseCellSize = 1.0f / 32.0f;
    info.name = "hqbldA1";
    info.buildingCount = 2;
    map->complexInfos = &info;
    map->complexInfoCount = 1;
    map->buildings = buildings.data();
    map->buildingCount = int(buildings.size());
    map->complexes = complexes.data();
    map->complexCount = kComplexes;
    TerrainSetMap(map);
    ComplexKindsRegister();
    ComplexKind* kind = ComplexKindForName(info.name);
    RandomSeed(7);
    for (int i = 0; i < kComplexes; ++i) {
      Complex& c = complexes[std::size_t(i)];
      // Centres run from 20 to 8119, so the 40-unit boxes span 0 to 8139 and stay inside the map's
      // 8160 units (255 * 32).
      const float x = float(Random() % 8100) + 20.0f, z = float(Random() % 8100) + 20.0f;
      MapObjectSetPosition(&c.object, {x, 0.0f, z});
      c.object.info = 8;
      // Two buildings per complex: complex 2999 starts at 5998 of 6000.
      c.object.modelIndex = std::uint16_t(2 * i);
      c.box = {{x - 20.0f, 0.0f, z - 20.0f}, {x + 20.0f, 30.0f, z + 20.0f}};
      kind->KindAttach(&c);
      c.cellFlags = kind->KindCellFlags();
    }
    ComplexGridInit(map);
    ComplexKindsStart();
  }
  ~BigMap() {
    ComplexGridClear();
    ComplexKindsReset();
    TerrainSetMap(nullptr);
    std::free(map);
  }
};

BigMap& Map() {
  static BigMap map;
  return map;
}

void BM_ComplexGridQueryBox(benchmark::State& state) {
  Map();
  int i = 0;
  for (auto _ : state) {
    // Corners stay below 7000, so the view ends before 8000, still on the map.
    const float x = float((i * 977) % 7000), z = float((i * 1511) % 7000);
    ++i;
    const ModelBox view = {{x, 0.0f, z}, {x + 1000.0f, 200.0f, z + 1000.0f}};
    benchmark::DoNotOptimize(ComplexGridQueryBox(nullptr, &view));
  }
}
BENCHMARK(BM_ComplexGridQueryBox)->Unit(benchmark::kMicrosecond);

void BM_CellObstacleCount(benchmark::State& state) {
  Map();
  int i = 0;
  for (auto _ : state) {
    // 37 and 91 share no factor with 255, so 255 different cells are visited before the sequence
    // repeats.
    const int x = (i * 37) % 255, z = (i * 91) % 255;
    ++i;
    // The cell's centre: column 3 gives 3 * 32 + 16 = 112.
    const Vec3 at = {float(x) * 32.0f + 16.0f, 0.0f, float(z) * 32.0f + 16.0f};
    benchmark::DoNotOptimize(CellObstacleCount(x, z, at, 16, 20.0f));
  }
}
BENCHMARK(BM_CellObstacleCount)->Unit(benchmark::kMicrosecond);

}  // namespace
