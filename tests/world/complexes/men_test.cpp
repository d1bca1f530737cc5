// Men on a small generated map: the pool of eight per participant, the first think
// after the start delay and every second tick after it, leaving play without a
// vehicle or far from all, the crush and the flight, the step search with its climb
// limit and widening angle, damage, and the men sent out of a building.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/writers/map_writer.h"
#include "common/math/vector_ops.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/game_session.h"
#include "game/world/bases/men.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/world/map_test_support.h"

namespace {

constexpr ModelHandle kStanding = 100, kDead = 130, kCar = 200;

class MenTest : public ::testing::Test {
 protected:
  MenTest() {
    f_ = maptest::GrassMap("Men", MapCell{0, 0, 0});
    // Level 0 at height 0; from the corner row z = 10 on the ground rises 60 a cell (a
    // wall).
    for (int l = 0; l < 256; ++l) f_.altitudes[l] = float(l) * 5.0f;
    for (int z = 0; z <= 16; ++z)
      for (int x = 0; x <= 16; ++x) {
        std::uint8_t level = 0;
        if (z >= 11) level = std::uint8_t(12 * (z - 10));
        f_.cells[std::size_t(z * 256 + x)].level = level;
      }
    MapFileBuildingInfo hut;
    hut.model = "Hut";
    hut.hitPoints = 10;
    f_.buildingInfos = {hut, hut};
    MapFileComplexInfo c;
    c.name = "hqbldA1";
    c.buildingCount = 2;
    c.layout = "*c#c2>ctt";
    for (int k = 0; k < 2; ++k) {
      ModelPart p{};
      p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
      p.pos[0] = k ? 4.0f : 0.0f;
      c.parts.push_back(p);
    }
    f_.complexInfos.push_back(c);
    MapFileComplex placed;
    placed.colour = 2;
    placed.x = 45;
    placed.z = 45;
    placed.heading = 2;  // a quarter turn: facing +x
    f_.buildings = {0, 1};
    f_.complexes.push_back(placed);
  }
  void SetUp() override {
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
    saved_ = g_worldSettings;
    auto& m = g_worldSettings.obj_man;
    m.model = kStanding;
    ModelHandle* runs[] = {&m.model_0,  &m.model_1,  &m.model_2,  &m.model_3,  &m.model_4,  &m.model_5,  &m.model_6,
                           &m.model_7,  &m.model_8,  &m.model_9,  &m.model_10, &m.model_11, &m.model_12, &m.model_14,
                           &m.model_15, &m.model_16, &m.model_17, &m.model_18, &m.model_19, &m.model_20, &m.model_21,
                           &m.model_22, &m.model_24, &m.model_25, &m.model_26, &m.model_27, &m.model_28, &m.model_29};
    for (int i = 0; i < kManRunModels; ++i) *runs[i] = 101 + i;
    m.model_dead = kDead;
    models_.Set(kStanding, {{-0.3f, 0, -0.3f}, {0.3f, 2, 0.3f}}, 1.0f);
    models_.Set(101 + 5, {{-0.3f, 0, -0.3f}, {0.3f, 2, 0.3f}}, 1.2f);  // the widest run frame counted
    models_.Set(101 + 20, {{-0.3f, 0, -0.3f}, {0.3f, 2, 0.3f}}, 9.0f);  // a frame past model_10: not
    models_.Set(kDead, {{-0.3f, -0.5f, -1}, {0.3f, 0.3f, 1}}, 1.0f);
    models_.Set(kCar, {{-3, 0, -3}, {3, 3, 3}}, 5.0f);
    g_worldSettings.pyro_nasty.model1400 = 7;
    g_worldSettings.pyro_nasty.model1500 = 8;
    g_worldSettings.pyro_nasty.model1600 = 9;
    g_worldSettings.tickMs = 125;
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
    const std::vector<std::uint8_t> bytes = maptest::Write(f_);
    auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_EQ(MapLoadFromMemory(map_, "Men", 'p', block, std::uint32_t(bytes.size()), std::free), kResultOk)
        << testsupport::ConsoleText();
    g_roster.firstSlot = g_objectTable.nextSlot;
  }
  void TearDown() override {
    DeleteOf(&g_roster);
    DeleteOf(&g_men);
    FreeAllObjects();
    ActiveObjectListReset();
    g_currentGame = nullptr;
    PyroListFree();
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
    g_worldSettings = saved_;
  }
  // A man of colour 2 in play at the point, facing +z, thinking after the delay.
  Man* Start(Vec3 at, int delay = 2000) {
    if (g_men.count == 0) g_men.firstSlot = g_objectTable.nextSlot;
    auto* man = new Man(g_men.count, 2);
    EXPECT_NE(g_men.AddObject(man), nullptr);
    return man->ManStart(at, {at.x, at.y, at.z - 1}, delay);
  }
  // A vehicle of team 1 at the point, its body box kCar (or none).
  vehicletest::TestVehicle* Car(Vec3 at, bool body = true) {
    auto* v = new vehicletest::TestVehicle();
    v->record.team = 1;
    v->record.radius = 6.0f;
    v->record.parts[0].model = body ? std::uint32_t(kCar) : 0;
    v->SetPosition(at);
    EXPECT_NE(g_roster.AddObject(v), nullptr);
    ObjectEnterPlay(v);
    return v;
  }
  // Deletes the manager's objects wherever their slots lie (the tests add cars and men
  // in turn), out of play first.
  static void DeleteOf(ObjectManager* manager) {
    for (GameObject*& o : g_objectTable.slots)
      if (o && o->manager == manager) {
        o->RemoveFromPlay();
        delete o;
        o = nullptr;
      }
    manager->count = 0;
    ListNodeUnlink(&manager->listLink);
  }
  static bool InPlay(Man* m) { return m->activeLink.linked(); }
  static void Frame(int ms) {
    g_worldSettings.stepMs = std::uint32_t(ms);
    g_worldSettings.stepSeconds = float(ms) * 0.001f;
    g_men.FrameAll();
  }

  MapFile f_;
  MapData* map_ = nullptr;
  WorldSettings saved_;
  FakeModels models_;
};

TEST_F(MenTest, TheRadiusTheFootAndTheRunFrames) {
  Man* man = Start({20, 0, 20});
  EXPECT_FLOAT_EQ(ManRadius(), 1.2f);
  EXPECT_FLOAT_EQ(man->instance.radius, 1.2f);
  EXPECT_FLOAT_EQ(ManFootOffset(), 0.0f);
  const auto& m = g_worldSettings.obj_man;
  EXPECT_EQ(ManRunModel(12), m.model_12);
  EXPECT_EQ(ManRunModel(13), m.model_14);  // there is no model_13
  EXPECT_EQ(ManRunModel(22), m.model_24);  // nor model_23
  EXPECT_EQ(ManRunModel(27), m.model_29);
  for (const auto& [setting, frames] : std::vector<std::pair<int, int>>{{12, 12}, {0, 1}, {-5, 1}, {28, 28}, {400, 28}}) {
    g_worldSettings.obj_man.frames = std::int16_t(setting);
    EXPECT_EQ(ManFramesPerCycle(), frames) << setting;
  }
}

TEST_F(MenTest, TheFirstThinkComesOnTheEighteenthTickThenEverySecondTick) {
  // Without any vehicle the first think takes the man out of play.
  Man* alone = Start({20, 0, 20});
  int ticks = 0;
  while (InPlay(alone) && ticks < 40) {
    alone->TickUpdate();
    ++ticks;
  }
  EXPECT_EQ(ticks, 18);
  // With a vehicle 120 away the far timer runs at each think: ticks 18, 20, 22, ...
  Car({20, 0, 140});
  Man* man = Start({20, 0, 20});
  std::vector<int> timer;
  for (int t = 1; t <= 22; ++t) {
    man->TickUpdate();
    if (t >= 17) timer.push_back(man->farTimer);
  }
  EXPECT_EQ(timer, (std::vector<int>{0, 125, 125, 250, 250, 375}));
  // Past the far time he leaves play.
  for (int t = 0; t < 40 && InPlay(man); ++t) man->TickUpdate();
  EXPECT_FALSE(InPlay(man));
  EXPECT_GT(man->farTimer, 2000);
}

TEST_F(MenTest, AVehicleOverTheManCrushesHimAndOneBesideHimMakesHimFlee) {
  // The car's body box holds the man's raised point: he dies at his first think.
  Car({20, 0, 22});
  Man* man = Start({20, 0, 20}, 0);
  man->TickUpdate();
  man->TickUpdate();
  EXPECT_TRUE(man->Dead());
  EXPECT_EQ(man->speed, 0.0f);
  EXPECT_TRUE(InPlay(man));
  // A car as near whose parts do not hold him: he turns away from it.
  DeleteOf(&g_roster);
  Car({24, 0, 20}, false);
  Man* other = Start({20, 0, 20}, 0);
  const float before = other->Heading();
  other->TickUpdate();
  other->TickUpdate();
  EXPECT_FALSE(other->Dead());
  // 180 degrees a second for 1/8 s towards -x (heading -pi/2): a turn of 22.5 degrees.
  EXPECT_NEAR(other->Heading(), before - 3.14159265f / 8.0f, 1e-4f);
}

TEST_F(MenTest, StepsClimbAtMostThreeUnitsASecondAndTheSearchWidensTo80Degrees) {
  Car({20, 0, -200});
  // At the foot of the wall (z = 100, rising 6 units a unit): every direction is too
  // steep. The search widens by 5 degrees each tick up to 80.
  Man* man = Start({20, 0, 100}, 30000);
  std::vector<int> offsets;
  for (int t = 0; t < 18; ++t) {
    man->TickUpdate();
    EXPECT_EQ(man->speed, 0.0f);
    offsets.push_back(int(std::lround(man->turnOffset * 180.0f / 3.14159265f)));
  }
  EXPECT_EQ(offsets, (std::vector<int>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 80, 80}));
  Frame(125);
  EXPECT_FLOAT_EQ(man->Position().z, 100.0f);
  EXPECT_EQ(man->instance.parts[0].model, std::uint32_t(kStanding));
  // On the flat he runs straight on: half a unit a tick, the run frames turning.
  Man* runner = Start({50, 0, 20}, 30000);
  runner->TickUpdate();
  EXPECT_FLOAT_EQ(runner->speed, 4.0f);
  EXPECT_FLOAT_EQ(runner->turnOffset, 0.0f);
  Frame(125);
  EXPECT_NEAR(runner->Position().z, 20.5f, 1e-4f);
  EXPECT_NEAR(runner->Position().y, 0.0f, 1e-4f);
  EXPECT_NEAR(runner->runDistance, 0.5f, 1e-5f);
  EXPECT_EQ(runner->instance.parts[0].model, std::uint32_t(ManRunModel(1)));  // 0.5 / 4 * 12 = 1.5
}

TEST_F(MenTest, DamageAboveThreeTearsTheManApartElseHeLiesDead) {
  const struct {
    int amount;
    int answer;
    float speed;  // of the six pieces; 0 none
  } cases[] = {{3, 0, 0}, {4, 1, 4}, {100, 1, 30}, {-2, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    PyroListClear();
    Man* man = Start({20, 0, 20});
    EXPECT_EQ(man->TakeDamage(c.amount, 0, nullptr), c.answer);
    std::vector<float> speeds;
    for (Pyro* p = g_pyroList->head; p; p = p->next)
      if (auto* d = dynamic_cast<PyroDebris*>(p)) speeds.push_back(d->throwSpeed);
    if (c.answer) {
      EXPECT_EQ(speeds, std::vector<float>(6, c.speed));
      EXPECT_FALSE(InPlay(man));
    } else {
      EXPECT_TRUE(speeds.empty());
      EXPECT_TRUE(man->Dead());
      EXPECT_TRUE(InPlay(man));
      // Lying dead, hit lightly again: unchanged.
      const Vec3 at = man->Position();
      EXPECT_EQ(man->TakeDamage(3, 0, nullptr), 0);
      EXPECT_FLOAT_EQ(man->Position().y, at.y);
      // A dead man is still torn apart by heavy damage.
      EXPECT_EQ(man->TakeDamage(5, 0, nullptr), 1);
      EXPECT_FALSE(InPlay(man));
    }
  }
}

TEST_F(MenTest, MenRunOutOfTheirComplexsBuildingsOnly) {
  g_men.firstSlot = g_objectTable.nextSlot;
  for (int i = 0; i < 3; ++i) ASSERT_NE(g_men.AddObject(new Man(i, i == 0 ? 5 : 2)), nullptr);
  Complex* c = &map_->complexes[0];
  EXPECT_EQ(ManSpawnFromBuilding(c, 0, 0, 0), nullptr);
  EXPECT_EQ(ManSpawnFromBuilding(c, 3, 0, 0), nullptr);
  // Building 2 lies 4 to the right of the complex, which faces +x: at (45, 41) in
  // the world after the turn... its own radius (the fake gives 0) from it.
  Man* man = ManSpawnFromBuilding(c, 2, 0, 0);
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->instance.colour, 2);
  EXPECT_EQ(man->thinkCountdown, 2000);
  const Mat34 m = *MapObjectMatrix(&c->object);
  const Vec3 building = Vec3Transform({4, 0, 0}, m);
  EXPECT_NEAR(man->Position().x, building.x, 1e-3f);
  EXPECT_NEAR(man->Position().z, building.z, 1e-3f);
  ASSERT_NE(ManSpawnFromBuilding(c, 1, 0, 0), nullptr);
  // No third man of colour 2 is free; the colour-5 man never runs for this complex.
  EXPECT_EQ(ManSpawnFromBuilding(c, 1, 0, 0), nullptr);
}

TEST_F(MenTest, ThePoolHoldsEightMenForEveryParticipantInListOrder) {
  GameSession session;
  g_currentGame = &session;
  vehicletest::TestVehicle bunker;
  for (int c : {1, 3}) {
    session.participants[c].bunker = &bunker;
    session.participants[c].colour = std::uint8_t(c);
  }
  ASSERT_EQ(BuildMen(), kResultOk);
  EXPECT_EQ(g_men.count, 16);
  std::vector<int> colours;
  int index = 0;
  for (ListNode* n = g_men.idle.first(); n->next; n = n->next, ++index) {
    Man* m = n->Owner<Man>();
    colours.push_back(m->instance.colour);
    EXPECT_EQ(m->poolIndex, index);
    EXPECT_EQ(m->type, kObjectMan);
  }
  EXPECT_EQ(colours, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(g_manManager, &g_men);
  session.participants[1].bunker = session.participants[3].bunker = nullptr;
  DeleteOf(&g_men);
  g_currentGame = nullptr;
}

}  // namespace
