// One track physics step of a tank rolling over a 64 x 64-cell map of 10-unit cells
// among 200 buildings: twelve ground queries, up to four collision queries and the
// repeat of the contact pass after a bounce; no allocation. With 16 tracked vehicles
// in play at most, a step should stay under 20 us.
#include <benchmark/benchmark.h>

#include "bench/world/building_field.h"
#include "game/app/app.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/vehicle_services.h"

namespace {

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

void BM_TrackPhysicsStep(benchmark::State& state) {
  SetTickTime(125);
  BuildingField field;
  BenchTank tank;
  DriveAlongTheBuildings(
      state, tank, 4.5f, tank.wheelOffset, [&] { TrackedBodyReset(&tank.body); }, [&] { TrackPhysicsStep(&tank); });
}

BENCHMARK(BM_TrackPhysicsStep);

}  // namespace
