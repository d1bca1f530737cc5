// Objects in play as the OpenGL module draws them: two tanks taken into play from a
// pool, drawn through the objects' draw chain stitched in front of a complexes' chain;
// after the last object leaves play the chain is stitched behind the one left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/screen_host.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"

namespace gltest {
namespace {

using namespace testsupport;

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

// The complexes' chain: one tank standing for a building behind the objects.
SampleTank s_complex;
ModelInstance* ObjectsBeforeComplexes(View*, int kind, const ModelBox*) {
  return kind == 2 ? ObjectDrawChain(s_complex.instance()) : nullptr;
}

int R(std::uint32_t c) { return int(c >> 16) & 0xFF; }
int G(std::uint32_t c) { return int(c >> 8) & 0xFF; }
int B(std::uint32_t c) { return int(c) & 0xFF; }

struct Counts {
  int red = 0, blue = 0, other = 0;
};
// Owner-red and owner-blue pixels, and pixels neither of those nor the sky.
Counts CountIn(const std::vector<std::uint32_t>& px, int x0, int x1, std::uint32_t sky) {
  Counts c;
  for (int y = 0; y < 480; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t p = px[std::size_t(y) * 640 + std::size_t(x)];
      if (R(p) >= 24 && R(p) > 3 * G(p) && R(p) > 3 * B(p)) ++c.red;
      else if (B(p) >= 24 && B(p) > 3 * R(p) && B(p) > 3 * G(p)) ++c.blue;
      else if ((p & 0xF0F0F0) != (sky & 0xF0F0F0)) ++c.other;
    }
  return c;
}

class GlObjectsTest : public ScreenModuleTest {
 protected:
  void TearDown() override {
    g_screenHost.getDrawList = GetDrawList;
    PoolWorld::End();
    ScreenModuleTest::TearDown();
  }
  std::vector<std::uint32_t> Frame(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR);
  }
  PoolWorld world_;
};

TEST_F(GlObjectsTest, ObjectsInPlayAreDrawnInFrontOfTheComplexes) {
  constexpr std::uint32_t kSky = 0x304860;
  g_worldSettings = WorldSettings{};
  g_worldSettings.world.cloud_height = -1000.0f;
  g_worldSettings.world.sky_color = kSky;
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);

  TestManager tanks(16);
  ASSERT_EQ(ObjectPoolBuild(&tanks, 3, [](int, void*) -> GameObject* { return new SampleTankObject; }, nullptr),
            kResultOk);
  auto* red = static_cast<SampleTankObject*>(ManagerIdleObject(&tanks));
  red->tank.Build(model, 4, 0.35f, {-4.5f, 6, 16}, -0.6f);
  ObjectEnterPlay(red);
  auto* blue = static_cast<SampleTankObject*>(ManagerIdleObject(&tanks));
  blue->tank.Build(model, 7, -0.5f, {4.5f, 7, 18}, 0.5f);
  ObjectEnterPlay(blue);
  // The complex: an owner-less tank farther away between them.
  s_complex.Build(model, 16, 0.0f, {0, 9, 30}, 0.0f);
  s_complex.record.next = nullptr;
  g_screenHost.getDrawList = ObjectsBeforeComplexes;

  View* view = MakeCameraView({0, 0, 0}, {0, 7.5f, 18});
  g_screenApi.ViewSetWorld(view);
  g_screenApi.ViewOn(view, 1);
  const auto both = Frame("gl_objects_in_play");
  const Counts left = CountIn(both, 0, 230, kSky), middle = CountIn(both, 270, 370, kSky),
               right = CountIn(both, 410, 640, kSky);
  EXPECT_GT(left.red, 800) << "the red object";
  EXPECT_GT(right.blue, 300) << "the blue object";
  EXPECT_GT(middle.other, 300) << "the complex behind them";
  EXPECT_LT(middle.red + middle.blue, middle.other / 10);

  // The blue tank, the last of the chain, leaves play: the complex now hangs behind
  // the red tank and is still drawn.
  blue->RemoveFromPlay();
  const auto one = Frame("gl_objects_one_left");
  EXPECT_GT(CountIn(one, 0, 230, kSky).red, left.red * 9 / 10);
  EXPECT_LT(CountIn(one, 410, 640, kSky).blue, 20) << "the blue object left play";
  EXPECT_NEAR(CountIn(one, 270, 370, kSky).other, middle.other, middle.other / 10 + 20);
  EXPECT_FALSE(ConsoleSaid("ERROR"));
  g_screenApi.RModelRelease(model);
  StopScreenModule();
}

}  // namespace
}  // namespace gltest
