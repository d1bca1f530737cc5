// A fixture for module tests that play a game session on the map Sun through the
// OpenGL module (or another screen module a test names): the sample data set's
// settings, models and sounds loaded as the start-up loads them, the game's frames run
// by the session, a camera the test points and pictures kept in the test's output
// folder for a look afterwards.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/frame_meter.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/computer/paths/path_search.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/screen_host.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"

namespace gltest {

class GlSunGameTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    const std::string module = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/" + ModuleName() + ".so";
    ASSERT_EQ(StartScreenModule(module.c_str()), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    g_appState = 24;
    RandomSeed(4711);
    // The game's frames are the test's, not the machine's: so are the route searches'
    // slices.
    g_pathExpansionsPerMs = kPathExpansionsPerMs;
  }
  void TearDown() override {
    g_pathExpansionsPerMs = 0;
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
    DbFreeAll();
    ScreenModuleTest::TearDown();
  }

  // The screen module the game draws through (the program folder's "Data\DLL\<name>.so").
  virtual std::string ModuleName() const { return "gfx_opengl"; }

  // The game on Sun with `teams` teams, made current; call through ASSERT_NO_FATAL_FAILURE.
  static void StartSun(int teams = 2) {
    auto* game = new GameSession;
    ASSERT_EQ(game->GameSessionStart("Sun", teams, 'z', 0, 0, 0, 0), kResultOk) << testsupport::ConsoleText();
  }

  // `ms` of game frames of `frameMs` each (50 unless told), the main loop's frame meter
  // fed as it feeds it (the effect list's budget and draw distance follow it); `each`
  // runs after every frame (one that answers a bool stops the frames with true).
  template <class F>
  static void Frames(int ms, F each, int frameMs = 50) {
    for (int t = 0; t < ms; t += frameMs) {
      FrameMeterAdd(&g_frameMeter, 16);
      g_worldSettings.frameMs = std::uint32_t(frameMs);
      g_currentGame->GameSessionFrame();
      if constexpr (std::is_same_v<decltype(each()), bool>) {
        if (each()) return;
      } else {
        each();
      }
    }
  }
  static void Frames(int ms) {
    Frames(ms, [] {});
  }

  // A frame drawn, then the next one's screenshot `name`.
  std::vector<std::uint32_t> Picture(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR);
  }

  // The world view from `eye` towards `target`; the previous one is switched off.
  View* Look(const Vec3& eye, const Vec3& target) {
    if (view_) g_screenApi.ViewOn(view_, 0);
    view_ = MakeCameraView(eye, target);
    g_screenApi.ViewSetWorld(view_);
    g_screenApi.ViewOn(view_, 1);
    return view_;
  }

  // The map's first complex of that colour and name, and where a complex stands.
  static Complex* Find(const char* name, int colour = 0) {
    const MapData* map = TerrainBoundMap();
    for (int i = 0; map && i < map->complexCount; ++i)
      if (map->complexes[i].object.colour == colour && std::string(ComplexName(&map->complexes[i])) == name)
        return &map->complexes[i];
    return nullptr;
  }
  static Vec3 At(const Complex* c) {
    Vec3 p;
    MapObjectPosition(&c->object, &p);
    return p;
  }

  View* view_ = nullptr;
};

}  // namespace gltest
