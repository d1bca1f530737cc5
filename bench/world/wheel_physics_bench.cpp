// One wheel physics step of a jeep rolling over a 64 x 64-cell map of 10-unit cells
// among 200 buildings: eight ground queries, up to four collision queries, the repeat
// of the contact pass after a bounce and the water pass; no allocation. With 16 jeeps
// in play at most, a step should stay under 20 us.
#include <benchmark/benchmark.h>

#include "bench/world/building_field.h"
#include "game/app/app.h"
#include "game/vehicles/physics/wheel_set.h"
#include "game/vehicles/vehicle_services.h"

namespace {

constexpr ModelBox kWheelBox = {{-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}};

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

void BM_WheeledPhysics(benchmark::State& state) {
  SetTickTime(125);
  BuildingField field;
  BenchJeep jeep;
  DriveAlongTheBuildings(
      state, jeep, 5.5f, 0.5f + 0.125f + jeep.wheelOffset, [&] { WheelSetReset(&jeep.set); },
      [&] { WheeledPhysics(&jeep); });
}

BENCHMARK(BM_WheeledPhysics);

}  // namespace
