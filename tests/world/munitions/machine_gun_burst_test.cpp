// Machine-gun bursts: the shot interval and the trigger, the water plane and the
// terrain walk, what a shot may damage from which owner, the notify codes, the tracer
// column and the impact sound that follows or restarts.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/sound/sound_manager.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/vehicle/tracer_pyro.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

class BurstTest : public MunitionTest {
 protected:
  void TearDown() override {
    MachineGunBurstFree(&burst_);
    MunitionTest::TearDown();
  }
  // A gun on an owner of the type at p, aimed along `forward`.
  Stub* Gun(std::uint32_t type, const Vec3& p, const Vec3& forward, float range = 60.0f) {
    Stub* owner = AddStub(type, p);
    owner->Place(p, forward);
    MachineGunBurstInit(&burst_);
    MachineGunBurstStart(&burst_, owner, {0, 0, 0}, range, 100, 7);
    return owner;
  }
  static void At(std::uint32_t ms) { g_worldSettings.gameTimeMs = ms; }

  MachineGunBurst burst_{};
};

TEST_F(BurstTest, FiresAtOnceThenNoSoonerThanTheIntervalAndTheTriggerKeepsItRunning) {
  Gun(kObjectJeep, {50, 20, 50}, {0, 0, 1});
  struct Step {
    std::uint32_t time;
    int firing;
    int fired;
  };
  const Step steps[] = {
      {10000, 1, 1}, {10050, 1, 0}, {10099, 1, 0}, {10100, 1, 1},
      // Released and pressed again: still one interval after the last shot.
      {10120, 0, 0}, {10150, 1, 0}, {10200, 1, 1}, {10700, 1, 1}, {10710, 1, 0},
  };
  for (const Step& s : steps) {
    At(s.time);
    EXPECT_EQ(MachineGunBurstStep(&burst_, s.firing), s.fired) << s.time;
  }
}

TEST_F(BurstTest, AShotIntoTheWaterEndsOnThePlaneWithCodeZero) {
  // Over water whose bed lies at -5: the shot stops at y 0, 5 / sin 45 degrees away.
  Stub* owner = Gun(kObjectPtBoat, {250, 5, 100}, {0, -1, 1});
  At(10000);
  ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
  EXPECT_EQ(owner->notified, std::vector<int>{kBurstMetGround});
  const auto flak = Pyros<PyroFlak>();
  ASSERT_EQ(flak.size(), 1u);
  EXPECT_NEAR(flak[0]->position.y, 0.0f, 1e-4f);
  EXPECT_NEAR(flak[0]->position.z, 105.0f, 1e-3f);
  const auto tracers = Pyros<PyroTracer>();
  ASSERT_EQ(tracers.size(), 1u);
  EXPECT_NEAR(tracers[0]->remaining, 5.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(BurstTest, AShotFromUnderTheWaterStopsWhereItStarts) {
  // Rising or sinking from below the plane, its crossing lies 1000 ahead or behind the
  // gun: the shot ends at the gun, on the plane, with one tracer.
  const float rises[] = {0.001f, -0.001f, 0.0f};
  std::uint32_t t = 10000;
  for (float rise : rises) {
    SCOPED_TRACE(rise);
    Stub* owner = Gun(kObjectPtBoat, {250, -1, 100}, Vec3Normalize(Vec3{0, rise, 1}));
    const std::size_t tracersBefore = Pyros<PyroTracer>().size(), flakBefore = Pyros<PyroFlak>().size();
    At(t += 1000);
    ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
    EXPECT_EQ(owner->notified.back(), kBurstMetGround);
    const auto flak = Pyros<PyroFlak>();
    ASSERT_EQ(flak.size(), flakBefore + 1);
    EXPECT_NEAR(flak.back()->position.z, 100.0f, 1e-3f);
    EXPECT_NEAR(flak.back()->position.y, 0.0f, 1e-4f);
    EXPECT_EQ(Pyros<PyroTracer>().size(), tracersBefore + 1);
  }
}

TEST_F(BurstTest, AShotThatMeetsNothingCoversItsRangeWithTracersSpacedByTheSetting) {
  Stub* owner = Gun(kObjectJeep, {50, 30, 50}, {0, 0, 1});
  ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
  EXPECT_EQ(owner->notified, std::vector<int>{kBurstMetNothing});
  EXPECT_TRUE(Pyros<PyroFlak>().empty());
  const auto tracers = Pyros<PyroTracer>();
  ASSERT_EQ(tracers.size(), 3u);
  const float remaining[] = {60, 35, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(tracers[std::size_t(i)]->remaining, remaining[i]) << i;
    EXPECT_NEAR(tracers[std::size_t(i)]->position.z, 50.0f + 25.0f * float(i), 1e-3f) << i;
  }
  // A spacing of 0 would never end the column: the first tracer only.
  g_worldSettings.pyro_tracer.distance = 0.0f;
  At(20000);
  ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
  EXPECT_EQ(Pyros<PyroTracer>().size(), 4u);
}

TEST_F(BurstTest, AShotIntoTheHillsideStopsAtTheTerrainWalk) {
  // From the water towards the shore, which rises from -5 at x 170 to 10 at x 160.
  Stub* owner = Gun(kObjectPtBoat, {200, 8, 100}, {-1, 0, 0});
  ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
  EXPECT_EQ(owner->notified, std::vector<int>{kBurstMetGround});
  const auto flak = Pyros<PyroFlak>();
  ASSERT_EQ(flak.size(), 1u);
  // Probes every 5 units from x 200: at x 165 the ground (2.5) is still below the
  // shot; at x 160 it stands at 10.
  EXPECT_NEAR(flak[0]->position.x, 160.0f, 1e-3f);
  EXPECT_NEAR(flak[0]->position.y, kLand, 1e-3f);
  EXPECT_NEAR(Pyros<PyroTracer>()[0]->remaining, 40.0f, 1e-3f);
}

TEST_F(BurstTest, OnlyAnOwnerSimulatedHereDamagesWhatItHitsAndTheEffectsAreTheSame) {
  for (const int local : {1, 0}) {
    PyroListClear();
    Stub* target = AddStub(21, {50, 20, 90}, &world_->wrecks);
    Stub* owner = Gun(kObjectJeep, {50, 20, 50}, {0, 0, 1});
    owner->local = local;
    At(10000 + std::uint32_t(local) * 1000);
    ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
    EXPECT_EQ(owner->notified, std::vector<int>{kBurstMetObject}) << local;
    EXPECT_EQ(target->damage, local ? std::vector<int>{7} : std::vector<int>{}) << local;
    ASSERT_EQ(Pyros<PyroFlak>().size(), 1u) << local;
    EXPECT_NEAR(Pyros<PyroFlak>()[0]->position.z, 89.0f, 1e-3f);
    EXPECT_EQ(Pyros<PyroTracer>().size(), 2u) << local;  // 39 long
    world_->wrecks.objects.clear();
  }
}

TEST_F(BurstTest, BuildingsTakeDamageOnlyFromLocalVehiclesAndAGunTowerStillReportsThem) {
  struct Case {
    std::uint32_t type;
    int local;
    std::size_t hits;
  };
  const Case cases[] = {{kObjectJeep, 1, 1}, {kObjectJeep, 0, 0}, {5, 1, 0}};
  AddComplex({50, kLand, 90}, &kind_);
  for (const Case& c : cases) {
    kind_.calls.clear();
    Stub* owner = Gun(c.type, {50, 15, 50}, {0, 0, 1});
    owner->local = c.local;
    owner->record.colour = 4;
    At(10000 + c.type * 1000 + std::uint32_t(c.local));
    ASSERT_EQ(MachineGunBurstStep(&burst_, 1), 1);
    EXPECT_EQ(owner->notified, std::vector<int>{kBurstMetBuilding}) << c.type;
    ASSERT_EQ(kind_.calls.size(), c.hits) << c.type << " " << c.local;
    if (c.hits) {
      EXPECT_EQ(kind_.calls[0].damage, 7);
      EXPECT_EQ(kind_.calls[0].colour, 4);
    }
    // The impact stands 0.3 out of the wall the shot met.
    const auto flak = Pyros<PyroFlak>();
    ASSERT_FALSE(flak.empty());
    EXPECT_NEAR(flak.back()->position.z, 84.7f, 1e-3f);
  }
}

// The impact sound follows the impacts while they stay within 5 units and restarts at
// the new point beyond.
class BurstSoundTest : public BurstTest {
 protected:
  void SetUp() override {
    BurstTest::SetUp();
    soundtest::g_files = {{"hit", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(g_soundManager.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    hit_ = g_soundManager.SoundCreate("hit");
    ASSERT_NE(hit_, nullptr);
    g_worldSettings.sfx.gun_hit = hit_;
    g_worldSettings.sfx.gun_fire = hit_;
  }
  void TearDown() override {
    MachineGunBurstFree(&burst_);
    g_soundManager.SoundManagerFree();
    SetSoundFileReader(nullptr);
    BurstTest::TearDown();
  }
  Sound* hit_ = nullptr;
};

TEST_F(BurstSoundTest, TheImpactSoundIsKeptWithinFiveUnitsAndRestartedBeyond) {
  Stub* owner = Gun(kObjectJeep, {50, 20, 50}, {0, -1, 0});
  // A listener at the impacts, so that the voices really play.
  const ::Frame ear = soundtest::At(50, kLand, 50);
  SoundListener* listener = g_soundManager.SoundAddListener(&ear);
  const auto shoot = [&](float x, std::uint32_t at) {
    owner->Place({x, 20, 50}, {0, -1, 0});
    At(at);
    EXPECT_EQ(MachineGunBurstStep(&burst_, 1), 1);
    g_soundManager.SoundManagerUpdate();
  };
  shoot(50.0f, 10000);
  Sound* first = burst_.hitVoice;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(burst_.fireVoice, nullptr);
  EXPECT_EQ(first->position, &burst_.impactPoint.x);
  shoot(54.9f, 10100);
  EXPECT_EQ(burst_.hitVoice, first);
  EXPECT_NEAR(burst_.impactPoint.x, 54.9f, 1e-4f);
  EXPECT_EQ(first->looping, 1);
  shoot(60.0f, 10200);
  ASSERT_NE(burst_.hitVoice, nullptr);
  EXPECT_NE(burst_.hitVoice, first);
  EXPECT_EQ(first->looping, 0);  // released: left to finish where it was
  EXPECT_NEAR(first->ownPosition[0], 54.9f, 1e-4f);

  // Releasing the trigger stops both sounds; a shot into nothing stops the impact's.
  EXPECT_EQ(MachineGunBurstStep(&burst_, 0), 0);
  EXPECT_EQ(burst_.hitVoice, nullptr);
  EXPECT_EQ(burst_.fireVoice, nullptr);
  owner->Place({60, 20, 50}, {0, 1, 0});
  At(10300);
  EXPECT_EQ(MachineGunBurstStep(&burst_, 1), 1);
  EXPECT_EQ(burst_.hitVoice, nullptr);
  EXPECT_NE(burst_.fireVoice, nullptr);
  g_soundManager.SoundRemoveListener(listener);
}

}  // namespace
}  // namespace munitiontest
