// The effects vehicles carry and leave on the water: engine flames, the propeller wash
// with its eddies, the water effect with its whirlpools, the dust trail, the splash,
// the PT boat's wake, tracers and the skull. Owners are stub vehicles in the real
// object table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/players/players.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/camera/skull_pyro.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/boat_wake_pyro.h"
#include "game/world/effects/vehicle/dust_trail_pyro.h"
#include "game/world/effects/vehicle/engine_flame_pyro.h"
#include "game/world/effects/vehicle/tracer_pyro.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/effects/water/splash_pyros.h"
#include "game/world/effects/water/water_pyros.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/object_fakes.h"

namespace {

using testsupport::PoolWorld;
using testsupport::TestManager;

// Checks effects that follow a vehicle by setting the readings of a pooled stub vehicle and moving
// the clock by hand. An effect takes speed, hit points, throttle or place from its owner in Update
// or PrepareDraw; the tests then read the spawned effects from g_pyroList, or sizes and directions
// from the rows of the part matrix. At sets the clock for direct calls on one effect, while RunFor
// steps it and updates the whole list, which also frees what has ended. A vehicle has to be in
// play before its effect is made, and taking it out of play is what ends most attached effects.
const ModelBox kUnitBox{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
const ModelBox* FakeBox(ModelHandle) { return &kUnitBox; }
float FakeRadius(ModelHandle) { return 1.0f; }

// A vehicle whose readings the test sets.
class StubVehicle : public Vehicle {
 public:
  // Starts with an identity matrix at the origin, so an effect can read the owner's instance
  // before a test has placed it.
  StubVehicle() {
    record.layout = "*";
    record.colour = kNoColour;
    record.team = 16;
    Place({0, 0, 0});
  }
  ModelInstance* GetInstance() override { return record.instance(); }
  float Speed() override { return speedNow; }
  std::int16_t HitPoints() override { return hp; }
  Participant* OwnerParticipant() override { return owner; }
  int EmitsTrail() override { return trail; }

  // Writes straight into part 0 of the record that GetInstance hands out, so the effect sees the
  // new place at its next call without any simulation step.
  void Place(Vec3 p, const Mat34& rotation = kMat34Identity) {
    for (int i = 0; i < 9; ++i) record.parts[0].rot[i] = rotation[i];
    record.parts[0].pos[0] = p.x, record.parts[0].pos[1] = p.y, record.parts[0].pos[2] = p.z;
  }

  ModelInstanceOf<1> record{};
  float speedNow = 0;
  std::int16_t hp = 10;
  // Null means nobody drives, so there is no throttle to read; the wash test covers that case.
  Participant* owner = nullptr;
  int trail = 1;
};

template <typename T>
std::vector<T*> ListedOf() {
  std::vector<T*> out;
  for (Pyro* p = g_pyroList->head; p; p = p->next)
    if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
  return out;
}

// Compares addresses and never follows the pointer asked about, so it can be called for an effect
// the list has already freed. A new effect could come to lie at the same address, so ask before
// spawning more.
bool Listed(const Pyro* pyro) {
  for (Pyro* p = g_pyroList->head; p; p = p->next)
    if (p == pyro) return true;
  return false;
}

// The rows of rot are the model's axes multiplied by their scale, so a row's length is the size
// along that axis. Row 2 starts at rot[6].
float RowLength(const ModelPart& part, int row) {
  const float* r = part.rot + 3 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

class VehiclePyrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::CaptureConsole();
    savedApi_ = g_screenApi;
    savedSettings_ = g_worldSettings;
    g_screenApi.RModelRadius = FakeRadius;
    g_screenApi.RModelMVBOX = FakeBox;
    g_pUiData->pyroDetail = 100;
    At(10000);
    PyroListFree();
    PyroListCreate(300);
    // The factory fills the pool with StubVehicle objects only, which is what allows the downcast
    // in Spawn. Four are enough because the tests that loop take their vehicle out of play after
    // each case.
    ASSERT_EQ(ObjectPoolBuild(&vehicles_, 4, [](int, void*) -> GameObject* { return new StubVehicle; }, nullptr),
              kResultOk);
  }
  // The effects are freed before the object world ends, while the owners they refer to still
  // exist.
  void TearDown() override {
    PyroListFree();
    TerrainSetMap(nullptr);
    TerrainSetHeightTable(nullptr);
    PoolWorld::End();
    g_screenApi = savedApi_;
    g_worldSettings = savedSettings_;
    testsupport::StopCapturingConsole();
  }
  static void At(std::uint32_t ms, std::uint32_t frameMs = 20) {
    g_worldSettings.gameTimeMs = ms;
    g_worldSettings.frameMs = frameMs;
  }
  // Gives null when all four are in play. speedNow, hp, owner and trail keep the values of the
  // previous use, so a test that loops sets the ones it depends on.
  StubVehicle* Spawn() {
    GameObject* o = ManagerIdleObject(&vehicles_);
    if (o) ObjectEnterPlay(o);
    return static_cast<StubVehicle*>(o);
  }
  // A flat map of 4 x 4 cells of 10 units at height 0 whose every tile has the surface.
  void FlatMap(std::uint8_t surface) {
    // The builder is held by the fixture because the terrain is pointed at its height table, which
    // must outlive this call. Another call replaces the builder and points the terrain at the new
    // one.
    builder_ = std::make_unique<MapBuilder>(4, 4, 10.0f);
    const int tile = builder_->AddPlainTile(surface);
    for (int x = 0; x < 4; ++x)
      for (int z = 0; z < 4; ++z) builder_->SetTile(x, z, tile);
    TerrainSetHeightTable(builder_->altitudes);
    TerrainSetMap(builder_->Build());
  }

  // Declared ahead of vehicles_, so it is constructed before the manager and destroyed after it.
  PoolWorld world_;
  TestManager vehicles_{kObjectPtBoat};
  std::unique_ptr<MapBuilder> builder_;
  ScreenApi savedApi_{};
  WorldSettings savedSettings_{};
};

// ---- Engine flames

TEST_F(VehiclePyrosTest, DownFlameEndsTheFrameAfterTheJetsHitPointsReachZeroTheMainFlameWithTheJet) {
  StubVehicle* jet = Spawn();
  float mainLength = 8.0f, downLength = 4.0f;
  auto* main = new PyroEngineFlame({0, 0, -5}, 0.8f, kFlameJetMain, jet, &mainLength);
  auto* down = new PyroEngineFlame({0, -1, 0}, 0.25f, kFlameJetDown, jet, &downLength);
  float missileLength = 3.0f;
  // Passed as a plain GameObject, the missile's flame is not marked kPyroKeep, unlike the two jet
  // flames.
  auto* missile = new PyroEngineFlame({0, 0, -1}, 1.0f, kFlameMissile, static_cast<GameObject*>(jet), &missileLength);
  PyroListAdd(main);
  PyroListAdd(down);
  PyroListAdd(missile);
  EXPECT_TRUE(main->flags & kPyroKeep);
  EXPECT_TRUE(down->flags & kPyroKeep);
  EXPECT_FALSE(missile->flags & kPyroKeep);

  At(10040);
  PyroListUpdate();
  EXPECT_TRUE(Listed(down));
  // The list displaces the effect with the oldest start time, so renewing it keeps even an
  // unprotected flame from being the next to go.
  EXPECT_EQ(main->startTime, 10040) << "a flame counts as new at every update";
  // The jet has no hit points left but is still in play, which ends the down flame alone; the
  // other two wait for it to leave play.
  jet->hp = 0;
  At(10080);
  PyroListUpdate();
  EXPECT_FALSE(Listed(down));
  EXPECT_TRUE(Listed(main));
  jet->RemoveFromPlay();
  At(10120);
  PyroListUpdate();
  EXPECT_FALSE(Listed(main));
  EXPECT_FALSE(Listed(missile));
}

TEST_F(VehiclePyrosTest, FlameLengthsFlickerWithinTheirRangeAlongTheOwnersAxis) {
  struct Case {
    int kind;
    float low, high;
    Vec3 axis;  // of an owner at the identity
  };
  // The bounds belong to a flame length of 10: 0.92 to 1.136 times it for three kinds, 0.90 to
  // 1.116 for the down flame.
  const Case cases[] = {
      {kFlameJetMain, 9.2f, 11.36f, {0, 0, 1}},
      {kFlameJetDown, 9.0f, 11.16f, {0, 1, 0}},
      {kFlameHeliExhaust, 9.2f, 11.36f, {0, 0, 1}},
      {kFlameRocket, 9.2f, 11.36f, {0, 0, 1}},
  };
  StubVehicle* jet = Spawn();
  jet->Place({3, 4, 5});
  float length = 10.0f;
  for (const Case& c : cases) {
    // The point is given in world space: with the owner at z 5 the flame still draws at z 4, not
    // at 5 + 4.
    PyroEngineFlame flame({3, 4, 4}, 0.5f, c.kind, jet, &length);
    float low = 1e9f, high = 0;
    // The flicker is drawn for every view: it never moves the simulation's generator.
    const std::uint32_t sequence = RandomState();
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(flame.PrepareDraw(nullptr), 1);
      ASSERT_EQ(RandomState(), sequence);
      const float l = RowLength(*flame.part(0), 2);
      low = std::min(low, l);
      high = std::max(high, l);
    }
    // The tolerance is far smaller than the range, so the 2000 draws must reach both ends of the
    // flicker, not just stay between them.
    EXPECT_NEAR(low, c.low, 1e-4f) << "kind " << c.kind;
    EXPECT_NEAR(high, c.high, 1e-4f) << "kind " << c.kind;
    const ModelPart& p = *flame.part(0);
    // Only the long axis flickers; the width stays at the scale given.
    EXPECT_NEAR(RowLength(p, 0), 0.5f, 1e-5f);
    // Dividing row 2 by its length leaves the pure direction: +y for the down flame, +z for the
    // others while the owner is unrotated.
    EXPECT_NEAR(p.rot[6] / RowLength(p, 2), c.axis.x, 1e-5f) << "kind " << c.kind;
    EXPECT_NEAR(p.rot[7] / RowLength(p, 2), c.axis.y, 1e-5f) << "kind " << c.kind;
    EXPECT_NEAR(p.rot[8] / RowLength(p, 2), c.axis.z, 1e-5f) << "kind " << c.kind;
    EXPECT_FLOAT_EQ(p.pos[2], 4.0f);
  }
}

// ---- Wash and eddies

// The lifetimes of the eddies a wash lays over a second of game time.
std::vector<int> EddyLifetimes() {
  std::vector<int> out;
  for (PyroEddy* e : ListedOf<PyroEddy>()) out.push_back(e->endTime - e->startTime);
  return out;
}

// Moves the clock first and then updates the list, in whole steps: RunFor(160) makes eight updates
// of 20 ms. A time that is no multiple of the step is rounded up.
void RunFor(int ms, int step = 20) {
  for (int t = 0; t < ms; t += step) {
    g_worldSettings.gameTimeMs += std::uint32_t(step);
    g_worldSettings.frameMs = std::uint32_t(step);
    PyroListUpdate();
  }
}

TEST_F(VehiclePyrosTest, BoatWashEddyLifetimesFollowTheThrottle) {
  struct Case {
    bool participant;
    float throttle;
    int low, high;
  };
  // The bounds fit 200 + 300 * s plus a random part below 200 * s, with s running from 0 at full
  // reverse to 1 at full ahead. s = 1 gives 500 to 699; with nobody driving, s = 0.5 gives 350 to
  // 449.
  const Case cases[] = {{true, -1.0f, 200, 200}, {true, 1.0f, 500, 699}, {false, 0.0f, 350, 449}};
  for (const Case& c : cases) {
    PyroListFree();
    // The large capacity keeps displacement from removing eddies, which would spoil the lifetimes
    // collected.
    PyroListCreate(2000);
    StubVehicle* boat = Spawn();
    Participant participant;
    participant.input.throttle = c.throttle;
    boat->owner = c.participant ? &participant : nullptr;
    PyroListAdd(new PyroWash({0, 0, 0}, 0.5f, 2.0f, kWashPtBoat, boat));
    // Lifetimes at the moment they are laid: run briefly so none has ended yet.
    RunFor(160);
    const std::vector<int> lifetimes = EddyLifetimes();
    ASSERT_GE(lifetimes.size(), 9u);
    // Eddies are laid in groups of three, so the nine required above are three groups.
    EXPECT_EQ(lifetimes.size() % 3, 0u);
    EXPECT_GE(*std::min_element(lifetimes.begin(), lifetimes.end()), c.low) << c.throttle;
    EXPECT_LE(*std::max_element(lifetimes.begin(), lifetimes.end()), c.high) << c.throttle;
    // Frees the wash while its boat is in play and the participant, a local of this pass, still
    // exists.
    PyroListClear();
    boat->RemoveFromPlay();
  }
}

TEST_F(VehiclePyrosTest, GroundVehicleWashNeedsItsSurfaceSpeedBandAndTrail) {
  struct Case {
    int kind;
    std::uint8_t surface;
    float speed;
    int trail;
    int low, high;  // eddy lifetimes; 0 0: none laid
  };
  // Each row after a working one breaks a single condition: speed, surface or trail. Lifetimes
  // follow the same rule as the boat's, so s = 0.15 gives 200 + 45 = 245 up to 274, and s = 0.3
  // gives 290 up to 349.
  const Case cases[] = {
      {kWashShallow, 3, 30.0f, 1, 245, 274},  // s = 0.15
      {kWashShallow, 3, 80.0f, 1, 290, 349},  // the band's top: s = 0.3
      {kWashShallow, 3, 9.9f, 1, 0, 0},
      {kWashShallow, 0, 30.0f, 1, 0, 0},
      {kWashShallow, 3, 30.0f, 0, 0, 0},
      {kWashDeep, 4, 6.0f, 1, 350, 449},  // s = 0.5
      {kWashDeep, 3, 6.0f, 1, 0, 0},
      {kWashDeep, 4, 1.0f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    FlatMap(c.surface);
    PyroListFree();
    PyroListCreate(2000);
    StubVehicle* jeep = Spawn();
    // This is inside the 40 unit map, so the wash finds the surface under test and not the sea
    // beyond the edge.
    jeep->Place({15, 0, 15});
    jeep->speedNow = c.speed;
    jeep->trail = c.trail;
    PyroListAdd(new PyroWash({15, 0, 15}, 0.5f, 2.0f, c.kind, jeep));
    RunFor(160);
    const std::vector<int> lifetimes = EddyLifetimes();
    const std::string label = "kind " + std::to_string(c.kind) + " surface " + std::to_string(c.surface) +
                              " speed " + std::to_string(c.speed);
    if (c.high == 0) {
      EXPECT_TRUE(lifetimes.empty()) << label;
    } else {
      ASSERT_FALSE(lifetimes.empty()) << label;
      EXPECT_GE(*std::min_element(lifetimes.begin(), lifetimes.end()), c.low) << label;
      EXPECT_LE(*std::max_element(lifetimes.begin(), lifetimes.end()), c.high) << label;
    }
    PyroListClear();
    jeep->RemoveFromPlay();
  }
}

TEST_F(VehiclePyrosTest, AFastBoatLeavesGroupsOneSpacingApartAndOneAtItsNewPoint) {
  // A spacing of 1 makes the expected positions below whole steps along z.
  g_worldSettings.pyro_prop_wash.space_between_eddies = 1.0f;
  StubVehicle* boat = Spawn();
  auto* wash = new PyroWash({0, 0, 0}, 0.5f, 2.0f, kWashPtBoat, boat);
  PyroListAdd(wash);
  // The eddies belong 5 units behind the boat; the line starts at the boat's point, so
  // the first group lies one spacing back and the next update catches up.
  ASSERT_EQ(ListedOf<PyroEddy>().size(), 3u);
  EXPECT_FLOAT_EQ(wash->lastPoint.z, -1.0f);
  EXPECT_FLOAT_EQ(wash->lastPoint.y, 0.1f);
  // The emission time is left unmoved, so the wash is still due and may lay again a single ms
  // later.
  EXPECT_EQ(wash->nextEmission, 10000) << "not caught up";
  At(10001);
  ASSERT_EQ(wash->Update(), 0);
  EXPECT_FLOAT_EQ(wash->lastPoint.z, -5.0f);
  // The catch-up lays groups at -2, -3, -4 and -5: four groups of three on top of the first three
  // eddies make 15.
  EXPECT_EQ(ListedOf<PyroEddy>().size(), 15u);
  const std::vector<PyroEddy*> earlier = ListedOf<PyroEddy>();

  // The boat at 3.5 puts the target at 3.5 - 5 = -1.5. From -5 there is room for whole steps to
  // -4, -3 and -2, and a last group goes on the target itself.
  boat->Place({0, 0, 3.5f});
  At(10100);
  ASSERT_EQ(wash->Update(), 0);
  // New eddies are those whose address is not in the earlier snapshot; only the wash is updated,
  // so none was freed and no address reused. Rounding z to hundredths keeps float noise from
  // splitting a group.
  std::map<float, int> groups;
  for (PyroEddy* e : ListedOf<PyroEddy>())
    if (std::find(earlier.begin(), earlier.end(), e) == earlier.end())
      ++groups[std::round(e->position.z * 100.0f) / 100.0f];
  const std::map<float, int> expected = {{-4.0f, 3}, {-3.0f, 3}, {-2.0f, 3}, {-1.5f, 3}};
  EXPECT_EQ(groups, expected);
  EXPECT_GT(wash->nextEmission, 10100) << "caught up";
}

TEST_F(VehiclePyrosTest, ADamagedEddySpacingNeverHoldsTheLineBack) {
  // A line walked in steps of zero, backwards or by NaN would never reach its end, so such
  // spacings must not be used as steps.
  for (const float spacing : {0.0f, -1.0f, std::nanf("")}) {
    PyroListClear();
    g_worldSettings.pyro_prop_wash.space_between_eddies = spacing;
    StubVehicle* boat = Spawn();
    boat->speedNow = 20.0f;
    auto* wash = new PyroWash({0, 0, 0}, 0.5f, 2.0f, kWashPtBoat, boat);
    PyroListAdd(wash);
    boat->Place({0, 0, 50});
    At(10100);
    ASSERT_EQ(wash->Update(), 0);
    // Three eddies from the add and three from the update: each time a single group, with no line
    // filled in between. The last lies at 50 - 5 = 45.
    EXPECT_EQ(ListedOf<PyroEddy>().size(), 6u) << spacing;
    EXPECT_FLOAT_EQ(wash->lastPoint.z, 45.0f);
    PyroListClear();
    boat->RemoveFromPlay();
    // The clock goes back so that the next spacing starts from the same time.
    At(10000);
  }
}

TEST_F(VehiclePyrosTest, AWashOfADyingOrRemovedBoatLaysNoMore) {
  StubVehicle* boat = Spawn();
  auto* wash = new PyroWash({0, 0, 0}, 0.5f, 2.0f, kWashPtBoat, boat);
  PyroListAdd(wash);
  // A set death time marks the boat as dying while it is still in play: the wash stays alive but
  // lays nothing. Only leaving play ends it.
  boat->deathTime = 10000;
  const std::size_t before = ListedOf<PyroEddy>().size();
  At(10200);
  EXPECT_EQ(wash->Update(), 0);
  EXPECT_EQ(ListedOf<PyroEddy>().size(), before);
  boat->RemoveFromPlay();
  EXPECT_EQ(wash->Update(), 1);
}

TEST_F(VehiclePyrosTest, CarrierWashLaysLongEddiesUntilTheCarrierSinks) {
  StubVehicle* carrier = Spawn();
  // The wash keeps the address of this byte, so a later change reaches it without a call.
  std::uint8_t state = 3;
  auto* wash = new PyroWash({0, 0, -20}, 1.0f, 4.0f, carrier, &state);
  PyroListAdd(wash);
  for (PyroEddy* e : ListedOf<PyroEddy>()) EXPECT_EQ(e->endTime - e->startTime, 20000);
  EXPECT_EQ(ListedOf<PyroEddy>().size(), 3u);
  // The wait until the next group is random, from 500 to 999 ms, much longer than for the
  // vehicles' washes.
  const std::int32_t next = wash->nextEmission - 10000;
  EXPECT_GE(next, 500);
  EXPECT_LE(next, 999);
  At(10040);
  EXPECT_EQ(wash->Update(), 0);
  // The carrier is still in play here, so the state alone ends the wash.
  state = kCarrierSinking;
  EXPECT_EQ(wash->Update(), 1);
  // A carrier that sails out of play takes its wash with it.
  state = 3;
  // The state was put back first; otherwise this wash would end for the sinking and prove nothing
  // about leaving play.
  auto* second = new PyroWash({0, 0, -20}, 1.0f, 4.0f, carrier, &state);
  PyroListAdd(second);
  EXPECT_EQ(second->Update(), 0);
  carrier->RemoveFromPlay();
  EXPECT_EQ(second->Update(), 1);
}

TEST_F(VehiclePyrosTest, EddiesTurnFadeAndStayInViewFrameCountsHeldToTheirModels) {
  g_worldSettings.pyro_prop_wash.frames = 9;
  g_worldSettings.pyro_prop_wash.model00 = 11;
  g_worldSettings.pyro_prop_wash.model01 = 12;
  g_worldSettings.pyro_prop_wash.model02 = 13;
  g_worldSettings.pyro_prop_wash.model03 = 14;
  g_worldSettings.pyro_whirlpool.frames = 7;
  // A frame count from the settings is held between 1 and the number of models: 9 becomes 4 for
  // the eddy, 7 becomes 3 for the whirlpool and -2 becomes 1.
  EXPECT_EQ(EddyFrameCount(), 4);
  EXPECT_EQ(WhirlpoolFrameCount(), 3);
  g_worldSettings.pyro_prop_wash.frames = -2;
  EXPECT_EQ(EddyFrameCount(), 1);
  // Back to a count that is held to 4, so the eddy below runs through all four models.
  g_worldSettings.pyro_prop_wash.frames = 9;

  PyroEddy eddy({1, 0.1f, 2}, 0.5f, 3.0f, 1000, {0, 2, 0}, 0.0f, 1.0f);
  EXPECT_EQ(eddy.instance()->flags, 0x20);
  std::set<std::uint32_t> models;
  std::uint32_t lastAlpha = 0;
  for (std::uint32_t t = 10020; t < 11000; t += 20) {
    At(t);
    ASSERT_EQ(eddy.Update(), 0) << t;
    // The list drops a world-placed effect that was prepared but not seen; by setting this flag
    // itself an eddy survives outside the view.
    EXPECT_TRUE(eddy.flags & kPyroInView);
    const std::uint32_t model = eddy.part(0)->model;
    models.insert(model & kModelHandleMask);
    const std::uint32_t alpha = model >> 24;
    // The top byte is transparency, with 0 opaque: the eddy stays solid for its first half and
    // then fades. The last step, 480 of 500 ms into the fade, gives about 244.
    if (t <= 10500) EXPECT_EQ(alpha, 0u) << t;
    EXPECT_GE(alpha, lastAlpha);
    lastAlpha = alpha;
  }
  EXPECT_EQ(models, (std::set<std::uint32_t>{11, 12, 13, 14}));
  EXPECT_GT(lastAlpha, 240u);
  At(11000);
  EXPECT_EQ(eddy.Update(), 1);
  // Half way it lies flat at the mean size.
  At(10500);
  eddy.PrepareDraw(nullptr);
  // Half way between the sizes 0.5 and 3.0 lies 1.75.
  EXPECT_NEAR(RowLength(*eddy.part(0), 0), 1.75f, 1e-4f);
  // rot[7] is the y part of row 2; when it holds the row's full length, the axis is vertical and
  // the eddy lies flat.
  EXPECT_NEAR(std::fabs(eddy.part(0)->rot[7]), 1.75f, 1e-4f) << "the model's face looks up";
}

// ---- Water effect and whirlpools

TEST_F(VehiclePyrosTest, WaterEffectStopsBelowItsDepthWhirlpoolsRunOutNeverOpaque) {
  StubVehicle* sinking = Spawn();
  auto* water = new PyroWater({0, 0, 0}, 10.0f, 100, 2000, sinking);
  PyroListAdd(water);
  // The first whirlpool comes with the add, before any update.
  ASSERT_EQ(ListedOf<PyroWhirlpool>().size(), 1u);
  RunFor(1000);
  const std::size_t made = ListedOf<PyroWhirlpool>().size();
  // Updates come every 20 ms, so the longest wait of 129 ms shows as up to 140: seven in 1000 ms,
  // plus the first, make 8. None has ended yet, as each lives 2000 ms.
  EXPECT_GE(made, 8u);   // every 70..129 ms
  EXPECT_LE(made, 16u);
  for (PyroWhirlpool* w : ListedOf<PyroWhirlpool>()) {
    // A transparency of at least 128 in the top byte keeps a whirlpool from ever being more than
    // half opaque.
    EXPECT_GE(w->part(0)->model >> 24, 128u);
    const float dx = w->position.x, dz = w->position.z;
    // The centre is the origin and the radius 10, so the squared distance stays within 100 plus
    // float slack.
    EXPECT_LE(dx * dx + dz * dz, 100.0f + 1e-3f);
    EXPECT_FLOAT_EQ(w->position.y, 0.1f);
  }
  // The oldest whirlpool is 1020 ms old after the next step, about half of its life, so it is
  // still there to be read.
  PyroWhirlpool* first = ListedOf<PyroWhirlpool>().back();
  const float angle = first->turnAngle;
  sinking->Place({0, -63.5f, 0});
  RunFor(20);
  EXPECT_FALSE(Listed(water));
  EXPECT_LT(first->turnAngle, angle) << "whirlpools turn backwards";
  const std::size_t left = ListedOf<PyroWhirlpool>().size();
  EXPECT_GT(left, 0u);
  // With the source gone no new ones appear, and the 2000 ms life of the youngest has run out.
  RunFor(2000);
  EXPECT_TRUE(ListedOf<PyroWhirlpool>().empty());
}

TEST_F(VehiclePyrosTest, WaterEffectWithALifetimeEnds) {
  StubVehicle* sub = Spawn();
  auto* water = new PyroWater({0, 0, 0}, 5.0f, 200, 1000, 500, sub);
  PyroListAdd(water);
  // The effect's own life is 500 ms: the update at 480 leaves it listed, the one at 520 has freed
  // it.
  RunFor(480);
  EXPECT_TRUE(Listed(water));
  RunFor(40);
  EXPECT_FALSE(Listed(water));
}

// ---- Dust trail

TEST_F(VehiclePyrosTest, DustTrailNeedsSpeedGroundAndASteadyPath) {
  static SurfaceDust table[kSurfaceDustRows];
  // Every surface gives dust to begin with; then row 2 is switched off, so surface 2 differs from
  // the working case in that alone.
  for (SurfaceDust& row : table) row = {1, 200, 0, 0.8f, 1500.0f};
  table[2].enabled = 0;
  struct Case {
    float speed;
    std::uint8_t surface;
    float lift;      // above the ground
    float distance;  // driven along x in one frame
    int puffs;
  };
  // Speed 10 and a lift of 0.5 still count, 9.9 and 0.6 do not. The jump limit is the spacing
  // times max_pyro, 2 * 300 = 600 units, which the last row exceeds by 5.
  const Case cases[] = {
      {10.0f, 0, 0.0f, 7.0f, 3},  // spacing 2: three puffs from the new point back
      {9.9f, 0, 0.0f, 7.0f, 0},
      {10.0f, 0, 0.6f, 7.0f, 0},
      {10.0f, 0, 0.5f, 7.0f, 3},
      {10.0f, 2, 0.0f, 7.0f, 0},  // a row switched off
      {10.0f, 0, 0.0f, 1.9f, 0},  // not a spacing yet
      {10.0f, 0, 0.0f, 2.0f * 300.0f + 5.0f, 0},  // a jump: nothing for it
  };
  g_worldSettings.prefs.max_pyro = 300;
  for (const Case& c : cases) {
    FlatMap(c.surface);
    PyroListFree();
    PyroListCreate(2000);
    g_surfaceDustTable = table;
    StubVehicle* tank = Spawn();
    tank->Place({1, c.lift, 20});
    // The tank stands still while the trail is made, so the puffs counted later come from the
    // single Update.
    tank->speedNow = 0.0f;
    PyroFollow trail({1, c.lift, 20}, 1.0f, tank);
    ASSERT_TRUE(ListedOf<PyroSmoke>().empty());
    tank->speedNow = c.speed;
    tank->Place({1 + c.distance, c.lift, 20});
    At(10020);
    ASSERT_EQ(trail.Update(), 0);
    const auto puffs = ListedOf<PyroSmoke>();
    EXPECT_EQ(int(puffs.size()), c.puffs) << "speed " << c.speed << " lift " << c.lift << " distance " << c.distance;
    if (c.puffs == 3) {
      std::vector<float> xs;
      for (PyroSmoke* s : puffs) xs.push_back(s->position.x);
      std::sort(xs.begin(), xs.end());
      EXPECT_NEAR(xs[2], 8.0f, 1e-4f);
      // Seven units hold three whole spacings of 2, so three puffs share the way evenly, 7 / 3
      // apart: x = 8, 5.67 and 3.33.
      EXPECT_NEAR(xs[1], 8.0f - 7.0f / 3.0f, 1e-4f);
    }
    if (c.distance > 100.0f) {
      // The last point moves although nothing was laid; otherwise the gap would remain and each
      // later update would measure the jump again.
      EXPECT_FLOAT_EQ(trail.lastPoint.x, 1 + c.distance) << "starts again from the new point";
    }
    PyroListClear();
    tank->RemoveFromPlay();
    EXPECT_EQ(trail.Update(), 1);
  }
  g_surfaceDustTable = nullptr;
}

// ---- Splash

TEST_F(VehiclePyrosTest, ASplashOfSize2Over1000MsMakesARingAndTwoColumns) {
  // Set before the splash is spawned, because the columns already carry these values when they are
  // first read below.
  g_worldSettings.pyro_splash.transparency_fast = 128.0f;
  g_worldSettings.pyro_splash.transparency_slow = 240.0f;
  SpawnBlastPyro({5, 0, 5}, 2.0f, 1000);
  ASSERT_EQ(ListedOf<PyroSplash>().size(), 1u);
  const auto rings = ListedOf<PyroSplashRing>();
  const auto columns = ListedOf<PyroSplashColumn>();
  ASSERT_EQ(rings.size(), 1u);
  ASSERT_EQ(columns.size(), 2u);
  PyroSplashRing* ring = rings[0];
  // For size 2 the ring grows from a tenth of the size to four times the size.
  EXPECT_FLOAT_EQ(ring->startSize, 0.2f);
  EXPECT_FLOAT_EQ(ring->endSize, 8.0f);
  EXPECT_EQ(ring->endTime - ring->startTime, 1000);
  EXPECT_EQ(ring->instance()->flags, 0x20);
  struct Expect {
    int kind;
    int rise, fall;
    std::uint32_t alpha;
  };
  // The columns are picked by kind, as their order in the list is not part of the test. The slow
  // one takes the full 1000 ms (50 + 950), the fast one a fifth of it (50 + 150).
  for (const Expect& e : {Expect{kSplashFast, 50, 150, 128}, Expect{kSplashSlow, 50, 950, 240}}) {
    PyroSplashColumn* column = columns[0]->kind == e.kind ? columns[0] : columns[1];
    ASSERT_EQ(column->kind, e.kind);
    EXPECT_EQ(column->peakTime - column->startTime, e.rise);
    EXPECT_EQ(column->endTime - column->peakTime, e.fall);
    EXPECT_EQ(column->part(0)->model >> 24, e.alpha);
  }
  At(10001);
  PyroListUpdate();
  EXPECT_TRUE(ListedOf<PyroSplash>().empty()) << "the splash ends at once";
  // Only the splash itself is gone; the ring and the two columns live on by themselves.
  EXPECT_EQ(g_pyroList->count, 3);

  // The ring grows and fades over its life; the columns rise to the size and sink.
  ViewCamera camera{};
  camera.frame.matrix = kMat34Identity;
  At(10000);
  ring->PrepareDraw(&camera);
  EXPECT_NEAR(RowLength(*ring->part(0), 0), 0.2f, 1e-5f);
  At(10500);
  ring->Update();
  // Half of the ring's life is over: 0.5 * 255 = 127.5, cut to 127.
  EXPECT_EQ(ring->part(0)->model >> 24, 127u);
  PyroSplashColumn* fast = columns[0]->kind == kSplashFast ? columns[0] : columns[1];
  At(10050);
  fast->PrepareDraw(&camera);
  EXPECT_NEAR(RowLength(*fast->part(0), 1), 2.0f, 1e-4f);
  EXPECT_NEAR(RowLength(*fast->part(0), 0), 2.0f, 1e-4f);
  // 75 of the 150 ms of the fall have passed, so the column stands at half of its height, 1 of 2.
  At(10125);
  fast->PrepareDraw(&camera);
  EXPECT_NEAR(RowLength(*fast->part(0), 1), 1.0f, 1e-4f);
  At(10200);
  // A column is still alive at its end time and ends one ms later; the same holds for the ring
  // below. Eddies, by contrast, end at the end time itself.
  EXPECT_EQ(fast->Update(), 0);
  At(10201);
  EXPECT_EQ(fast->Update(), 1);
  At(11000);
  ring->PrepareDraw(&camera);
  EXPECT_NEAR(RowLength(*ring->part(0), 0), 8.0f, 1e-4f);
  At(11001);
  EXPECT_EQ(ring->Update(), 1);
}

TEST_F(VehiclePyrosTest, ASplashColumnHoldsADamagedTransparencyToAByte) {
  for (const float given : {-5.0f, 900.0f, std::nanf("")}) {
    g_worldSettings.pyro_splash.transparency_fast = given;
    PyroSplashColumn column({0, 0, 0}, 1.0f, 1.0f, 10, 30, kSplashFast);
    const std::uint32_t alpha = column.part(0)->model >> 24;
    // -5 is held to 0 and 900 to 255. NaN has no order, so either end is accepted; what counts is
    // that nothing spills into the handle bits.
    EXPECT_TRUE(alpha == 0 || alpha == 255) << given;
  }
}

// ---- PT boat wake

TEST_F(VehiclePyrosTest, WakeStretchesWithSpeedAndBobAndSitsWhereItsLineMeetsTheWater) {
  auto& b = g_worldSettings.obj_ptboat;
  b.wake_speed_min = 2.0f;
  b.wake_speed_max = 20.0f;
  b.bob_min_height = -0.5f;
  b.bob_max_height = 0.5f;
  StubVehicle* boat = Spawn();
  float bob = 0.0f;
  PyroBoatWake wake({0, 0, 6}, 1.5f, boat, &bob);
  EXPECT_TRUE(wake.flags & kPyroKeep);
  struct Case {
    float speed, bob;
    int drawn;
    float height;  // row 1 length
  };
  // Height is the scale times a bob factor, 2 at the lowest bob and 1 at the highest, times the
  // share of the speed band. Speed 11 gives (11 - 2) / 18 = 0.5 and bob 0 gives 1.5, so 1.5 * 1.5
  // * 0.5 = 1.125.
  const Case cases[] = {
      {20.0f, -0.5f, 1, 3.0f},  // twice the scale
      {35.0f, -0.9f, 1, 3.0f},  // both held to their ends
      {20.0f, 0.5f, 1, 1.5f},   // once the scale
      {11.0f, 0.0f, 1, 1.5f * 1.5f * 0.5f},
      {1.9f, 0.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    boat->speedNow = c.speed;
    // The wake holds the address of bob, so this assignment is enough for the next PrepareDraw to
    // see it.
    bob = c.bob;
    ASSERT_EQ(wake.PrepareDraw(nullptr), c.drawn) << c.speed;
    if (!c.drawn) continue;
    EXPECT_NEAR(RowLength(*wake.part(0), 1), c.height, 1e-4f) << c.speed << " " << c.bob;
    EXPECT_NEAR(RowLength(*wake.part(0), 0), 1.5f, 1e-4f);
    EXPECT_NEAR(wake.part(0)->pos[1], 0.0f, 1e-4f) << "at the water line";
  }
  // The crossing of (0, -2.02, 8.08) .. (0, 2, 6) with the water.
  const float t = -2.02f / (-2.02f - 2.0f);
  // t is 2.02 / 4.02, about 0.5025, which puts the wake near z = 8.08 - 2.08 * 0.5025 = 7.035.
  EXPECT_NEAR(wake.part(0)->pos[2], 8.08f + (6.0f - 8.08f) * t, 1e-4f);
  // Both points at one height: the wake sits at the first.
  b.loc_wake_max[1] = b.loc_wake_min[1];
  boat->Place({10, 0, 0});
  boat->speedNow = 20.0f;
  ASSERT_EQ(wake.PrepareDraw(nullptr), 1);
  EXPECT_FLOAT_EQ(wake.part(0)->pos[0], 10.0f);
  EXPECT_FLOAT_EQ(wake.part(0)->pos[1], b.loc_wake_min[1]);
  EXPECT_FLOAT_EQ(wake.part(0)->pos[2], b.loc_wake_min[2]);
  boat->deathTime = 10000;
  EXPECT_EQ(wake.PrepareDraw(nullptr), 0) << "no wake while the boat dies";
}

TEST_F(VehiclePyrosTest, WakeSwitchesToAnotherModelOrKeepsItsOwnWhenAllAreAlike) {
  auto& b = g_worldSettings.obj_ptboat;
  struct Case {
    ModelHandle models[3];
    bool alike;
  };
  // In the third set two handles are equal, so stepping to another slot is not enough: the switch
  // must land on a different handle.
  const Case cases[] = {{{21, 22, 23}, false}, {{21, 21, 21}, true}, {{21, 21, 24}, false}};
  StubVehicle* boat = Spawn();
  for (const Case& c : cases) {
    b.model_wake00 = c.models[0];
    b.model_wake01 = c.models[1];
    b.model_wake02 = c.models[2];
    At(10000);
    PyroBoatWake wake({0, 0, 0}, 1.0f, boat, nullptr);
    int switches = 0;
    for (std::uint32_t t = 10001; t < 20000; t += 20) {
      At(t);
      const ModelHandle before = wake.part(0)->model;
      // Read before the update, which sets a new due time when it switches.
      const std::int32_t due = wake.nextSwitch;
      ASSERT_EQ(wake.Update(), 0);
      if (std::int32_t(t) > due) {
        if (c.alike) {
          // With three equal handles there is nothing to change to; the timer still restarts, so
          // the wake does not keep searching.
          EXPECT_EQ(wake.part(0)->model, before);
        } else {
          EXPECT_NE(wake.part(0)->model, before);
        }
        EXPECT_GE(wake.nextSwitch - std::int32_t(t), 150);
        EXPECT_LE(wake.nextSwitch - std::int32_t(t), 299);
        ++switches;
      }
    }
    // With 20 ms steps a wait of at most 299 ms ends within 300, which makes about 33 switches in
    // the 10 seconds.
    EXPECT_GT(switches, 30);
  }
  PyroBoatWake wake({0, 0, 0}, 1.0f, boat, nullptr);
  boat->RemoveFromPlay();
  EXPECT_EQ(wake.Update(), 1) << "the boat left play";
}

// ---- Tracer

TEST_F(VehiclePyrosTest, TracerEndsOnlyBelowZeroRemainingDistance) {
  g_worldSettings.pyro_tracer.speed = 300.0f;
  struct Case {
    float distance;
    std::uint32_t frameMs;
    int updatesLived;
  };
  // At 300 units a second, 100 ms covers 30: the first row is left with exactly 0 and lives one
  // update. 25 units at 40 ms go to 13, 1 and -11, so two. 83 ms covers 24.9 and leaves a rest; 84
  // ms covers 25.2 and ends at once.
  const Case cases[] = {{30.0f, 100, 1}, {25.0f, 40, 2}, {25.0f, 83, 1}, {25.0f, 84, 0}};
  for (const Case& c : cases) {
    PyroTracer tracer({0, 1, 0}, {0, 0, 2}, c.distance, 1.0f);
    // The draw pass skips effects that have not been updated, so a tracer sets this flag when it
    // is made.
    EXPECT_TRUE(tracer.flags & kPyroUpdated) << "drawn in the frame it is fired";
    int lived = 0;
    // The clock stands still in the loop below; the distance covered per update comes from the
    // frame length.
    At(10000 + c.frameMs, c.frameMs);
    while (tracer.Update() == 0 && lived < 100) ++lived;
    EXPECT_EQ(lived, c.updatesLived) << c.distance << " at " << c.frameMs;
  }
  g_worldSettings.pyro_tracer.scale_x = 0.1f;
  g_worldSettings.pyro_tracer.scale_z = 2.0f;
  PyroTracer tracer({0, 1, 0}, {3, 0, 0}, 50.0f, 1.5f);
  At(10100, 100);
  ASSERT_EQ(tracer.Update(), 0);
  ASSERT_EQ(tracer.PrepareDraw(nullptr), 1);
  // The direction has length 3, yet the tracer moves 300 * 0.1 = 30 units, so it is brought to
  // unit length first.
  EXPECT_FLOAT_EQ(tracer.part(0)->pos[0], 30.0f);
  // Length is scale_z times the tracer's scale, 2 * 1.5 = 3; the width below is 0.1 * 1.5 = 0.15.
  EXPECT_NEAR(tracer.part(0)->rot[6], 3.0f, 1e-5f) << "stretched along its direction";
  EXPECT_NEAR(RowLength(*tracer.part(0), 0), 0.15f, 1e-5f);
  EXPECT_STREQ(tracer.instance()->layout, "!0*");
}

// ---- Skull

const char* g_dataCommand = nullptr;
float g_dataValue = -1.0f;
// Copies the float at once instead of keeping the pointer, so the value can be checked after the
// call has returned.
Result CaptureViewData(View*, const char* command, void* value) {
  g_dataCommand = command;
  g_dataValue = *static_cast<const float*>(value);
  return kResultOk;
}

TEST_F(VehiclePyrosTest, SkullGrowsLaughsOnceAndShowsOnlyInItsPlayersViews) {
  LocalPlayer mine(0), other(1);
  // The two ints only lend distinct addresses for the views; the capture function ignores the View
  // it is given.
  int viewA = 0, viewB = 0;
  mine.view = reinterpret_cast<View*>(&viewA);
  other.view = reinterpret_cast<View*>(&viewB);
  LocalPlayer* saved[kLocalPlayerSlots];
  // The slots are about to point at locals of this test, so the old pointers are saved and copied
  // back at the end.
  std::copy(g_localPlayers, g_localPlayers + kLocalPlayerSlots, saved);
  g_localPlayers[0] = &mine;
  g_localPlayers[1] = &other;
  g_screenApi.ViewSetData = CaptureViewData;
  g_dataCommand = nullptr;

  // The skull runs on the summed frame time, not on the game clock, so it goes on while the game
  // time is frozen at 777.
  g_worldSettings.frameTimeSumMs = 50000;
  g_worldSettings.gameTimeMs = 777;  // the game clock stands still
  PyroSkull skull(&mine, {0, 0, 10}, 1000, 3000, 0.02f, 1.0f, 2.0f);
  EXPECT_EQ(skull.instance()->flags, 0x84);
  EXPECT_TRUE(skull.flags & kPyroKeep);
  ViewCamera camera{};
  camera.frame.matrix = kMat34Identity;
  int laughFrame = -1;
  int ended = -1;
  for (std::uint32_t t = 50040; t <= 55000; t += 40) {
    g_worldSettings.frameTimeSumMs = t;
    g_worldSettings.frameMs = 40;
    const int before = skull.laughs;
    if (skull.Update()) {
      ended = int(t);
      break;
    }
    if (skull.laughs != before) laughFrame = int(t);
    if (t == 50520) {
      // 520 of the 1000 ms of growing are over, so the size is 0.02 + 0.98 * 0.52 = 0.5296 and the
      // skull has made 0.52 of its two full turns.
      EXPECT_NEAR(skull.scale, 0.02f + 0.98f * 0.52f, 1e-4f);
      EXPECT_NEAR(skull.spin, 0.52f * 4.0f * kPi, 1e-3f);
    }
  }
  EXPECT_EQ(skull.laughs, 1);
  // The step at 51000 falls exactly on the end of the growing and does not laugh yet; the laugh
  // needs a time past it.
  EXPECT_EQ(laughFrame, 51040) << "the first frame after the grow time";
  // 1000 ms of growing and 3000 of holding end at 54000, which is a step too and still alive; the
  // next one ends it.
  EXPECT_EQ(ended, 54040);

  // Half way through the hold, in each player's view.
  g_worldSettings.frameTimeSumMs = 52500;
  g_pyroDrawView = other.view;
  EXPECT_EQ(skull.PrepareDraw(&camera), 0);
  // In another player's view the layout is emptied and no data is sent, so nothing of the skull
  // reaches that view.
  EXPECT_STREQ(skull.instance()->layout, "");
  EXPECT_EQ(g_dataCommand, nullptr);
  g_pyroDrawView = mine.view;
  EXPECT_EQ(skull.PrepareDraw(&camera), 1);
  EXPECT_STREQ(skull.instance()->layout, "*tt");
  ASSERT_NE(g_dataCommand, nullptr);
  EXPECT_STREQ(g_dataCommand, "*d");
  EXPECT_FLOAT_EQ(g_dataValue, 0.5f);
  EXPECT_FLOAT_EQ(skull.part(0)->pos[2], 10.0f);
  // Without a current view the skull belongs to nobody's picture and is refused; this also leaves
  // the global cleared for later tests.
  g_pyroDrawView = nullptr;
  EXPECT_EQ(skull.PrepareDraw(&camera), 0);

  std::copy(saved, saved + kLocalPlayerSlots, g_localPlayers);
}

}  // namespace
