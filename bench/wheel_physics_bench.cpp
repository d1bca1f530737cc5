// One wheel physics step of a jeep rolling over a 64 x 64-cell map of 10-unit cells
// among 200 buildings: eight ground queries, up to four collision queries, the repeat
// of the contact pass after a bounce and the water pass; no allocation. With 16 jeeps
// in play at most, a step should stay under 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/core/app.h"
#include "game/vehicles/physics/wheel_set.h"
#include "game/vehicles/vehicle_services.h"
#include "tests/support/map_builder.h"
#include "tests/support/world_fakes.h"

namespace {

constexpr ModelHandle kBlock = 1;
constexpr ModelBox kWheelBox = {{-0.25f, -0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}};

// A jeep's body, gun and four wheels, with its wheel set.
class BenchJeep : public GroundVehicle {
 public:
  BenchJeep() : GroundVehicle(reinterpret_cast<Mat34*>(record.parts[0].rot), JeepDriveParams()) {
    type = kObjectJeep;
    record.layout = "*ttttt";
    record.colour = kNoColour;
    const WorldSection_obj_jeep& s = g_worldSettings.obj_jeep;
    const float* at[kWheels] = {s.loc_wheel_lf, s.loc_wheel_rf, s.loc_wheel_rb, s.loc_wheel_lb};
    for (int i = 0; i < kWheels; ++i)
      record.parts[2 + i] = MakePart(0, {at[i][0], at[i][1] - s.wheel_rest_spring, at[i][2]});
    WheelSetUp(&set, &record.parts[2], kWheelBox);
    wheels = &set;
    wheelOffset = -s.loc_wheel_lf[1];
    bodyBox = {{-1.0f, -0.4f, -2.2f}, {1.0f, 1.2f, 2.2f}};
    GroundDriveReset();
    hitPoints = 30000;
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int IsLocal() override { return 1; }
  void Place(const Vec3& p) {
    *ModelPartMatrix(&record.parts[0]) = kMat34Identity;
    ModelPartMatrix(&record.parts[0])->SetTranslation(p);
  }

  ModelInstanceOf<6> record{};
  WheelSet set;
};

struct Field {
  MapBuilder builder{64, 64, 10.0f};
  MapData* map;
  FakeModels models;
  ComplexKind kind;  // a solid kind: rammed slowly, nothing is damaged
  std::unique_ptr<FakeWorld> world;
  std::vector<std::unique_ptr<FakeComplex>> complexes;

  Field() {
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

void BM_WheeledPhysics(benchmark::State& state) {
  SetTickTime(125);
  Field field;
  BenchJeep jeep;
  int i = 0;
  for (auto _ : state) {
    // Along a row of buildings, into one of them every few steps.
    const float x = 20.0f + float(i % 20) * 30.0f, z = 20.0f - 5.5f;
    jeep.Place({x, 22.0f + 0.5f + 0.125f + jeep.wheelOffset, z});
    jeep.trueVelocity = jeep.velocity = {0.0f, -1.0f, (i & 1) ? 4.0f : 2.0f};
    jeep.spin = jeep.trueVelocity.z;
    jeep.velocityKick = jeep.contactAccel = Vec3{};
    jeep.forceAccel = {0.0f, -10.0f, 0.0f};
    WheelSetReset(&jeep.set);
    WheeledPhysics(&jeep);
    benchmark::DoNotOptimize(jeep.velocity);
    ++i;
  }
}
BENCHMARK(BM_WheeledPhysics);

}  // namespace
