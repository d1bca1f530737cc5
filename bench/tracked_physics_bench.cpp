// One track physics step of a tank rolling over a 64 x 64-cell map of 10-unit cells
// among 200 buildings: twelve ground queries, up to four collision queries and the
// repeat of the contact pass after a bounce; no allocation. With 16 tracked vehicles
// in play at most, a step should stay under 20 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/core/app.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/vehicle_services.h"
#include "tests/support/map_builder.h"
#include "tests/support/world_fakes.h"

namespace {

constexpr ModelHandle kBlock = 1;

class BenchTank : public GroundVehicle {
 public:
  BenchTank() : GroundVehicle(reinterpret_cast<Mat34*>(record.parts[0].rot), TankDriveParams()) {
    type = kObjectTank;
    record.layout = "*";
    record.colour = kNoColour;
    const WorldSection_obj_tank& s = g_worldSettings.obj_tank;
    tracks = &body;
    wheelOffset = s.wheel_offset;
    TrackedBodySetUp(&body, &kTankTracks, s.base_min_x, s.base_max_x, s.base_min_z, s.base_max_z, s.wheel_offset,
                     {{-0.25f, -0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}});
    bodyBox = {{s.base_min_x, -s.wheel_offset + 0.3f, s.base_min_z - 0.5f}, {s.base_max_x, 1.5f, s.base_max_z + 0.5f}};
    GroundDriveReset();
    hitPoints = 30000;
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  int IsLocal() override { return 1; }
  void Place(const Vec3& p) {
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = kMat34Identity[i];
    for (int i = 0; i < 3; ++i) record.parts[0].pos[i] = (&p.x)[i];
  }

  ModelInstanceOf<1> record{};
  TrackedBody body;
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

void BM_TrackPhysicsStep(benchmark::State& state) {
  SetTickTime(125);
  Field field;
  BenchTank tank;
  int i = 0;
  for (auto _ : state) {
    // Along a row of buildings, into one of them every few steps.
    const float x = 20.0f + float(i % 20) * 30.0f, z = 20.0f - 4.5f;
    tank.Place({x, 22.0f + tank.wheelOffset, z});
    tank.trueVelocity = tank.velocity = {0.0f, -1.0f, (i & 1) ? 4.0f : 2.0f};
    tank.spin = tank.trueVelocity.z;
    tank.velocityKick = tank.contactAccel = Vec3{};
    tank.forceAccel = {0.0f, -10.0f, 0.0f};
    TrackedBodyReset(&tank.body);
    TrackPhysicsStep(&tank);
    benchmark::DoNotOptimize(tank.velocity);
    ++i;
  }
}
BENCHMARK(BM_TrackPhysicsStep);

}  // namespace
