// The ground the ground vehicles' physics benchmarks drive over: a 64 x 64-cell map
// of 10-unit cells, rolling a few levels up and down, with 200 solid buildings (6 x 6
// x 6, standing at height 20) in rows of 20, 30 apart, from (20, 20); and the drive
// along the first row that the benchmarks time.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "common/math/math_types.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"

struct BuildingField {
  MapBuilder builder{64, 64, 10.0f};
  MapData* map;
  FakeModels models;
  ComplexKind kind;  // a solid kind: rammed slowly, nothing is damaged
  std::unique_ptr<FakeWorld> world;
  std::vector<std::unique_ptr<FakeComplex>> complexes;

  static constexpr ModelHandle kBlock = 1;

  BuildingField() {
    // Rolling ground: levels rising and falling by a few steps.
    for (int z = 0; z <= 64; ++z)
      for (int x = 0; x <= 64; ++x) builder.SetLevel(x, z, std::uint8_t(20 + (x * 7 + z * 3) % 5));
    builder.AddBuilding(kBlock, builder.AddBuildingInfo(50, 40));
    map = builder.Build();
    world = std::make_unique<FakeWorld>(map);
    models.Set(kBlock, {{-3, 0, -3}, {3, 6, 3}});
    for (int i = 0; i < 200; ++i) {  // the fake complex table holds 256
      const Vec3 at{float(20 + (i % 20) * 30), 20.0f, float(20 + (i / 20) * 30)};
      complexes.push_back(std::make_unique<FakeComplex>("hqbldA1", at, std::vector<ModelPart>{MakePart(kBlock)},
                                                        ModelBox{{at.x - 4, at.y, at.z - 4}, {at.x + 4, at.y + 6, at.z + 4}},
                                                        0, 1, &kind));
      world->Add(*complexes.back());
    }
  }
};


// One physics step of the vehicle per benchmark round, along the first row of
// buildings `side` units beside their centres and into one of them every few steps:
// the body `lift` above the ground of height 20, falling at 1 and moving forward at 2
// or 4, the drive model's terms cleared, the class's own record reset by `reset`, then
// `step`.
template <class Vehicle, class Reset, class Step>
void DriveAlongTheBuildings(benchmark::State& state, Vehicle& v, float side, float lift, Reset reset, Step step) {
  int i = 0;
  for (auto _ : state) {
    const float x = 20.0f + float(i % 20) * 30.0f, z = 20.0f - side;
    v.Place({x, 22.0f + lift, z});
    v.trueVelocity = v.velocity = {0.0f, -1.0f, (i & 1) ? 4.0f : 2.0f};
    v.spin = v.trueVelocity.z;
    v.velocityKick = v.contactAccel = Vec3{};
    v.forceAccel = {0.0f, -10.0f, 0.0f};
    reset();
    step();
    benchmark::DoNotOptimize(v.velocity);
    ++i;
  }
}
