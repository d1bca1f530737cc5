// Torpedoes: the pool and its launch scene, the tube nodes and the launch through
// them, locality, who is steered at, acceleration and range, depth and grounding, the
// wake's catching up, and what a hit does on the target's machine and elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/file_service.h"
#include "game/players/scene.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/effects/water/splash_pyros.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/munitions/torpedoes.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

// Tube 1's node (2) slides from (1, 1, 0) to (1, -1, 4) of the boat's frame over 2000
// ms, the other tube's (node 3) the same on the left.
const char kLaunchScene[] =
    "LWSC\n1\n\nFirstFrame 0\nLastFrame 60\nFramesPerSecond 30\n\n"
    "AddNullObject Deck\nObjectMotion\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n\n"
    "AddNullObject Right\nObjectMotion\n9\n2\n1 1 0 0 0 0 1 1 1\n0 0 0 0 0\n1 -1 4 0 0 0 1 1 1\n60 0 0 0 0\n\n"
    "AddNullObject Left\nObjectMotion\n9\n2\n-1 1 0 0 0 0 1 1 1\n0 0 0 0 0\n-1 -1 4 0 0 0 1 1 1\n60 0 0 0 0\n\n"
    "ShowCamera\nCameraMotion\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n";

class TorpedoTest : public MunitionTest {
 protected:
  void SetUp() override {
    MunitionTest::SetUp();
    g_worldSettings.obj_torpedo.model = kCube;
    auto* scene = new Scene;
    SceneCreate(scene, kLaunchScene);
    ASSERT_TRUE(SceneIsValid(scene));
    g_torpedoes.launchScene = scene;
    ASSERT_EQ(BuildTorpedoPool(nullptr), kResultOk);
  }
  void TearDown() override {
    if (g_torpedoes.launchScene) {
      SceneDestroy(g_torpedoes.launchScene);
      delete g_torpedoes.launchScene;
      g_torpedoes.launchScene = nullptr;
    }
    MunitionTest::TearDown();
  }

  // A torpedo already out of its tube: launched without a launcher, it runs from the
  // point along the heading from its first frame on.
  Torpedo* Running(const Vec3& at, float heading, float speed, GameObject* target = nullptr) {
    Torpedo* t = LaunchTorpedo(nullptr, nullptr, 1, target);
    EXPECT_NE(t, nullptr);
    Mat34& M = t->Matrix();
    M = kMat34Identity;
    MatrixFromAngles(&M, 0.0f, heading, 0.0f);
    M.SetTranslation(at);
    t->speed = speed;
    Frame(40);
    EXPECT_EQ(t->state, kTorpedoRunning);
    return t;
  }
  // A boat at rest on the water, facing along `forward`.
  Stub* Boat(const Vec3& at, const Vec3& forward = {0, 0, 1}) {
    Stub* b = AddStub(kObjectPtBoat, at);
    b->Place(at, forward);
    return b;
  }
  // Frames until the launch is over.
  static void OutOfTheTube(Torpedo* t) {
    for (int i = 0; i < 60 && t->state == kTorpedoLaunching; ++i) Frame(40);
    EXPECT_EQ(t->state, kTorpedoRunning);
  }
};

TEST_F(TorpedoTest, TubeOneLeavesFromNodeTwoAndEveryOtherTubeFromNodeThree) {
  struct Case {
    std::uint8_t tube;
    float x;
  };
  for (const Case& c : {Case{1, 1.0f}, Case{2, -1.0f}, Case{0, -1.0f}, Case{7, -1.0f}}) {
    Mat34 m;
    TorpedoTubeMatrix(nullptr, &m, 0, c.tube);
    EXPECT_FLOAT_EQ(m[9], c.x) << int(c.tube);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    TorpedoTubeMatrix(nullptr, &m, 1000, c.tube);
    EXPECT_FLOAT_EQ(m[11], 2.0f);
  }
}

TEST_F(TorpedoTest, TheLaunchFollowsTheTubeInTheBoatsFrameSplashesOnceAndLeavesLevel) {
  Stub* boat = Boat({250, 0, 50}, {1, 0, 0});  // facing +x: the boat's +z
  Torpedo* t = LaunchTorpedo(nullptr, boat, 2, nullptr);  // the first of two: node 3
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->state, kTorpedoLaunching);
  EXPECT_FLOAT_EQ(t->rangeLeft, 1000.0f);
  Frame(40);
  // Node 3 at 40 ms: (-1, 0.96, 0.08) of the boat, whose right is -z.
  EXPECT_NEAR(t->Position().x, 250.08f, 1e-4f);
  EXPECT_NEAR(t->Position().y, 0.96f, 1e-4f);
  EXPECT_NEAR(t->Position().z, 51.0f, 1e-4f);
  EXPECT_EQ(t->speed, 0.0f);  // the first frame has nothing to measure from
  Frame(40);
  EXPECT_NEAR(t->speed, std::sqrt(0.04f * 0.04f + 0.08f * 0.08f) / 0.04f, 1e-3f);
  OutOfTheTube(t);
  EXPECT_EQ(t->launchTimer, 0);
  EXPECT_EQ(Pyros<PyroSplash>().size(), 1u);
  const Mat34& M = t->Matrix();
  EXPECT_NEAR(M[6], 1.0f, 1e-5f);  // level, along the boat's heading
  EXPECT_NEAR(M[7], 0.0f, 1e-6f);
  EXPECT_NEAR(M[4], 1.0f, 1e-6f);
  // The wake starts where the run did, a frame's run behind.
  EXPECT_NEAR(t->lastWakePoint.x, t->Position().x - 0.04f * t->speed, 1e-4f);
}

TEST_F(TorpedoTest, DamageIsDealtWhereTheTargetIsSimulatedElseWhereTheLauncherIs) {
  struct Case {
    bool target;
    int targetLocal, launcherLocal;
    int local;
  };
  const Case cases[] = {{true, 1, 0, 1}, {true, 0, 1, 0}, {false, 0, 1, 1}, {false, 0, 0, 0}};
  for (const Case& c : cases) {
    Stub* boat = Boat({250, 0, 50});
    boat->local = c.launcherLocal;
    boat->record.colour = 5;
    boat->record.team = 1;
    StubVehicle* v = AddVehicle({250, 0, 200}, kObjectPtBoat);
    v->local = c.targetLocal;
    Torpedo* t = LaunchTorpedo(nullptr, boat, 1, c.target ? v : nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsLocal(), c.local) << c.target << c.targetLocal << c.launcherLocal;
    EXPECT_EQ(t->target, c.target ? v->handle : 0u);
    EXPECT_EQ(t->record.colour, 5);
    EXPECT_EQ(t->record.team, 1);
    t->RemoveFromPlay();
    world_->vehicles.objects.clear();
  }
}

TEST_F(TorpedoTest, ATargetMoreThanOneAboveTheWaterIsDroppedInTheFirstRunningFrame) {
  struct Case {
    std::uint32_t kind;
    float height;  // of the origin; the cube's bottom lies 1 below it
    bool kept;
  };
  const Case cases[] = {{kObjectHeli, 30.0f, false}, {kObjectPtBoat, 0.5f, true}, {kObjectTank, 2.1f, false},
                        {kObjectTank, 1.9f, true}};
  for (const Case& c : cases) {
    StubVehicle* v = AddVehicle({280, c.height, 200}, c.kind);
    Torpedo* t = Running({250, -0.6f, 50}, 0.0f, 10.0f, v);
    EXPECT_EQ(t->target != 0, c.kept) << c.kind << " at " << c.height;
    if (c.kept) EXPECT_GT(t->Matrix()[6], 0.0f);  // turning toward it, to the east
    t->RemoveFromPlay();
    world_->vehicles.objects.clear();
  }
}

TEST_F(TorpedoTest, ItSpeedsUpToItsMaximumAndEndsAtTheFirstTickPastItsRange) {
  Stub* boat = Boat({250, 0, 50}, {1, 0, 0});
  Torpedo* t = LaunchTorpedo(nullptr, boat, 1, nullptr);
  OutOfTheTube(t);
  t->speed = 20.0f;  // as it left the tube
  const float x0 = t->Position().x, left0 = t->rangeLeft;
  const ObjectHandle h = t->handle;
  int ticks = 0;
  float left = 0.0f, x = x0;
  while (ObjectByHandle(h) && ticks < 400) {
    Frame(125);
    left = t->rangeLeft;
    x = t->Position().x;
    Tick();
    ++ticks;
    if (ticks == 48) EXPECT_FLOAT_EQ(t->speed, 80.0f);  // 6 seconds
    if (ObjectByHandle(h)) {
      EXPECT_GT(left, 0.0f);
      EXPECT_TRUE(boat->notified.empty());
    }
  }
  EXPECT_LE(left, 0.0f);
  EXPECT_EQ(boat->notified, std::vector<int>{kNotifyTorpedoRange});
  EXPECT_NEAR(x - x0, left0 - left, 0.01f);
  EXPECT_LT(-left, 80.0f * 0.125f);  // less than a frame's run past it
}

TEST_F(TorpedoTest, ItRunsAgroundOnlyAboveHalfAUnitBelowTheSurfaceAndFloatsUpMeanwhile) {
  // The bank falls 1.5 a unit from 10 at x 160 to -5 at x 170.
  const auto bankAt = [](float h) { return 160.0f + (10.0f - h) / 1.5f; };
  struct Case {
    float ground, y;
    bool aground;
  };
  const Case cases[] = {{-0.55f, -0.6f, false}, {-0.4f, -0.45f, true}, {-5.0f, -0.45f, false}};
  for (const Case& c : cases) {
    Stub* boat = Boat({300, 0, 300});
    const float x = bankAt(c.ground);
    ASSERT_NEAR(TerrainHeight(TerrainBoundMap(), x, 150.0f), c.ground, 1e-3f);
    Torpedo* t = LaunchTorpedo(nullptr, nullptr, 1, nullptr);
    t->launcher = boat->handle;
    t->state = kTorpedoRunning;
    t->nextWakeTime = 1 << 30;
    t->Matrix() = kMat34Identity;
    t->Matrix().SetTranslation({x, c.y, 150.0f});
    const ObjectHandle h = t->handle;
    PyroListClear();
    Frame(40);
    EXPECT_EQ(ObjectByHandle(h) == nullptr, c.aground) << c.ground << " " << c.y;
    if (c.aground) {
      EXPECT_EQ(boat->notified, std::vector<int>{kNotifyTorpedoAground});
      EXPECT_EQ(Pyros<PyroSplash>().size(), 1u);
    } else {
      EXPECT_NEAR(t->Position().y, c.y + 0.2f * 0.04f, 1e-5f);  // 0.2 a second toward the surface
      t->RemoveFromPlay();
    }
  }
}

TEST_F(TorpedoTest, AWakeLeftBehindCatchesUpOneSpacingAtATime) {
  Torpedo* t = Running({250, -0.5f, 50}, 0.0f, 0.0f);
  t->lastWakePoint = {250, 0.1f, 46.5f};  // 3.5 spacings behind
  t->nextWakeTime = 0;
  PyroListClear();
  Frame(40);
  const auto eddies = Pyros<PyroEddy>();
  ASSERT_EQ(eddies.size(), 12u);
  const float zs[4] = {47.5f, 48.5f, 49.5f, 50.0f};
  for (std::size_t i = 0; i < eddies.size(); ++i) {
    EXPECT_NEAR(eddies[i]->position.z, zs[i / 3], 1e-4f) << i;
    EXPECT_NEAR(eddies[i]->position.y, 0.1f, 1e-6f);
    const int life = eddies[i]->endTime - eddies[i]->startTime;
    EXPECT_GE(life, 250);
    EXPECT_LT(life, 350);
  }
  const int now = int(g_worldSettings.gameTimeMs);
  EXPECT_GE(t->nextWakeTime, now + 40);
  EXPECT_LT(t->nextWakeTime, now + 70);
  EXPECT_FLOAT_EQ(t->lastWakePoint.z, 50.0f);
  // A spacing of nothing lays at the torpedo at once instead of never catching up.
  g_worldSettings.pyro_prop_wash.space_between_eddies = 0.0f;
  t->lastWakePoint = {250, 0.1f, 0.0f};
  t->nextWakeTime = 0;
  Frame(40);
  EXPECT_FLOAT_EQ(t->lastWakePoint.z, 50.0f);
}

// What is only drawn never draws from the simulation's generator: a second of a
// torpedo's wake and of a water effect with its whirlpools, in frames of 10 and of 40
// ms (so with draws of their own that differ in number), leaves it where it was.
TEST_F(TorpedoTest, TheWakeAndTheWaterEffectLeaveTheSimulationsGeneratorAlone) {
  for (const int frameMs : {10, 40}) {
    SCOPED_TRACE(testing::Message() << frameMs << " ms frames");
    PyroListClear();
    Torpedo* t = Running({250, -0.5f, 50}, 0.0f, 80.0f);
    SpawnWaterPyro({280, 0, 50}, 4.0f, 100, 1500, nullptr);
    RandomSeed(4711);
    for (int ms = 0; ms < 1000; ms += frameMs) {
      Frame(frameMs);
      PyroListUpdate();
    }
    EXPECT_EQ(RandomState(), 4711u);
    EXPECT_GT(Pyros<PyroEddy>().size(), 20u) << "the wake was not laid";
    EXPECT_GT(Pyros<PyroWhirlpool>().size(), 4u) << "the water effect made no whirlpools";
    t->RemoveFromPlay();
  }
}

TEST_F(TorpedoTest, AHitCostsTheTargetItsDamageOnlyOnTheTargetsMachine) {
  for (const int local : {1, 0}) {
    Stub* boat = Boat({250, 0, 50});
    StubVehicle* v = AddVehicle({256, 0.0f, 120}, kObjectPtBoat);
    v->local = local;
    Torpedo* t = LaunchTorpedo(nullptr, boat, 1, v);
    OutOfTheTube(t);
    const ObjectHandle h = t->handle;
    for (int i = 0; i < 200 && ObjectByHandle(h); ++i) Step();
    EXPECT_EQ(ObjectByHandle(h), nullptr);
    EXPECT_EQ(boat->notified, std::vector<int>{kNotifyTorpedoObject}) << local;
    EXPECT_EQ(v->damage, local ? std::vector<int>{50} : std::vector<int>{}) << local;
    EXPECT_FALSE(Pyros<PyroSplash>().empty());
    world_->vehicles.objects.clear();
  }
}

TEST_F(TorpedoTest, ABuildingInItsWayIsDamagedOnlyWhereTheTorpedoIsLocal) {
  AddComplex({252, -5.0f, 100}, &kind_);
  for (const int local : {1, 0}) {
    kind_.calls.clear();
    Stub* boat = Boat({250, 0, 50});
    boat->local = local;
    Torpedo* t = LaunchTorpedo(nullptr, boat, 1, nullptr);
    OutOfTheTube(t);
    const ObjectHandle h = t->handle;
    for (int i = 0; i < 200 && ObjectByHandle(h); ++i) Step();
    EXPECT_EQ(ObjectByHandle(h), nullptr);
    EXPECT_EQ(boat->notified, std::vector<int>{kNotifyTorpedoBuilding}) << local;
    ASSERT_EQ(kind_.calls.size(), local ? 1u : 0u);
    if (local) EXPECT_EQ(kind_.calls[0].damage, 50);
  }
}

TEST_F(TorpedoTest, WithoutTheLaunchSceneThePoolIsNotBuiltAndTheStartSaysWhy) {
  SceneDestroy(g_torpedoes.launchScene);
  delete g_torpedoes.launchScene;
  g_torpedoes.launchScene = nullptr;
  FileService* files = g_fileService;
  g_fileService = nullptr;
  testsupport::ClearConsoleLines();
  EXPECT_EQ(BuildTorpedoPool(nullptr), kResultFail);
  g_fileService = files;
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: Can't load the torpedo launch scene \"Scenes\\ptboat.lws\""))
      << testsupport::ConsoleText();
  EXPECT_EQ(g_torpedoes.count, 0);
  EXPECT_EQ(LaunchTorpedo(nullptr, nullptr, 1, nullptr), nullptr);
}

TEST_F(TorpedoTest, ThePoolHoldsThirtyTwoAndAFullPoolLaunchesNothing) {
  EXPECT_EQ(g_torpedoes.count, kTorpedoPoolSize);
  for (int i = 0; i < kTorpedoPoolSize; ++i) ASSERT_NE(LaunchTorpedo(nullptr, nullptr, 1, nullptr), nullptr);
  EXPECT_EQ(LaunchTorpedo(nullptr, nullptr, 1, nullptr), nullptr);
}

}  // namespace
}  // namespace munitiontest
