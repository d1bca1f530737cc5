// Mines, torpedoes and the submarine on the sample map Sun as the OpenGL module draws
// them, run by their own tick and frame passes: a stub ASV's mines blink, arm and blow
// under a stub tank that drives onto them; a stub boat's two torpedoes slide out of
// their tubes and run off with their wake; and the submarine surfaces ahead of a
// human's vehicle far outside the playing area and fires at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "game/world/defences/submarine.h"
#include "game/world/effects/core/pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"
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

constexpr float kHalfTurn = 3.14159265f;

class Driver : public LocalPlayer {
 public:
  int IsHuman() const override { return 1; }
};

class GlMinesTorpedoesSubTest : public GlWorldRunTest {
 protected:
  template <class T>
  static int PyrosOf() {
    int n = 0;
    for (Pyro* p = g_pyroList->head; p; p = p->next) n += dynamic_cast<T*>(p) != nullptr;
    return n;
  }
};

TEST_F(GlMinesTorpedoesSubTest, MinesTorpedoesAndTheSubmarineOnSun) {
  ASSERT_NO_FATAL_FAILURE(StartOnSun(400));
  ASSERT_NE(g_worldSettings.obj_mine.model, 0);
  ASSERT_NE(g_worldSettings.obj_torpedo.model, 0);
  ASSERT_NE(g_worldSettings.obj_sub.model, 0);
  // The colours a game start gives: each colour its own, none the neutral one.
  for (int c = 0; c < 16; ++c) g_screenApi.SetPlayerColorEntry(c, c);
  g_screenApi.SetPlayerColorEntry(16, 25);

  // The pools as a game start builds them, and a roster of three stub vehicles: the
  // tank, the boat and the vehicle that strays far out.
  ASSERT_EQ(BuildSubmarine(nullptr), kResultOk);
  ASSERT_EQ(BuildMinePool(nullptr), kResultOk);
  ASSERT_EQ(BuildRocketPool(nullptr), kResultOk);
  ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
  ASSERT_EQ(BuildMortarShellPool(nullptr), kResultOk);
  ASSERT_EQ(BuildTorpedoPool(nullptr), kResultOk) << ConsoleText();
  TestManager roster(kObjectTypeVehicleRoster), layers(kObjectAsv);
  const std::uint32_t kinds[3] = {kObjectTank, kObjectPtBoat, kObjectHeli};
  ASSERT_EQ(ObjectPoolBuild(
                &roster, 3,
                [](int i, void* k) -> GameObject* { return new SampleVehicle(static_cast<std::uint32_t*>(k)[i]); },
                const_cast<std::uint32_t*>(kinds)),
            kResultOk);
  ASSERT_EQ(BuildTestPool(&layers, 1), kResultOk);
  g_vehicleRoster = &roster;
  auto* tank = static_cast<SampleVehicle*>(g_objectTable.slots[roster.firstSlot]);
  auto* boat = static_cast<SampleVehicle*>(g_objectTable.slots[roster.firstSlot + 1]);
  auto* stray = static_cast<SampleVehicle*>(g_objectTable.slots[roster.firstSlot + 2]);
  auto* asv = static_cast<TestObject*>(ManagerIdleObject(&layers));
  asv->record.colour = 1;
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);

  // 1. Three mines of the ASV on the near bank, blinking while they arm.
  const float g = Ground(946, 668);
  View* view = LookAt({946, g + 5, 652}, {946, g, 668});
  const auto bare = Picture("gl_mines_bank");
  std::vector<Mine*> mines;
  for (float x : {941.0f, 946.0f, 951.0f}) mines.push_back(LayMine(nullptr, asv, {x, 0, 668}));
  for (Mine* m : mines) ASSERT_NE(m, nullptr);
  EXPECT_EQ(mines[0]->instance.colour, 1);
  Run(40);
  ASSERT_EQ(mines[0]->Look(), 1);
  const auto lit = Picture("gl_mines_lit");
  EXPECT_GT(ChangedPixels(lit, bare), 30);
  Run(400);
  ASSERT_EQ(mines[0]->Look(), 0);
  const auto dark = Picture("gl_mines_dark");
  EXPECT_GT(ChangedPixels(lit, dark), 5);
  Run(3700);
  for (Mine* m : mines) EXPECT_EQ(m->state, kMineArmed);

  // The tank drives east onto them, testing the zones as a vehicle does every tick.
  Vec3 at = {905, Ground(905, 668), 668};
  tank->tank.Build(model, 0, kHalfTurn / 2, at, 0.0f);
  ObjectEnterPlay(tank);
  const auto drive = [&] {
    at.x += 0.25f;
    at.y = Ground(at.x, at.z);
    Place(tank->tank.record.parts[0], tank->tank.record.parts[0].model, kHalfTurn / 2, at);
    TriggerZonesTest(at, 6.0f, tank, 0x55);
  };
  Run(1000, drive);
  EXPECT_EQ(mines[0]->state, kMineArmed);  // still more than 20 away
  Run(2000, drive);
  EXPECT_GE(mines[0]->state, kMineFuse);
  Run(1100, drive);
  EXPECT_GE(mines[0]->state, kMineExploding);
  EXPECT_GT(tank->taken, 0);
  const auto blast = Picture("gl_mines_blast");
  EXPECT_GT(ChangedPixels(blast, bare), 2000);
  Run(3000);
  EXPECT_EQ(g_mines.active.Count() + g_mines.dormant.Count(), 0u);  // the others went off with it
  tank->RemoveFromPlay();
  PyroListClear();

  // 2. Two torpedoes from a boat on the sea, heading north away from the camera.
  const Vec3 sea = {1000, -0.6f, 1850};
  boat->tank.Build(model, 2, 0.0f, sea, 0.0f);
  ObjectEnterPlay(boat);
  Aim(view, {989, 7, 1838}, {1000, 0, 1853});
  const auto calm = Picture("gl_torpedoes_calm");
  Torpedo* first = LaunchTorpedo(nullptr, boat, 2, nullptr);
  Run(520);
  Torpedo* second = LaunchTorpedo(nullptr, boat, 1, nullptr);
  ASSERT_TRUE(first && second);
  Run(400);
  EXPECT_LT(first->Position().x, sea.x);  // node 3: the left tube
  EXPECT_GT(second->Position().x, sea.x);
  const auto tubes = Picture("gl_torpedoes_tubes");
  EXPECT_GT(ChangedPixels(tubes, calm), 30);
  Run(2400);
  EXPECT_EQ(first->state, kTorpedoRunning);
  EXPECT_EQ(second->state, kTorpedoRunning);
  EXPECT_GT(first->Position().z, sea.z + 10.0f);
  EXPECT_GT(PyrosOf<PyroEddy>(), 20);
  const auto wake = Picture("gl_torpedoes_wake");
  EXPECT_GT(ChangedPixels(wake, calm), 400);
  boat->RemoveFromPlay();
  first->RemoveFromPlay();
  second->RemoveFromPlay();
  PyroListClear();

  // 3. A human's helicopter far out over the sea, beyond the lurk circle: the
  // submarine waits, surfaces ahead of it across its way and fires.
  Submarine* sub = g_submarines.submarine;
  ASSERT_NE(sub, nullptr);
  Participant side;
  Driver human;
  side.player = &human;
  human.participant = &side;
  stray->participant = &side;
  const Vec3 far = {sub->lurkCentre.x, 10.0f, sub->lurkCentre.z + sub->lurkRadius + 150.0f};
  stray->tank.Build(model, 3, 0.0f, far, 0.0f);
  ObjectEnterPlay(stray);
  Run(120);
  EXPECT_EQ(sub->state, kSubWaiting);
  EXPECT_EQ(sub->target, stray->handle);
  Run(3120);
  ASSERT_EQ(sub->state, kSubAttacking);
  const Vec3 s = sub->Position();
  EXPECT_NEAR(s.z, far.z + 100.0f, 1.0f);
  // From behind it, over the missiles' starts, toward the helicopter.
  Aim(view, {s.x - 25, 40, s.z + 110}, {s.x - 25, 0, s.z - 50});
  const auto surfacing = Picture("gl_sub_surfacing");
  Run(2600);
  EXPECT_GE(g_missileManager->active.Count(), 3u);
  const auto firing = Picture("gl_sub_firing");
  EXPECT_GT(ChangedPixels(firing, surfacing), 500);
  EXPECT_GT(PyrosOf<PyroWhirlpool>(), 0);
  // The missiles climb out of the water and come round at the helicopter.
  const Vec3 heli = stray->GetMatrix()->Translation();
  float closest = 1.0e9f;
  Run(4000, [&] {
    for (ListNode* n = g_missileManager->active.first(); n->next; n = n->next)
      closest = std::min(closest, Vec3Length(n->Owner<Missile>()->Position() - heli));
  });
  EXPECT_LT(closest, 5.0f);

  EXPECT_FALSE(ConsoleSaid("ERROR")) << ConsoleText();
  g_screenApi.RModelRelease(model);
  StopScreenModule();
}

}  // namespace
}  // namespace gltest
