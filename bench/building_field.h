// The ground the ground vehicles' physics benchmarks drive over: a 64 x 64-cell map
// of 10-unit cells, rolling a few levels up and down, with 200 solid buildings (6 x 6
// x 6, standing at height 20) in rows of 20, 30 apart, from (20, 20).
#pragma once

#include <memory>
#include <vector>

#include "tests/support/map_builder.h"
#include "tests/support/world_fakes.h"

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

