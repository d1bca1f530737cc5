// The munitions on the sample map Sun as the OpenGL module draws them, flown by their
// own tick and frame passes: a missile homing on a tank that drives across the view,
// a salvo of rockets with their trails, a bomb's blast on the near bank and machine-gun
// tracers into a building beyond the river.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/tracer_pyro.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"
#include "tests/opengl/gl_world_run.h"

namespace gltest {
namespace {

using namespace testsupport;

using GlMunitionsTest = GlWorldRunTest;

TEST_F(GlMunitionsTest, MissilesRocketsABombAndTracersOnSun) {
  ASSERT_NO_FATAL_FAILURE(StartOnSun(300));
  ASSERT_NE(g_worldSettings.obj_missile.std_model, 0);
  ASSERT_NE(g_worldSettings.obj_rocket.std_model, 0);
  ASSERT_NE(g_worldSettings.obj_mortar.bomb_model, 0);

  // The munition pools, a roster of one tank for the casts to find, and a launcher
  // that hears what its munitions met.
  ASSERT_EQ(BuildRocketPool(nullptr), kResultOk);
  ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
  ASSERT_EQ(BuildMortarShellPool(nullptr), kResultOk);
  TestManager roster(12), launchers(4);
  ASSERT_EQ(ObjectPoolBuild(&roster, 1, [](int, void*) -> GameObject* { return new SampleVehicle; }, nullptr),
            kResultOk);
  ASSERT_EQ(BuildTestPool(&launchers, 1), kResultOk);
  g_vehicleRoster = &roster;
  auto* tank = static_cast<SampleVehicle*>(ManagerIdleObject(&roster));
  // Not in play: it only needs its handle.
  auto* sam = static_cast<TestObject*>(ManagerIdleObject(&launchers));
  int tankModel = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &tankModel), kResultOk);

  // 1. A SAM's missile homing on the tank, which drives east across the near bank.
  const float g = Ground(945, 668);
  View* view = LookAt({946, g + 6, 630}, {946, g + 2, 668});
  Vec3 at = {928, Ground(928, 668), 668};
  tank->tank.Build(tankModel, 1, 1.5708f, at, 0.0f);
  ObjectEnterPlay(tank);
  const auto calm = Picture("gl_munitions_sun_calm");
  // From above, so that it comes down on the hull and not under it onto the tracks.
  const Vec3 launch = {968, at.y + 10.0f, 670};
  sam->SetPosition(launch);
  const Vec3 boost = {-30, -5, 0};
  Missile* missile = LaunchMissile(nullptr, tank->handle, launch, boost, sam, kMissileStd, &boost);
  ASSERT_NE(missile, nullptr);
  const ObjectHandle missileHandle = missile->handle;
  const auto drive = [&] {
    at.x += 0.2f;
    at.y = Ground(at.x, at.z);
    Place(tank->tank.record.parts[0], tank->tank.record.parts[0].model, 1.5708f, at);
  };
  Run(480, drive);
  ASSERT_NE(ObjectByHandle(missileHandle), nullptr) << sam->notified.size();
  EXPECT_EQ(tank->missileLocks, 1);
  const auto homing = Picture("gl_munitions_sun_missile");
  EXPECT_GT(ChangedPixels(homing, calm), 300);
  Run(3000, drive);
  EXPECT_EQ(ObjectByHandle(missileHandle), nullptr);
  EXPECT_EQ(sam->notified, std::vector<int>{kNotifyMissileObject})
      << missile->Position().x << " " << missile->Position().y << " tank " << at.x << " " << at.y;
  EXPECT_EQ(tank->missileLocks, 0);
  EXPECT_EQ(tank->taken, g_worldSettings.obj_missile.std_strength);
  Run(3000);

  // 2. A salvo of rockets across the view, trails behind them.
  tank->RemoveFromPlay();
  PyroListClear();
  const auto empty = Picture("gl_munitions_sun_empty");
  for (int i = 0; i < 5; ++i) {
    const float z = 664.0f + 3.0f * float(i);
    LaunchRocket(nullptr, {920, Ground(920, z) + 1.5f + 0.5f * float(i), z}, {1, 0.01f, 0.0f}, sam, kRocketStd,
                 {0, 0, 0}, 1, 16);
  }
  Run(160);
  EXPECT_EQ(int(g_rocketManager->active.Count()), 5);
  const auto rockets = Picture("gl_munitions_sun_rockets");
  EXPECT_GT(ChangedPixels(rockets, empty), 250);
  Run(3000);
  EXPECT_EQ(int(g_rocketManager->active.Count()), 0);
  Run(3000);

  // 3. A bomb on the near bank, seen from further back: its blast is 40 times a small one.
  PyroListClear();
  Aim(view, {946, g + 30, 520}, {946, g + 8, 670});
  const auto far = Picture("gl_munitions_sun_far");
  sam->notified.clear();
  ASSERT_NE(LaunchMortarShell(nullptr, {946, Ground(946, 670) + 20.0f, 670}, {0, 0, 0}, sam, kMortarBomb, 1),
            nullptr);
  Run(2280);
  EXPECT_EQ(sam->notified, std::vector<int>{kNotifyShellGround});
  const auto blast = Picture("gl_munitions_sun_bomb");
  EXPECT_GT(ChangedPixels(blast, far), 3000);
  Run(6000);
  EXPECT_EQ(int(g_mortarShellManager->active.Count()), 0);

  // 4. Bursts from a gun on the bank at the long wall before the turrets.
  PyroListClear();
  const MapData* map = TerrainBoundMap();
  ASSERT_NE(map, nullptr);
  const Complex* target = nullptr;
  float best = 1.0e9f;
  for (int i = 0; i < map->complexCount; ++i) {
    const Complex& c = map->complexes[i];
    const float cx = (c.box.min.x + c.box.max.x) * 0.5f, cz = (c.box.min.z + c.box.max.z) * 0.5f;
    const float d = std::hypot(cx - 900.0f, cz - 850.0f);
    if (std::string(ComplexName(&c)) == "dewlaA1" && d < best) {
      best = d;
      target = &c;
    }
  }
  ASSERT_NE(target, nullptr);
  const Vec3 aim = {(target->box.min.x + target->box.max.x) * 0.5f, target->box.min.y + 2.0f,
                    (target->box.min.z + target->box.max.z) * 0.5f};
  const Vec3 gunAt = {aim.x + 40.0f, Ground(aim.x + 40.0f, aim.z - 12.0f) + 1.0f, aim.z - 12.0f};
  // From behind the gun and a little to its side, along the line of fire.
  Aim(view, {gunAt.x + 9.0f, gunAt.y + 4.0f, gunAt.z - 7.0f}, aim);
  ObjectEnterPlay(tank);
  tank->tank.Build(tankModel, 1, 0.0f, gunAt, 0.0f);
  // The sample tank's gun points along -z: its back towards the wall, the gun turned
  // half round; it sits 1.5 above the origin and 3.5 out, and is aimed from there.
  MatrixFromDirection(tank->GetMatrix(), -Vec3Normalize(aim - (gunAt + Vec3{0, 1.5f, 0})));
  const auto building = Picture("gl_munitions_sun_building");
  MachineGunBurst gun{};
  MachineGunBurstInit(&gun);
  MachineGunBurstStart(&gun, tank, {0, 1.5f, 3.5f}, 200.0f, 80, 5);
  gun.yaw = 3.14159265f;
  gun.flashDistance = 0.5f;
  int shots = 0;
  tank->notified.clear();
  Run(200, [&] { shots += MachineGunBurstStep(&gun, 1); });
  MachineGunBurstStop(&gun);
  EXPECT_GE(shots, 3);
  ASSERT_FALSE(tank->notified.empty());
  EXPECT_EQ(tank->notified[0], kBurstMetBuilding);
  int streaks = 0, puffs = 0;
  for (Pyro* p = g_pyroList->head; p; p = p->next) {
    streaks += dynamic_cast<PyroTracer*>(p) != nullptr;
    puffs += dynamic_cast<PyroFlak*>(p) != nullptr;
  }
  EXPECT_GT(streaks, 0);
  EXPECT_GT(puffs, 0);
  // Thin streaks and small puffs on the wall: few pixels, but some.
  const auto tracers = Picture("gl_munitions_sun_tracers");
  EXPECT_GT(ChangedPixels(tracers, building), 20);

  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  g_screenApi.RModelRelease(tankModel);
  StopScreenModule();
}

}  // namespace
}  // namespace gltest
