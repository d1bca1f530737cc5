// Pyro effects as the OpenGL module draws them, with the sample data set's sprite
// models: fire explosions, a flak burst, a dust burst, a shock wave, a burning fire
// with its sparks and smoke, and debris in front of a tank standing for a building,
// at pyrotechnic detail 100 and 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/frontend/ui_data.h"
#include "common/terrain.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace gltest {
namespace {

using namespace testsupport;

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

ModelInstance* PyrosBeforeObjects(View* view, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  return PyroListDraw(g_pyroList, ObjectDrawChain(nullptr), area, view);
}

ModelInstance* PyrosBeforeComplexes(View* view, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  auto* complexes = reinterpret_cast<ModelInstance*>(ComplexGridQueryBox(nullptr, area));
  return PyroListDraw(g_pyroList, complexes, area, view);
}

using testsupport::ChangedPixels;

class GlPyrosTest : public ScreenModuleTest {
 protected:
  void TearDown() override {
    PyroListFree();
    g_screenHost.getDrawList = GetDrawList;
    PoolWorld::End();
    DbFreeAll();
    ScreenModuleTest::TearDown();
  }
  std::vector<std::uint32_t> Frame(const std::string& name) {
    return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR);
  }
  // The effects of a battle, run for `ms` of game time in 40 ms frames.
  // The effects of a battle around `o` (x and z; the heights above o.y), run for `ms`
  // of game time in 40 ms frames.
  static void Battle(int ms, Vec3 o = {0, 0, 0}, float size = 1.0f) {
    const auto at = [&](float x, float y, float z) { return Vec3{o.x + x * size, o.y + y * size, o.z + z * size}; };
    SpawnFireExplosionPyro(at(-6, 0, 24), 1.5f * size, 1300, nullptr);
    SpawnFireExplosionPyro(at(3, 4, 20), 0.8f * size, 1300, nullptr);
    PyroListAdd(new PyroFlak(at(-3, 9, 22), 1.2f * size, 900, nullptr));
    PyroListAdd(new PyroDust(at(7, 0, 22), 1.0f * size, 1400, nullptr));
    SpawnShockPyro(at(0, 0.5f, 26), 1.0f * size, 1000, nullptr);
    SpawnPyroAt(at(-9, 0, 19), 1.0f * size, 6000, nullptr);
    SpawnGlowPyro(at(9, 0, 26), 1.0f * size, 6000, nullptr);
    for (int i = 0; i < 6; ++i)
      SpawnDebrisPyro(at(0, 2, 24), {float(i - 3) * 0.3f, 1.0f, -0.3f}, 0.4f * size, 20.0f, 1 + (i % 2) * 14);
    for (int t = 0; t < ms; t += 40) {
      g_worldSettings.gameTimeMs += 40;
      g_worldSettings.frameMs = 40;
      FrameMeterAdd(&g_frameMeter, 16);
      PyroListUpdate();
    }
  }
  PoolWorld world_;
};

TEST_F(GlPyrosTest, ExplosionsSmokeFireAndDebrisBeforeABuilding) {
  constexpr std::uint32_t kSky = 0x304860;
  g_worldSettings = WorldSettings{};
  g_worldSettings.world.cloud_height = -1000.0f;
  g_worldSettings.world.sky_color = kSky;
  g_worldSettings.world.wind_speed = 2.0f;
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
  ASSERT_TRUE(LoadBoundResources());
  ASSERT_NE(g_worldSettings.pyro_fire_explosion.model10, 0);
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);

  TestManager tanks(16);
  ASSERT_EQ(ObjectPoolBuild(&tanks, 1, [](int, void*) -> GameObject* { return new SampleTankObject; }, nullptr),
            kResultOk);
  auto* building = static_cast<SampleTankObject*>(ManagerIdleObject(&tanks));
  building->tank.Build(model, 16, 0.0f, {0, 0, 32}, 0.0f);
  ObjectEnterPlay(building);
  g_screenHost.getDrawList = PyrosBeforeObjects;
  View* view = MakeCameraView({0, 5, 0}, {0, 3, 24});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);

  const auto calm = Frame("gl_pyros_none");
  for (const int detail : {100, 0}) {
    g_pUiData->pyroDetail = detail;
    g_worldSettings.gameTimeMs = 100000;
    PyroListFree();
    PyroListCreate(300);
    Battle(440);
    ASSERT_GT(g_pyroList->count, 10);
    const auto battle = Frame("gl_pyros_detail_" + std::to_string(detail));
    EXPECT_GT(ChangedPixels(battle, calm), 6000) << "detail " << detail;
  }
  EXPECT_FALSE(ConsoleSaid("ERROR"));
  g_screenApi.RModelRelease(model);
  StopScreenModule();
}

// The debris that vehicles throw, four models of each kind in a row before the
// camera, tumbling a fifth of a second after their throw.
TEST_F(GlPyrosTest, TheVehiclesDebrisKindsTumble) {
  g_worldSettings = WorldSettings{};
  g_worldSettings.world.cloud_height = -1000.0f;
  g_worldSettings.world.sky_color = 0x304860;
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
  ASSERT_TRUE(LoadBoundResources());
  g_screenHost.getDrawList = PyrosBeforeObjects;
  View* view = MakeCameraView({0, 4, 0}, {0, 3, 16});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  const auto calm = Frame("gl_debris_none");
  g_pUiData->pyroDetail = 100;
  g_worldSettings.gameTimeMs = 100000;
  PyroListCreate(300);
  const int kinds[] = {3, 9, 11, 13, 19, 26};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(DebrisModelCount(kinds[k]), 4) << "kind " << kinds[k];
    for (int i = 0; i < 4; ++i)
      SpawnDebrisPyro({float(k) * 3.0f - 7.5f, 2.0f + float(i) * 1.5f, 16.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, 2.0f,
                      kinds[k]);
  }
  for (int t = 0; t < 200; t += 40) {
    g_worldSettings.gameTimeMs += 40;
    g_worldSettings.frameMs = 40;
    FrameMeterAdd(&g_frameMeter, 16);
    PyroListUpdate();
  }
  const auto thrown = Frame("gl_debris_vehicle_kinds");
  EXPECT_GT(ChangedPixels(thrown, calm), 4000);
  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  StopScreenModule();
}

// The same battle on the sample map Sun, in front of the bridge and the buildings
// beyond the river, at both pyrotechnic details.
TEST_F(GlPyrosTest, ABattleOnSunBeforeItsComplexes) {
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(DbInit(), kResultOk);
  ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
  ASSERT_TRUE(LoadBoundResources());
  ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << ConsoleText();
  // The game start fits the bridge and puts every complex into the grid.
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  g_screenHost.getDrawList = PyrosBeforeComplexes;
  View* view = MakeCameraView({880, 70, 600}, {1040, 0, 790});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  const auto calm = Frame("gl_pyros_sun_none");

  // On the near bank, on the ground, some 60 units before the camera.
  const float ground = TerrainBoundMap() ? TerrainHeight(TerrainBoundMap(), 930, 660) : 0.0f;
  for (const int detail : {100, 0}) {
    g_pUiData->pyroDetail = detail;
    g_worldSettings.gameTimeMs = 100000;
    PyroListFree();
    PyroListCreate(300);
    Battle(440, {930, ground, 660 - 22 * 4}, 4.0f);
    const auto battle = Frame("gl_pyros_sun_detail_" + std::to_string(detail));
    EXPECT_GT(ChangedPixels(battle, calm), 3000) << "detail " << detail;
  }
  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  MapUnload(&g_map);
  StopScreenModule();
}

}  // namespace
}  // namespace gltest
