// Building damage played out on the sample map Sun, drawn by gfx_opengl through the
// game's own draw list: a flag tower and a fuel depot of colour 0 are brought down
// through ComplexBuildingDamage. Over two seconds the screenshots show the bursts of
// their effect strings, men running out of the buildings, the new states and the
// destroyed complexes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include "game/world/bases/men.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/strings/effect_strings.h"
#include "interface/map_data.h"
#include "tests/opengl/gl_sun_game.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

using testsupport::ChangedPixels;
using testsupport::ConsoleSaid;

class GlSunEffectsTest : public gltest::GlSunGameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GlSunGameTest::SetUp());
    ASSERT_NE(g_worldSettings.obj_man.model, 0);
  }
  // Pixels with every channel below 24. No participant owns colour 0 here, so its
  // buildings are drawn in the black of an unused colour entry: only their trim in the
  // owner's colour may show black (and the seams of the faces in shadow), never the
  // whole building (a tower's silhouette alone is some 8000 pixels of this view).
  static int BlackPixels(const std::vector<std::uint32_t>& px) {
    int n = 0;
    for (const std::uint32_t p : px) n += ((p >> 16) & 255) < 24 && ((p >> 8) & 255) < 24 && (p & 255) < 24;
    return n;
  }
  static int MenInPlay(int colour) {
    int n = 0;
    for (ListNode* node = g_men.active.first(); node->next; node = node->next)
      n += node->Owner<Man>()->instance.colour == colour;
    return n;
  }
  // Looks at the complex from `back` units south of it and `up` above its ground.
  View* LookAt(Complex* c, float back, float up) {
    const Vec3 at = At(c);
    const float ground = TerrainHeight(TerrainBoundMap(), at.x, at.z);
    return Look({at.x + back * 0.3f, ground + up, at.z - back}, {at.x, ground + 4.0f, at.z});
  }
};

TEST_F(GlSunEffectsTest, AFlagTowerAndAFuelDepotComeDownWithBurstsAndMenRunningOut) {
  ASSERT_NO_FATAL_FAILURE(StartSun());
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
  EXPECT_LT(BlackPixels(standing), 5000);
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
  EXPECT_LT(BlackPixels(depotStanding), 6500);  // some 11000 for two black depots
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
