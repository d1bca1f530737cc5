// Ground queries over a full 256 x 256 map: the terrain height under a point, the
// ground height of the collision queries, and a munition's segment test against the
// terrain, as vehicles, munitions and the path finder ask them every tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/world/ground/ground.h"
#include "tests/support/map_builder.h"

namespace {

constexpr float kCell = 16.0f;

// Rolling ground with a subdivided tile on every seventh cell.
MapData* RollingMap(MapBuilder& b) {
  RandomGenerator g(11);
  for (int z = 0; z < 256; ++z) {
    for (int x = 0; x < 256; ++x) b.SetLevel(x, z, std::uint8_t(g.Next() % 40));
  }
  const int diagonal = b.AddPlainTile(1, 1);
  TileDesc raised;
  raised.vertices = {{0, 0, 0}, {kCell, 0, 0}, {kCell, 0, kCell}, {0, 0, kCell}, {8, 0, 8}};
  raised.heights = {1024};
  raised.regions = {RegionDesc::Split(1.0f, 0.0f, 1, 2), RegionDesc::Split(-1.0f, 1.0f, 3, 4),
                    RegionDesc::Split(-1.0f, 1.0f, 5, 6), RegionDesc::Leaf(3, 2, 4, 3),
                    RegionDesc::Leaf(5, 3, 4, 0), RegionDesc::Leaf(2, 1, 4, 2), RegionDesc::Leaf(1, 0, 4, 1)};
  const int sub = b.AddTile(raised);
  for (int z = 0; z < 256; ++z) {
    for (int x = 0; x < 256; ++x) {
      const int k = z * 256 + x;
      if (k % 7 == 0) b.SetTile(x, z, sub);
      else if (k % 3 == 0) b.SetTile(x, z, diagonal);
    }
  }
  return b.Build();
}

std::vector<Vec3> Points(int n) {
  RandomGenerator g(3);
  std::vector<Vec3> v(static_cast<std::size_t>(n));
  for (Vec3& p : v) {
    p = {float(g.Next()) / 32768.0f * 256.0f * kCell, 60.0f, float(g.Next()) / 32768.0f * 256.0f * kCell};
  }
  return v;
}

void BM_TerrainHeight(benchmark::State& state) {
  MapBuilder b(256, 256, kCell);
  const MapData* map = RollingMap(b);
  const std::vector<Vec3> points = Points(4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3& p = points[i++ & 4095];
    benchmark::DoNotOptimize(TerrainHeight(map, p.x, p.z));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight);

void BM_GroundHeightAt(benchmark::State& state) {
  MapBuilder b(256, 256, kCell);
  const MapData* map = RollingMap(b);
  TerrainSetMap(map);
  const std::vector<Vec3> points = Points(4096);
  std::size_t i = 0;
  GroundInfo info;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GroundHeightAt(points[i++ & 4095], 0.0f, 500.0f, &info));
  }
  state.SetItemsProcessed(state.iterations());
  TerrainSetMap(nullptr);
}
BENCHMARK(BM_GroundHeightAt);

// A munition's frame: a 40-unit segment falling at 30 degrees, four bisection steps.
void BM_TerrainSegmentHit(benchmark::State& state) {
  MapBuilder b(256, 256, kCell);
  const MapData* map = RollingMap(b);
  const std::vector<Vec3> points = Points(4096);
  const Vec3 direction = {0.8660254f, -0.5f, 0.0f};
  std::size_t i = 0;
  for (auto _ : state) {
    const Vec3 origin = {points[i & 4095].x, 30.0f, points[i & 4095].z};
    ++i;
    benchmark::DoNotOptimize(TerrainSegmentHit(map, origin, direction, 40.0f, 4));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainSegmentHit);

}  // namespace
