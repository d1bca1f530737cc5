// A fixture for module tests that run world objects on a loaded map: the draw list of
// everything (complexes, objects in play, effects), the game's passes run by their
// own clocks, and a camera that the test points.
#pragma once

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
#include "game/players/screen_host.h"
#include "game/frontend/ui_data.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"

namespace gltest {

// The world view's draw list: the complexes in the area, then the objects in play and
// the effects.
inline ModelInstance* DrawEverything(View* view, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  auto* complexes = reinterpret_cast<ModelInstance*>(ComplexGridQueryBox(nullptr, area));
  return PyroListDraw(g_pyroList, ObjectDrawChain(complexes), area, view);
}

// The sample tank as a vehicle of any of the roster's kinds, simulated here and placed
// by the test; it records the damage it takes and what it is told.
class SampleVehicle : public Vehicle {
 public:
  explicit SampleVehicle(std::uint32_t kind = kObjectTank) {
    type = kind;
    hitPoints = 50;
  }
  ModelInstance* GetInstance() override { return tank.instance(); }
  int IsLocal() override { return 1; }
  int TakeDamage(int amount, int, GameObject*) override {
    taken += amount;
    return 0;
  }
  void Notify(int code) override { notified.push_back(code); }
  testsupport::SampleTank tank;
  int taken = 0;
  std::vector<int> notified;
};

class GlWorldRunTest : public testsupport::ScreenModuleTest {
 protected:
  // The OpenGL module with the sample data set's settings, models and sounds, the map
  // Sun with its complexes started, an effect list of `pyros` and the draw list of
  // everything. Call through ASSERT_NO_FATAL_FAILURE.
  void StartOnSun(int pyros) {
    const std::string module = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_opengl.so";
    ASSERT_EQ(StartScreenModule(module.c_str()), kResultOk);
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(ComplexKindsStart(), kResultOk);
    g_pUiData->pyroDetail = 100;
    g_worldSettings.gameTimeMs = 100000;
    PyroListCreate(pyros);
    g_screenHost.getDrawList = DrawEverything;
  }
  // What StartOnSun and the test built, given back: the effects, the draw list, the
  // pools, the map (with its trigger zones) and the settings database.
  void TearDown() override {
    PyroListFree();
    g_screenHost.getDrawList = GetDrawList;
    g_vehicleRoster = nullptr;
    world_.End();
    MapUnload(&g_map);
    DbFreeAll();
    ScreenModuleTest::TearDown();
  }
  std::vector<std::uint32_t> Picture(const std::string& name) { return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR); }
  // `ms` of game time in 40 ms frames, a tick every 120 ms, then the effects' update,
  // as the session runs them; `each` runs before every frame.
  template <class F>
  static void Run(int ms, F each) {
    for (int t = 0; t < ms; t += 40) {
      each();
      g_worldSettings.gameTimeMs += 40;
      SetTickTime(40);
      FrameAllObjects();
      if ((t / 40) % 3 == 2) {
        SetTickTime(125);
        TickAllObjects();
      }
      g_worldSettings.frameMs = 40;
      FrameMeterAdd(&g_frameMeter, 16);
      PyroListUpdate();
    }
  }
  static void Run(int ms) {
    Run(ms, [] {});
  }
  View* LookAt(Vec3 eye, Vec3 target) {
    View* view = MakeCameraView(eye, target);
    g_screenApi.ViewSetWorld(view);
    g_screenApi.ViewOn(view, 1);
    return view;
  }
  // Moves the view's camera.
  static void Aim(View* view, Vec3 eye, Vec3 target) {
    ViewCamera* cam = g_screenApi.ViewGetMVView(view);
    cam->frame.matrix = kMat34Identity;
    cam->frame.matrix.SetTranslation(eye);
    MatrixLookAt(&cam->frame.matrix, target, {0, 1, 0});
    MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  }
  static float Ground(float x, float z) { return TerrainHeight(TerrainBoundMap(), x, z); }

  testsupport::PoolWorld world_;
};

}  // namespace gltest
