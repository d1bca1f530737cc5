// The HUD's radar picture in every screen module, loaded as the game loads it: a map
// the test builds is opened, a local player's tank stands in its middle, and the
// radar at the bottom right of the world view shows the map's cells in its colours
// (land green, a strip of terrain kind 3 pale blue, the lake and the outside the
// background's dark blue) instead of the file's plain blue picture. The HUD follows
// the player's record: hidden while its HUD byte is 0 or its camera watches a wreck.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/screen/app_state.h"
#include "game/core/screen/screen_binding.h"
#include "interface/camera.h"
#include "interface/player.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "platform/system/files.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/screen_fakes.h"
#include "tests/support/screen_module_fixture.h"

namespace {

const std::string kGameDir = TARVEX_TEST_GAME_DIR;

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int G(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }
// The land's texel 0x03C5 is (0, 120, 40), the terrain kind 3's 0x3519 (48, 160, 200),
// the background's 0x0012 (0, 0, 144); the radar is drawn half transparent over the
// world (the software module draws it opaque in its palette's nearest colours).
bool Land(std::uint32_t c) { return G(c) > R(c) + 40 && G(c) > B(c) + 10; }
bool Kind3(std::uint32_t c) { return B(c) > R(c) + 60 && G(c) > R(c) + 50 && B(c) > G(c); }

class RadarModuleTest : public testsupport::ScreenModuleTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    savedHost_ = g_screenHost;
    previousFolder_ = plat::CurrentFolder();
    // The software module reads its palette from the program folder.
    ASSERT_TRUE(plat::SetCurrentFolder(kGameDir));
  }
  void TearDown() override {
    StopScreenModule();
    g_screenHost = savedHost_;
    plat::SetCurrentFolder(previousFolder_);
    ScreenModuleTest::TearDown();
  }

  ScreenHost savedHost_;
  std::string previousFolder_;
};

TEST_P(RadarModuleTest, TheRadarShowsTheOpenedMapsCellsWhileThePlayersHudIsOn) {
  const std::string module = GetParam();
  ASSERT_EQ(StartScreenModule((kGameDir + "/Data/DLL/" + module + ".so").c_str()), kResultOk);

  // 40 x 30 cells of 48 units: land, a strip of terrain kind 3 at x = 18 and a lake of
  // kind 4 east of it.
  MapBuilder builder(40, 30, 48.0f);
  const int kind3 = builder.AddPlainTile(0, 0, 3);
  const int water = builder.AddPlainTile(0, 0, 4);
  for (int z = 0; z < 30; ++z) builder.SetTile(18, z, kind3);
  for (int z = 12; z < 18; ++z)
    for (int x = 22; x < 27; ++x) builder.SetTile(x, z, water);
  MapData* map = builder.Build();

  screenfakes::FakeGame game;
  game.Install(g_screenHost);
  // The tank stands at cell (20, 15), facing north: the radar's window reaches 16
  // cells to either side of it.
  auto* tank = static_cast<screenfakes::FakeVehicle*>(game.Add(
      kObjectVehicleList, std::make_unique<screenfakes::FakeVehicle>(kObjectTank, Vec3{20 * 48, 10, 15 * 48}, 0.0f,
                                                                     0, 0)));
  tank->gauges = {{0, 1.0f}, {4, 1.0f}, {5, 1.0f}};
  ASSERT_EQ(g_screenApi.RenderMapOpen(map), kResultOk);

  screenfakes::FakeCamera camera;
  camera.mode = 3;
  LocalPlayer player;
  player.camera = &camera;
  player.cameraMode = 3;
  player.vehicle = tank->handle;
  player.vehicleType = kObjectTank;
  View* view = MakeCameraView({20 * 48, 40, 15 * 48 - 100}, {20 * 48, 0, 15 * 48 + 400});
  ASSERT_EQ(g_screenApi.ViewSetWorld(view), kResultOk);
  g_screenApi.ViewOn(view, 1);
  game.view = view;
  game.viewPlayer = &player;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> px = Shot("radar_" + module);
  ASSERT_EQ(px.size(), 640u * 480u);

  // The radar square: 128 x 128 pixels, 20 from the right and 16 from the bottom. It
  // shows 32 x 32 cells, 4 pixels each, centred on the tank: the kind-3 strip two
  // cells west of the tank is a column of pale blue, the cells around it land.
  int land = 0;
  std::vector<int> stripRows(640, 0);
  for (int y = 336; y < 464; ++y)
    for (int x = 492; x < 620; ++x) {
      const std::uint32_t c = px[std::size_t(y) * 640 + std::size_t(x)];
      if (Land(c)) ++land;
      if (Kind3(c)) ++stripRows[std::size_t(x)];
    }
  EXPECT_GT(land, 128 * 128 / 2) << module;
  // The columns that are pale blue nearly all the way down: the strip, left of the
  // radar's centre (x 556), a cell or so wide.
  std::vector<int> stripColumns;
  for (int x = 492; x < 620; ++x)
    if (stripRows[std::size_t(x)] > 100) stripColumns.push_back(x);
  ASSERT_FALSE(stripColumns.empty()) << module;
  EXPECT_LT(stripColumns.back(), 556) << module;
  EXPECT_GT(stripColumns.front(), 536) << module;
  EXPECT_LE(stripColumns.size(), 6u) << module;

  // The module reads the player's record: with its HUD byte cleared, or its camera
  // watching a wreck, no radar is drawn.
  auto radarPixels = [&](const std::string& name) {
    for (int i = 0; i < 2; ++i) EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const std::vector<std::uint32_t> shot = Shot(name);
    int n = 0;
    for (int y = 336; y < 464 && shot.size() == 640u * 480u; ++y)
      for (int x = 492; x < 620; ++x) n += Land(shot[std::size_t(y) * 640 + std::size_t(x)]);
    return n;
  };
  player.hudShown = 0;
  EXPECT_EQ(radarPixels("radar_hud_off_" + module), 0) << module;
  player.hudShown = 1;
  camera.mode = 5;
  EXPECT_EQ(radarPixels("radar_wreck_camera_" + module), 0) << module;
  camera.mode = 3;
  EXPECT_GT(radarPixels("radar_hud_on_again_" + module), 128 * 128 / 2) << module;
  game.viewPlayer = nullptr;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, RadarModuleTest, ::testing::Values("gfx_glide", "gfx_soft", "gfx_opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
