// The water and vehicle effects as the OpenGL module draws them on the sample map
// Sun's sea: a boat's eddy line and bow wave, splashes, a whirlpool and tracer
// streaks; and a split screen whose left player sees the skull of his lost vehicle
// while the right player does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/frontend/ui_data.h"
#include "game/players/players.h"
#include "game/players/scene.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/camera/skull_pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/boat_wake_pyro.h"
#include "game/world/effects/vehicle/tracer_pyro.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace gltest {
namespace {

using namespace testsupport;

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

ModelInstance* PyrosAndObjects(View* view, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  return PyroListDraw(g_pyroList, ObjectDrawChain(nullptr), area, view);
}

using testsupport::ChangedPixels;

// A boat standing in for the PT boat: the sample tank's model on the water, with the
// speed the test gives it.
class StubBoat : public Vehicle {
 public:
  ModelInstance* GetInstance() override { return tank.instance(); }
  float Speed() override { return speedNow; }
  Participant* OwnerParticipant() override { return participant; }
  void MoveTo(Vec3 p) {
    ModelPart& hull = tank.record.parts[0];
    hull.pos[0] = p.x, hull.pos[1] = p.y, hull.pos[2] = p.z;
  }
  SampleTank tank;
  float speedNow = 0;
};

class GlWaterPyrosTest : public ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << ConsoleText();
    g_screenHost.getDrawList = PyrosAndObjects;
    g_pUiData->pyroDetail = 100;
    g_worldSettings.gameTimeMs = 100000;
    g_worldSettings.frameTimeSumMs = 100000;
    PyroListFree();
    // Every test starts a module of its own: the skull scene an earlier test loaded
    // holds that module's model handles, so it is loaded again.
    if (g_skullScene) {
      SceneDestroy(g_skullScene);
      delete g_skullScene;
      g_skullScene = nullptr;
    }
    PyroListCreate(300);
  }
  void TearDown() override {
    PyroListFree();
    g_screenHost.getDrawList = GetDrawList;
    PoolWorld::End();
    MapUnload(&g_map);
    DbFreeAll();
    StopScreenModule();
    ScreenModuleTest::TearDown();
  }
  std::vector<std::uint32_t> Frame(const std::string& name) {
    return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR);
  }
  // One frame of `ms` on both clocks, then the list's update.
  static void Step(int ms) {
    g_worldSettings.gameTimeMs += std::uint32_t(ms);
    g_worldSettings.frameTimeSumMs += std::uint32_t(ms);
    g_worldSettings.frameMs = std::uint32_t(ms);
    FrameMeterAdd(&g_frameMeter, 16);
    PyroListUpdate();
  }
  PoolWorld world_;
};

// The sea of Sun lies north of z = 1760; its water level is 0.
TEST_F(GlWaterPyrosTest, EddiesWakeSplashesWhirlpoolAndTracersOnTheSea) {
  TestManager boats(kObjectPtBoat);
  ASSERT_EQ(ObjectPoolBuild(&boats, 1, [](int, void*) -> GameObject* { return new StubBoat; }, nullptr), kResultOk);
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);
  auto* boat = static_cast<StubBoat*>(ManagerIdleObject(&boats));
  // Heading +x (a quarter turn), crossing the view from left to right.
  boat->tank.Build(model, 2, kPi / 2.0f, {980, -0.6f, 1840}, 0.0f);
  ObjectEnterPlay(boat);

  View* view = MakeCameraView({1000, 14, 1790}, {1000, 0, 1840});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  const auto calm = Frame("gl_water_pyros_none");

  Participant participant;
  participant.input.throttle = 1.0f;
  boat->participant = &participant;
  PyroListAdd(new PyroWash({980, 0, 1840}, 0.8f, 3.0f, kWashPtBoat, boat));
  PyroListAdd(new PyroBoatWake({980, 0, 1843}, 1.2f, boat, nullptr));
  boat->speedNow = 20.0f;
  // 1.4 s of driving at 20 units a second: a line of eddies behind it; a whirlpool to
  // the left, two splashes to the right and tracers across.
  float x = 975;
  const auto drive = [&](int ms) {
    for (int t = 0; t < ms; t += 20) {
      x += 20.0f * 0.02f;
      boat->MoveTo({x, -0.6f, 1840});
      Step(20);
    }
  };
  drive(600);
  SpawnWaterPyro({985, 0, 1826}, 5.0f, 100, 3000, nullptr);
  drive(600);
  SpawnBlastPyro({1010, 0.1f, 1830}, 2.0f, 1500);
  SpawnBlastPyro({1016, 0.1f, 1845}, 3.0f, 1500);
  drive(160);
  for (int i = 0; i < 5; ++i)
    SpawnTracerPyro({988.0f + 2.0f * float(i), 4.0f, 1812.0f}, {0.3f, -0.05f, 1.0f}, 25.0f, 1.0f);
  drive(20);
  ASSERT_GT(g_pyroList->count, 20);
  const auto busy = Frame("gl_water_pyros_sea");
  EXPECT_GT(ChangedPixels(busy, calm), 4000);
  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  g_screenApi.RModelRelease(model);
}

TEST_F(GlWaterPyrosTest, SplitScreenShowsTheSkullOnlyToItsPlayer) {
  const Vec3 eye{1000, 30, 1700}, target{1000, 0, 1800};
  View* left = g_screenApi.ViewCreate(0, 0, 320, 480, 10);
  View* right = g_screenApi.ViewCreate(320, 0, 320, 480, 10);
  for (View* v : {left, right}) {
    ViewCamera* cam = g_screenApi.ViewGetMVView(v);
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation(eye);
    MatrixLookAt(&cam->frame.matrix, target, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
    g_screenApi.ViewSetWorld(v);
    g_screenApi.ViewOn(v, 1);
  }
  LocalPlayer lost(0), watching(1);
  lost.view = left;
  watching.view = right;
  LocalPlayer* saved[kLocalPlayerSlots];
  std::copy(g_localPlayers, g_localPlayers + kLocalPlayerSlots, saved);
  g_localPlayers[0] = &lost;
  g_localPlayers[1] = &watching;
  const auto calm = Frame("gl_skull_none");

  // The camera's call: 10 units ahead along its forward row.
  const Mat34& c = g_screenApi.ViewGetMVView(left)->frame.matrix;
  const Vec3 ahead{eye.x + 10 * c[6], eye.y + 10 * c[7], eye.z + 10 * c[8]};
  SpawnSkullPyro(&lost, ahead, 1000, 3000, 0.02f, 1.0f, 2.0f);
  // Shown while it grows: 0.8 s in, at 0.8 of its size, turning.
  for (int t = 0; t < 800; t += 40) Step(40);
  const auto skull = Frame("gl_skull_split");
  EXPECT_GT(ChangedPixels(skull, calm, 0, 320), 3000) << "the lost player's view";
  EXPECT_EQ(ChangedPixels(skull, calm, 320, 640), 0) << "the other player's view";
  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  std::copy(saved, saved + kLocalPlayerSlots, g_localPlayers);
}

}  // namespace
}  // namespace gltest
