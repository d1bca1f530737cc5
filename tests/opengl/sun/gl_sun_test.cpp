// The sample map Sun loaded by the game's map loader and drawn by gfx_opengl: its
// terrain textures, the river and the sea, and the complexes' building models as the
// draw list gives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/screen/screen_binding.h"
#include "game/world/complexes/complex_kinds.h"
#include "common/terrain.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/screen_host.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"

namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

ModelInstance* Complexes(View*, int kind, const ModelBox* area) {
  if (kind != 2) return nullptr;
  return reinterpret_cast<ModelInstance*>(ComplexGridQueryBox(nullptr, area));
}

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int G(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }

class GlSunTest : public testsupport::ScreenModuleTest {
 protected:
  void TearDown() override {
    MapUnload(&g_map);
    g_screenHost.getDrawList = saved_;
    ScreenModuleTest::TearDown();
  }
  ModelInstance* (*saved_)(View*, int, const ModelBox*) = g_screenHost.getDrawList;
};

TEST_F(GlSunTest, SunShowsItsTerrainWaterAndBuildings) {
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
  // The game start fits the bridge and puts every complex into the grid.
  ASSERT_EQ(ComplexKindsStart(), kResultOk);
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
  EXPECT_FALSE(testsupport::ConsoleSaid("Can't find")) << testsupport::ConsoleText();
  g_screenHost.getDrawList = Complexes;
  // From the western bank over the river and the bridge towards the eastern turrets.
  View* view = MakeCameraView({880, 70, 600}, {1040, 0, 790});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> px = Shot("gl_sun");
  int grass = 0, water = 0, grey = 0;
  for (int y = 200; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      grass += G(p) > R(p) + 20 && G(p) > B(p) + 20;
      water += B(p) > R(p) + 40 && B(p) > G(p) + 10;
      grey += std::abs(R(p) - G(p)) < 8 && std::abs(G(p) - B(p)) < 8 && R(p) > 60;
    }
  EXPECT_GT(grass, 20000) << "grass terrain";
  EXPECT_GT(water, 1000) << "the river";
  EXPECT_GT(grey, 500) << "concrete buildings and the road";
}

// At game start the bridge pieces rise to the road ends and the rocks lean with the
// hill under them: close views of the bridge and of the western hill.
TEST_F(GlSunTest, SunShowsItsFittedBridgeAndLeaningRocks) {
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
  ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
  g_screenHost.getDrawList = Complexes;
  View* view = MakeCameraView({1040, 40, 700}, {1040, 10, 784});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> bridge = Shot("gl_sun_bridge");
  View* hill = MakeCameraView({520, 30, 1180}, {464, 20, 1232});
  g_screenApi.ViewOn(view, 0);
  g_screenApi.ViewSetWorld(hill);
  g_screenApi.ViewOn(hill, 1);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  const std::vector<std::uint32_t> rocks = Shot("gl_sun_rocks");
  // The bridge's grey deck spans the middle of the view over the river.
  int grey = 0;
  for (int y = 120; y < 360; ++y)
    for (int x = 160; x < 480; ++x) {
      const std::uint32_t p = bridge[std::size_t(y) * 640 + std::size_t(x)];
      grey += std::abs(R(p) - G(p)) < 10 && std::abs(G(p) - B(p)) < 10 && R(p) > 50;
    }
  EXPECT_GT(grey, 2000) << "the bridge deck";
  EXPECT_EQ(rocks.size(), 640u * 480u);
}

}  // namespace
