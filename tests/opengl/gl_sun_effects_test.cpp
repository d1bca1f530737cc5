// Building damage played out on the sample map Sun, drawn by gfx_opengl through the
// game's own draw list: a flag tower and a fuel depot of colour 0 are brought down
// through ComplexBuildingDamage. Over two seconds the screenshots show the bursts of
// their effect strings, men running out of the buildings, the new states and the
// destroyed complexes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/random.h"
#include "common/terrain.h"
#include "game/core/app.h"
#include "game/core/database.h"
#include "game/core/db_schema.h"
#include "game/core/frame_meter.h"
#include "game/core/screen_binding.h"
#include "game/players/game_session.h"
#include "game/players/players.h"
#include "game/world/bases/men.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/map_data.h"
#include "interface/screen_host.h"
#include "tests/support/console_capture.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/screenshot_pixels.h"

namespace {

using testsupport::ChangedPixels;
using testsupport::ConsoleSaid;

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

class GlSunEffectsTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    // The settings and the models and sounds they name, as the start-up loads them.
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    ASSERT_NE(g_worldSettings.obj_man.model, 0);
    g_appState = 24;
    RandomSeed(4711);
  }
  void TearDown() override {
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
    DbFreeAll();
    ScreenModuleTest::TearDown();
  }
  static void Frames(int ms) {
    for (int t = 0; t < ms; t += 50) {
      // The main loop's frame meter: the pyro list's budget and draw distance follow it.
      FrameMeterAdd(&g_frameMeter, 16);
      g_worldSettings.frameMs = 50;
      g_currentGame->GameSessionFrame();
    }
  }
  // The first complex of colour 0 with that name.
  static Complex* Find(const char* name) {
    const MapData* map = TerrainBoundMap();
    for (int i = 0; map && i < map->complexCount; ++i)
      if (map->complexes[i].object.colour == 0 && std::string(ComplexName(&map->complexes[i])) == name)
        return &map->complexes[i];
    return nullptr;
  }
  static int MenInPlay(int colour) {
    int n = 0;
    for (ListNode* node = g_men.active.first(); node->next; node = node->next)
      n += node->Owner<Man>()->instance.colour == colour;
    return n;
  }
  std::vector<std::uint32_t> Picture(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    std::vector<std::uint32_t> px = Shot(name);
    std::filesystem::copy_file(HomeData() / "ScreenShots" / (name + ".bmp"),
                               std::string(TARVEX_TEST_OUTPUT_DIR) + "/" + name + ".bmp",
                               std::filesystem::copy_options::overwrite_existing);
    return px;
  }
  // Looks at the complex from `back` units south of it and `up` above its ground.
  View* LookAt(Complex* c, float back, float up) {
    Vec3 at;
    MapObjectPosition(&c->object, &at);
    const float ground = TerrainHeight(TerrainBoundMap(), at.x, at.z);
    View* view = MakeCameraView({at.x + back * 0.3f, ground + up, at.z - back}, {at.x, ground + 4.0f, at.z});
    g_screenApi.ViewSetWorld(view);
    g_screenApi.ViewOn(view, 1);
    return view;
  }
};

TEST_F(GlSunEffectsTest, AFlagTowerAndAFuelDepotComeDownWithBurstsAndMenRunningOut) {
  auto* game = new GameSession;
  ASSERT_EQ(game->GameSessionStart("Sun", 2, 'z', 0, 0, 0, 0), kResultOk) << testsupport::ConsoleText();
  ASSERT_EQ(g_men.count, 4 * kMenPerParticipant);
  Frames(100);
  Complex* tower = Find("deftwA1");
  Complex* depot = Find("fudepAC2");
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(depot, nullptr);
  ASSERT_FALSE(ConsoleSaid("ERROR")) << testsupport::ConsoleText();

  // The flag tower: one blow past its margin, A to D.
  View* view = LookAt(tower, 45.0f, 14.0f);
  const auto standing = Picture("sun_fx_tower_before");
  ComplexBuildingDamage(tower, 0, 100, 2);
  Building* b = ComplexBuilding(tower, 0);
  EXPECT_EQ(b->state, 3);          // the logical state at once
  EXPECT_EQ(ModelPartOf(b->model), 0);  // the shown one when the string says so
  Frames(150);
  EXPECT_EQ(MenInPlay(0), 3);
  EXPECT_GT(g_pyroList->count, 10);
  EXPECT_EQ(ModelPartOf(b->model), 0);
  const auto bursting = Picture("sun_fx_tower_0150");
  EXPECT_GT(ChangedPixels(standing, bursting), 3000);
  Frames(750);
  EXPECT_EQ(ModelPartOf(b->model), 3);
  EXPECT_TRUE(tower->flags & kComplexDestroyed);
  const auto fallen = Picture("sun_fx_tower_1000");
  Frames(1000);
  EXPECT_EQ(MenInPlay(0), 3);  // still running away, before their first look round
  const auto later = Picture("sun_fx_tower_2000");
  EXPECT_GT(ChangedPixels(standing, later), 1000);
  g_screenApi.ViewOn(view, 0);

  // The fuel depot: building 1 brings building 2 down and waits for it.
  view = LookAt(depot, 50.0f, 16.0f);
  const auto depotStanding = Picture("sun_fx_depot_before");
  ComplexBuildingDamage(depot, 0, 100, 2);
  Building* first = ComplexBuilding(depot, 0);
  Building* second = ComplexBuilding(depot, 1);
  Frames(250);
  EXPECT_EQ(second->state, 0);  // "2D*" comes after a wait of 300 ms
  EXPECT_EQ(ModelPartOf(first->model), 0);
  EXPECT_GE(MenInPlay(0), 3);
  const auto depotBursting = Picture("sun_fx_depot_0250");
  EXPECT_GT(ChangedPixels(depotStanding, depotBursting), 3000);
  Frames(750);
  EXPECT_EQ(ModelPartOf(second->model), 3);
  EXPECT_EQ(ModelPartOf(first->model), 3);
  EXPECT_TRUE(depot->flags & kComplexDestroyed);
  Picture("sun_fx_depot_1000");
  Frames(1000);
  EXPECT_TRUE(g_effectRunList.empty());
  const auto depotLater = Picture("sun_fx_depot_2000");
  EXPECT_GT(ChangedPixels(depotStanding, depotLater), 1000);
  // The tower's men had no vehicle to run from at their first look round: gone.
  EXPECT_EQ(MenInPlay(0), 3);
  EXPECT_FALSE(ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

}  // namespace
