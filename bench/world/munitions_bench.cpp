// One frame pass of the munitions over the sample map Sun: 128 missiles and 128
// rockets in flight (every one of both pools) over the whole map, 30 units above the
// ground, each moved by its segment cast against the map's complexes (every
// building model a 10-unit block) and tested against the terrain, leaving trail puffs
// in a pyro list. One pass must stay under 0.5 ms on one core.
//
// Run: build-rel/bench/munitions_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/math/random.h"
#include "common/terrain.h"
#include "bench/world/sun_map.h"
#include "game/app/app.h"
#include "game/core/data/db_schema.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"

namespace {

// Every model a block of 10 units standing on its origin.
const ModelBox kBlock = {{-5, 0, -5}, {5, 10, 5}};
const ModelBox* Box(ModelHandle) { return &kBlock; }
const ModelBox* BoxList(ModelHandle, int* count) {
  *count = 0;
  return nullptr;
}
float Radius(ModelHandle) { return 8.0f; }
const ModelBoxServices kBoxes = {Box, BoxList, Radius};

struct Sun {
  benchsun::SunMap map{&kBoxes};
  bool ok = map.ok && BuildRocketPool(nullptr) == kResultOk && BuildMissilePool(nullptr) == kResultOk &&
            BuildMortarShellPool(nullptr) == kResultOk;
};

// Every missile and rocket into flight at a random point of the map, level, 30 units
// above the ground, in a random direction.
void LaunchAll() {
  const MapData* map = TerrainBoundMap();
  const float size = float(map->width) * map->cellSize;
  const auto point = [&] {
    const float x = 64.0f + float(Random() % int(size - 128.0f)), z = 64.0f + float(Random() % int(size - 128.0f));
    float ground = TerrainHeight(map, x, z);
    if (ground < 0.0f) ground = 0.0f;
    return Vec3{x, ground + 30.0f, z};
  };
  const auto direction = [] {
    const float a = float(Random() % 628) * 0.01f;
    return Vec3{std::sin(a), 0.0f, std::cos(a)};
  };
  while (LaunchMissile(nullptr, 0, point(), direction(), nullptr, kMissileStd, nullptr)) {
  }
  while (LaunchRocket(nullptr, point(), direction(), nullptr, kRocketStd, {0, 0, 0}, 1, 16)) {
  }
  // The missiles fly at their top speed, as they do after their first second.
  for (ListNode* n = g_missileManager->active.first(); n->next; n = n->next) {
    auto* m = n->Owner<Missile>();
    m->speed = g_worldSettings.obj_missile.std_max_speed;
    m->velocity = m->Matrix().Row(2) * m->speed;
  }
}

void RemoveAll() {
  for (ObjectManager* m : {g_missileManager, g_rocketManager, g_mortarShellManager})
    while (!m->active.empty()) m->active.FirstOwner<GameObject>()->RemoveFromPlay();
}

void BM_MunitionsFramePass(benchmark::State& state) {
  static Sun sun;
  if (!sun.ok) {
    state.SkipWithError("the sample map Sun did not load (build the sample data set)");
    return;
  }
  RandomSeed(11);
  g_worldSettings.gameTimeMs = 100000;
  int frames = 0;
  for (auto _ : state) {
    if (frames % 25 == 0) {
      state.PauseTiming();
      RemoveAll();
      PyroListClear();
      LaunchAll();
      state.ResumeTiming();
    }
    ++frames;
    g_worldSettings.gameTimeMs += 40;
    SetTickTime(40);
    FrameAllObjects();
  }
  state.counters["missiles"] = double(g_missileManager->active.Count());
  state.counters["rockets"] = double(g_rocketManager->active.Count());
  RemoveAll();
}
BENCHMARK(BM_MunitionsFramePass)->Unit(benchmark::kMicrosecond);

}  // namespace
