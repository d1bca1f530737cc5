// Missiles, rockets and mortar shells: the parameter blocks by kind, homing, range and
// flight time, locality, the missile lock count, water and ground impacts, the end
// actions, the turret rocket's damage rules and the blast rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/vehicle/engine_flame_pyro.h"
#include "game/world/effects/water/splash_pyros.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

// A complex kind of a given id that records building damage.
class KindOf : public FakeKind {
 public:
  // Only the id is replaced; the recording of damage calls is inherited, so one test can tell
  // several complex kinds apart and still read what each was told.
  explicit KindOf(int id) : id_(id) {}
  int KindId() const override { return id_; }

 private:
  int id_;
};

// ---------------------------------------------------------------------------
// Missiles

using MissileTest = MunitionTest;

// Runs ticks without frames, which separates the range count from movement: the speed and the
// range left change while the missile stays where it was launched.
TEST_F(MissileTest, WithoutATargetItFliesStraightSpeedsUpAndEndsAtTheTickPastItsRange) {
  // This refers to the live global settings. They have to be changed before the launch, which
  // reads the range from them, and the fixture's TearDown puts the saved copy back.
  auto& s = g_worldSettings.obj_missile;
  s.std_range = 100.0f;
  s.std_max_speed = 50.0f;
  // A thrust of 100 a second over a 125 ms tick adds 12.5, so the cap of 50 is reached on the
  // fourth tick.
  s.std_thrust = 100.0f;
  Stub* launcher = AddStub(4, {50, 30, 50});
  Missile* m = LaunchMissile(nullptr, 0, {50, 30, 50}, {0, 0, 2}, launcher, kMissileStd, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->rangeLeft, 100.0f);
  EXPECT_EQ(m->IsLocal(), 1);  // the launcher's
  const ObjectHandle handle = m->handle;
  // Speeds 12.5, 25, 37.5, then 50: 9.375 units in three ticks, 6.25 a tick after;
  // after the 18th tick less than nothing is left, and the 19th ends it.
  int ticks = 0;
  // The handle stops resolving when the missile ends, which is the loop's exit. The cap of 100
  // turns a missile that never ends into a failed count instead of a hang.
  while (ObjectByHandle(handle) && ticks < 100) {
    Tick();
    ++ticks;
    if (ticks == 3) EXPECT_FLOAT_EQ(m->speed, 37.5f);
  }
  // 100 less 9.375 leaves 90.625, which is 14.5 ticks at 6.25. The 15th of those, the 18th in all,
  // takes the count below zero, and the check on the next tick ends the flight.
  EXPECT_EQ(ticks, 19);
  EXPECT_EQ(launcher->notified, std::vector<int>{kNotifyMissileRange});
  ASSERT_EQ(Pyros<PyroSmall1>().size(), 1u);
  EXPECT_NEAR(Pyros<PyroSmall1>()[0]->position.z, 50.0f, 1e-4f);  // ticks do not move it
  // The launch direction was {0, 0, 2}, so a 1 here shows that it was normalised. The pointer is
  // read after the handle has died, which relies on the pool keeping the slot's storage.
  EXPECT_NEAR(m->Matrix()[8], 1.0f, 1e-6f);
}

// Runs the same shot twice with the target's and the launcher's locality swapped. The notification
// arrives both times, but the damage follows the target's machine alone.
TEST_F(MissileTest, ItHomesOnItsTargetAndOnlyTheTargetsMachineDealsTheDamage) {
  for (const int local : {1, 0}) {
    StubVehicle* target = AddVehicle({100, 30, 140});
    target->local = local;
    Stub* launcher = AddStub(kObjectJet, {100, 30, 50});
    launcher->local = 1 - local;  // the launcher's machine does not decide
    const Vec3 v = {0, 0, 60};
    // Launched off to the side: the turn rate brings it round.
    Missile* m = LaunchMissile(nullptr, target->handle, {90, 30, 60}, {0, 0, 1}, launcher, kMissileStd, &v);
    ASSERT_NE(m, nullptr);
    // With a live target the missile takes its locality from the target. Without one, as in the
    // test above, it takes the launcher's.
    EXPECT_EQ(m->IsLocal(), local);
    const ObjectHandle handle = m->handle;
    // Each step is a frame, which moves the missile, followed by a tick. Eighty of them allow ten
    // seconds for the turn and the hit.
    for (int i = 0; i < 80 && ObjectByHandle(handle); ++i) Step();
    EXPECT_EQ(ObjectByHandle(handle), nullptr) << local;
    EXPECT_EQ(launcher->notified, std::vector<int>{kNotifyMissileObject}) << local;
    EXPECT_EQ(target->damage, local ? std::vector<int>{10} : std::vector<int>{}) << local;
    // The lock raised at the launch is given back when the missile hits, whichever machine deals
    // the damage.
    EXPECT_EQ(target->missileLocks, 0);
    // Takes the first target out of the list the casts search. The second pass puts its vehicle at
    // the same spot, and its missile could otherwise strike the old one.
    world_->vehicles.objects.clear();
  }
}

// The missile has to remember whether it raised the lock. Judging by the target's state at removal
// would be wrong in both directions here, because the vehicle dies between the two launches.
TEST_F(MissileTest, TheLockCountGoesUpOnlyForALiveTargetAndDownOnlyForTheMissileThatRaisedIt) {
  StubVehicle* target = AddVehicle({100, 60, 300});
  Missile* live = LaunchMissile(nullptr, target->handle, {100, 60, 50}, {0, 0, 1}, nullptr, kMissileStd, nullptr);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(target->missileLocks, 1);
  // The vehicle still resolves by its handle; having no hit points is what keeps the next launch
  // from raising the count.
  target->hitPoints = 0;
  Missile* late = LaunchMissile(nullptr, target->handle, {100, 60, 50}, {0, 0, 1}, nullptr, kMissileStd, nullptr);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(target->missileLocks, 1);
  // The missile fired at the dead vehicle takes no lock away when it goes.
  late->RemoveFromPlay();
  EXPECT_EQ(target->missileLocks, 1);
  live->RemoveFromPlay();
  EXPECT_EQ(target->missileLocks, 0);
  // Removal also clears the target handle, so a missile out of play no longer refers to the
  // vehicle whose lock it gave back.
  EXPECT_EQ(live->target, 0u);
}

// The launcher is told of a ground impact in all three cases; only the effect differs between
// water, water with a splash scale of zero, and land.
TEST_F(MissileTest, WaterGivesASplashAtATenthAboveItLandADustCloudAndSplashScaleZeroNothing) {
  struct Case {
    float x;
    float splash;
    std::size_t splashes, dust;
    float height;
  };
  // An x of 250 is over water, whose surface is at 0, so the ring lies at 0.1. An x of 80 is over
  // land at 10, so the dust lies at 10.1. The height of the middle case is not checked, since
  // nothing appears there.
  const Case cases[] = {{250, 1.0f, 1, 0, 0.1f}, {250, 0.0f, 0, 0, 0.0f}, {80, 1.0f, 0, 1, kLand + 0.1f}};
  for (const Case& c : cases) {
    // Effects from the case before would otherwise be counted again, as the pyro list lasts for
    // the whole test.
    PyroListClear();
    g_worldSettings.obj_missile.asv_splash_scale = c.splash;
    Stub* launcher = AddStub(kObjectAsv, {c.x, 20, 50});
    const Vec3 down = {0, -100, 0};
    Missile* m = LaunchMissile(nullptr, 0, {c.x, 20, 50}, {0, -1, 0}, launcher, kMissileAsv, &down);
    ASSERT_NE(m, nullptr);
    const ObjectHandle h = m->handle;
    for (int i = 0; i < 20 && ObjectByHandle(h); ++i) Frame(40);
    EXPECT_EQ(launcher->notified, std::vector<int>{kNotifyMissileGround}) << c.x;
    const auto rings = Pyros<PyroSplashRing>();
    EXPECT_EQ(Pyros<PyroSplash>().size(), c.splashes) << c.x << " " << c.splash;
    EXPECT_EQ(Pyros<PyroDust>().size(), c.dust) << c.x;
    if (c.splashes) {
      // A fatal check, because the next line indexes the first ring.
      ASSERT_FALSE(rings.empty());
      EXPECT_NEAR(rings[0]->position.y, c.height, 1e-4f);
    }
    if (c.dust) EXPECT_NEAR(Pyros<PyroDust>()[0]->position.y, c.height, 1e-3f);
  }
}

// At the end of its range this kind is handed over to the mortar shell pool instead of ending in a
// small blast. Owner, locality and speed must survive the change.
TEST_F(MissileTest, AnAsvMissilePastItsRangeBecomesAnAsvShellWithItsVelocity) {
  g_worldSettings.obj_missile.asv_range = 1.0f;
  Stub* launcher = AddStub(kObjectAsv, {50, 80, 50});
  // A remote launcher, so that the shell's locality below has to come through the missile and
  // cannot be a default of 1.
  launcher->local = 0;
  const Vec3 v = {0, 0, 40};
  Missile* m = LaunchMissile(nullptr, 0, {50, 80, 50}, {0, 0, 1}, launcher, kMissileAsv, &v);
  ASSERT_NE(m, nullptr);
  Tick();
  // The first tick flies about 5 units at 40 a second and overdraws the range of 1; the second
  // finds less than nothing left and makes the shell.
  Tick();
  EXPECT_EQ(ActiveCount(g_missileManager), 0);
  ASSERT_EQ(ActiveCount(g_mortarShellManager), 1);
  auto* shell = g_mortarShellManager->active.FirstOwner<MortarShell>();
  EXPECT_EQ(shell->kind, kMortarAsv);
  EXPECT_EQ(shell->owner, launcher->handle);
  EXPECT_EQ(shell->IsLocal(), 0);
  // The missile flies along z, so its whole speed appears in that one component. It is read from
  // the missile after it has left play.
  EXPECT_NEAR(shell->launchVelocity.z, m->speed, 1e-4f);
  EXPECT_TRUE(Pyros<PyroSmall1>().empty());
}

// Gives each kind a different model number, so the model on the record shows which block of
// settings the launch read.
TEST_F(MissileTest, TheBlocksOfEachKindAndTheFlameLengthFromTheThrust) {
  auto& s = g_worldSettings.obj_missile;
  s.std_model = 11;
  s.jet_model = 12;
  s.sub_model = 15;
  s.jet_thrust = 60.0f;
  s.std_thrust = 30.0f;
  s.jet_range = 321.0f;
  Missile* jet = LaunchMissile(nullptr, 0, {50, 60, 50}, {0, 0, 1}, nullptr, kMissileJet, nullptr);
  Missile* sub = LaunchMissile(nullptr, 0, {50, 60, 60}, {0, 0, 1}, nullptr, kMissileSub, nullptr);
  Missile* odd = LaunchMissile(nullptr, 0, {50, 60, 70}, {0, 0, 1}, nullptr, 9, nullptr);
  ASSERT_TRUE(jet && sub && odd);
  EXPECT_EQ(jet->record.parts[0].model, 12u);
  EXPECT_FLOAT_EQ(jet->rangeLeft, 321.0f);
  // The jet block's thrust of 60 gives a length of 2.0.
  EXPECT_FLOAT_EQ(jet->flameLength, 2.0f);
  EXPECT_EQ(sub->record.parts[0].model, 15u);
  EXPECT_EQ(odd->record.parts[0].model, 11u);  // a kind past the table flies as std
  // The jet's flame and no smoke; the sub neither.
  const auto flames = Pyros<PyroEngineFlame>();
  // Three missiles but two flames: the jet's and the odd kind's, which gets the std effects along
  // with the std model.
  ASSERT_EQ(flames.size(), 2u);
  // Compares addresses: the flame points at the missile's own length and does not copy it. Pyros
  // come oldest first, so the jet's is at index 0.
  EXPECT_EQ(flames[0]->flameLength, &jet->flameLength);
  EXPECT_EQ(Pyros<PyroSmokeJetSource>().size(), 1u);  // the odd kind's std smoke
}

// The warning needs both an aircraft as the target and a launcher that is not of type 4. The last
// two cases each break one of these conditions.
TEST_F(MissileTest, TheComputerPlayersAircraftIsWarnedOfMissilesButNotOfSamSites) {
  ComputerPlayer cp(3);
  Participant side;
  cp.participant = &side;
  g_computerPlayer = &cp;
  struct Case {
    std::uint32_t targetType, launcherType;
    std::uint8_t warned;
  };
  const Case cases[] = {{kObjectHeli, kObjectJet, 1}, {kObjectJet, 3, 1}, {kObjectHeli, 4, 0}, {kObjectTank, kObjectJet, 0}};
  for (const Case& c : cases) {
    // The flag is cleared for each case, since a warning from the case before would hide a missing
    // one.
    cp.strategy.missileIncoming = 0;
    StubVehicle* v = AddVehicle({100, 60, 200}, c.targetType);
    // Making the new vehicle the current one also keeps missiles still in flight at an earlier
    // vehicle from raising the flag in the cases that expect none.
    side.currentVehicle = v;
    Stub* launcher = AddStub(c.launcherType, {100, 60, 50});
    ASSERT_NE(LaunchMissile(nullptr, v->handle, {100, 60, 50}, {0, 0, 1}, launcher, kMissileStd, nullptr), nullptr);
    Tick();
    EXPECT_EQ(cp.strategy.missileIncoming, c.warned) << c.targetType << " from " << c.launcherType;
  }
  // The player is a local of this test and the fixture does not reset the global, so it must be
  // cleared before the pointer dangles.
  g_computerPlayer = nullptr;
}

// ---------------------------------------------------------------------------
// Rockets

using RocketTest = MunitionTest;

// The flight time is fixed at the launch as range over speed in milliseconds, then counted down by
// 125 a tick.
TEST_F(RocketTest, FlightTimesFollowTheStoredKindsRangeAndSpeed) {
  struct Case {
    std::uint8_t kind;
    std::int32_t life;
    int ticks;  // to the end of the flight
  };
  // 2.0 s for the std rocket, 5.0 s for the PT boat's: the first tick below 0 ends it.
  const Case cases[] = {{kRocketStd, 2000, 17}, {kRocketPtBoat, 5000, 41}};
  for (const Case& c : cases) {
    Rocket* r = LaunchRocket(nullptr, {50, 100, 50}, {0, 1, 0}, nullptr, c.kind, {0, 0, 0}, 1, 16);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lifeLeft, c.life) << int(c.kind);
    const ObjectHandle h = r->handle;
    int ticks = 0;
    while (ObjectByHandle(h) && ticks < 100) {
      Tick();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks) << int(c.kind);
  }
  // The PT boat's becomes its mortar shell, flying on.
  ASSERT_EQ(ActiveCount(g_mortarShellManager), 1);
  auto* shell = g_mortarShellManager->active.FirstOwner<MortarShell>();
  EXPECT_EQ(shell->kind, kMortarPtBoat);
  // It was fired straight up, so the rocket's speed of 100 is all in y.
  EXPECT_NEAR(shell->launchVelocity.y, 100.0f, 1e-3f);
  // A kind without speed ends at its first tick.
  g_worldSettings.obj_rocket.heli_ai_speed = 0.0f;
  Rocket* r = LaunchRocket(nullptr, {50, 100, 50}, {0, 1, 0}, nullptr, kRocketHeli, {0, 0, 0}, 1, 16);
  ASSERT_NE(r, nullptr);
  // A speed of zero gives no flight time instead of a division by zero.
  EXPECT_EQ(r->lifeLeft, 0);
}

// Two blocks feed one rocket: model, speed, range, radius and strength come from heli_ai, while
// the flame's place and the splash scale come from heli. The paired values differ so that a mix-up
// shows.
TEST_F(RocketTest, AHelicoptersRocketFliesAsHeliAiWithTheHeliBlocksFlameAndSplash) {
  auto& s = g_worldSettings.obj_rocket;
  s.heli_model = 31;
  s.heli_ai_model = 32;
  s.heli_ai_speed = 50.0f;
  s.heli_ai_range = 300.0f;
  s.heli_loc_flame[2] = -3.0f;
  s.heli_splash_scale = 2.5f;
  s.heli_ai_radius = 6.0f;
  s.heli_ai_strength = 9;
  // The rocket comes down at x 250. This vehicle is 3 away, inside the radius of 6 but clear of a
  // direct hit; the next is 10 away and stays out of reach.
  StubVehicle* near = AddVehicle({253, 1, 50});
  StubVehicle* far = AddVehicle({260, 1, 50});
  Stub* heli = AddStub(kObjectHeli, {250, 30, 50});
  heli->record.colour = 3;
  Rocket* r = LaunchRocket(nullptr, {250, 30, 50}, {0, -1, 0}, heli, kRocketHeli, {0, 0, 0}, 1, 16);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, kRocketHeliAi);
  EXPECT_EQ(r->record.parts[0].model, 32u);
  // A range of 300 at a speed of 50 is 6 seconds.
  EXPECT_EQ(r->lifeLeft, 6000);
  EXPECT_FLOAT_EQ(r->speed, 50.0f);
  EXPECT_EQ(r->record.colour, 3);
  const auto flames = Pyros<PyroEngineFlame>();
  ASSERT_EQ(flames.size(), 1u);
  EXPECT_NEAR(flames[0]->position.z, -3.0f, 1e-4f);  // in the rocket's frame
  EXPECT_TRUE(Pyros<PyroSmokeJetSource>().empty());
  const ObjectHandle h = r->handle;
  // Falling 30 units at 50 a second takes 0.6 seconds, about 15 frames of 40 ms, so 40 frames are
  // ample.
  for (int i = 0; i < 40 && ObjectByHandle(h); ++i) Frame(40);
  EXPECT_EQ(heli->notified, std::vector<int>{kNotifyRocketGround});
  ASSERT_EQ(Pyros<PyroSplashRing>().size(), 1u);
  EXPECT_NEAR(Pyros<PyroSplashRing>()[0]->endSize, 2.5f * 4.0f, 1e-4f);
  EXPECT_EQ(near->damage, std::vector<int>{9});  // the heli_ai blast
  EXPECT_TRUE(far->damage.empty());
}

// The sparing rules belong to kRocketStd alone: the last two cases fire kRocketShell at a bridge
// and at a turret of its own colour, and both are damaged.
TEST_F(RocketTest, ATurretRocketSparesFriendsAndBridgesHitsNatureAndOnlyVehiclesSimulatedHere) {
  auto* game = new GameSession;
  g_currentGame = game;
  // Friendship is looked up through the participants by colour: 3 and 5 share team 1, so a turret
  // of either is spared by a rocket of colour 3, while 6 is on another team.
  game->participants[3].team = 1;
  game->participants[5].team = 1;
  game->participants[6].team = 0;
  KindOf defaults(kKindDefault), nature(kKindNature), rocks(kKindRocks), bridge(kKindBridge), turret(kKindTurret);
  struct Case {
    ComplexKind* kind;
    std::uint8_t complexColour, complexTeam, rocketColour, rocketKind;
    bool damaged;
  };
  // Bridges are spared whatever their side, but friendly turrets only when the rocket has a
  // colour: colour 16 damages the turret of 5 that colour 3 spares. A default building of the
  // rocket's own colour is still damaged.
  const Case cases[] = {
      {&defaults, 3, 1, 3, kRocketStd, true},   {&nature, 3, 1, 3, kRocketStd, true},
      {&rocks, 16, 16, 3, kRocketStd, true},    {&bridge, 6, 0, 3, kRocketStd, false},
      {&turret, 3, 1, 3, kRocketStd, false},    {&turret, 5, 1, 3, kRocketStd, false},
      {&turret, 6, 0, 3, kRocketStd, true},     {&turret, 5, 1, 16, kRocketStd, true},
      {&bridge, 6, 0, 3, kRocketShell, true},   {&turret, 3, 1, 3, kRocketShell, true},
  };
  // Used as the x of each case. The complexes stay in the world, and steps of 12 leave 2 units
  // between blocks 10 wide, so each rocket meets only its own; the last, at 128, is still over
  // land.
  float z = 20.0f;
  for (const Case& c : cases) {
    auto* k = static_cast<FakeKind*>(c.kind);
    // The kinds are shared between cases, so the calls of an earlier one have to go first.
    k->calls.clear();
    Complex* hit = &AddComplex({z, kLand, 90}, c.kind, c.complexColour, c.complexTeam)->complex;
    Stub* turretObject = AddStub(3, {z, 15, 60});
    turretObject->record.colour = c.rocketColour;
    // The rocket takes its colour from its launcher, so a case with colour 16 is launched without
    // one.
    Rocket* r = LaunchRocket(nullptr, {z, 15, 60}, {0, 0, 1}, c.rocketColour < 16 ? turretObject : nullptr,
                             c.rocketKind, {0, 0, 0}, 1, 16);
    ASSERT_NE(r, nullptr);
    const ObjectHandle h = r->handle;
    for (int i = 0; i < 20 && ObjectByHandle(h); ++i) Frame(40);
    // The rocket ends against the building even when the damage is withheld; sparing does not let
    // it pass through.
    EXPECT_EQ(ObjectByHandle(h), nullptr);
    const auto hits = std::count_if(k->calls.begin(), k->calls.end(), [&](const auto& call) { return call.complex == hit; });
    EXPECT_EQ(hits, c.damaged ? 1 : 0)
        << "kind " << c.kind->KindId() << " colour " << int(c.complexColour) << " rocket " << int(c.rocketColour);
    z += 12.0f;
  }
  // Among objects only vehicles that this machine simulates.
  StubVehicle* here = AddVehicle({50, 15, 250});
  StubVehicle* there = AddVehicle({70, 15, 250});
  there->local = 0;
  // The wreck goes into another manager than the vehicles, so the casts can find it while the rule
  // that admits only vehicles leaves it unharmed.
  Stub* wreck = AddStub(21, {90, 15, 250}, &world_->wrecks);
  for (float x : {50.0f, 70.0f, 90.0f}) {
    Rocket* r = LaunchRocket(nullptr, {x, 15, 220}, {0, 0, 1}, nullptr, kRocketStd, {0, 0, 0}, 1, 16);
    ASSERT_NE(r, nullptr);
    const ObjectHandle h = r->handle;
    for (int i = 0; i < 20 && ObjectByHandle(h); ++i) Frame(40);
  }
  EXPECT_EQ(here->damage, std::vector<int>{10});
  EXPECT_TRUE(there->damage.empty());
  EXPECT_TRUE(wreck->damage.empty());
  // The global is cleared before the session is deleted, and the fixture does not do it.
  g_currentGame = nullptr;
  delete game;
}

// Frames run first and ticks afterwards: the frames move the shell and emit its puffs, and the
// ticks then use up its flight time and end it in the cloud.
TEST_F(RocketTest, TheTankShellTrailsOnlyInItsFirst200MsAndLeavesAnEightSecondCloud) {
  Rocket* r = LaunchRocket(nullptr, {50, 20, 50}, {0, 1, 0}, nullptr, kRocketShell, {0, 0, 0}, 1, 16);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(Pyros<PyroEngineFlame>().empty());
  // Frames of 25 ms: puffs at 25, 75, 125 and 175 ms, each 50 ms after the last.
  std::vector<std::int32_t> puffs;
  for (int t = 0; t < 1000; t += 25) {
    const std::size_t before = Pyros<PyroSmokeJet>().size();
    Frame(25);
    // A puff is noticed by the list growing and is timed from the launch. The next would be due at
    // 225 ms, past the 200 ms limit, so the remaining frames add none.
    if (Pyros<PyroSmokeJet>().size() > before) puffs.push_back(std::int32_t(g_worldSettings.gameTimeMs) - r->launchTime);
  }
  EXPECT_EQ(puffs, (std::vector<std::int32_t>{25, 75, 125, 175}));
  const ObjectHandle h = r->handle;
  for (int i = 0; i < 20 && ObjectByHandle(h); ++i) Tick();
  const auto clouds = Pyros<PyroSmoke>();
  ASSERT_EQ(clouds.size(), 1u);
  EXPECT_EQ(clouds[0]->endTime - clouds[0]->startTime, 8000);
}

// ---------------------------------------------------------------------------
// Mortar shells

using ShellTest = MunitionTest;

// A shell that has struck stays in play and deals its rings over the following ticks, which is why
// the test first waits for struck and then for the handle to die.
TEST_F(ShellTest, ABombsRingsHalveItsDamageAndGrowItsRadius) {
  // Vehicles 10, 30, 50, 70 and 90 from where it lands: each ring reaches one more.
  StubVehicle* v[5];
  for (int i = 0; i < 5; ++i) v[i] = AddVehicle({40, kLand + 1, 40.0f + 10.0f + 20.0f * float(i)});
  // The jet is not put in the list the casts search, so the bomb released at its position does not
  // strike it.
  Stub* jet = AddStub(kObjectJet, {40, 30, 40});
  MortarShell* bomb = LaunchMortarShell(nullptr, {40, 30, 40}, {0, 0, 0}, jet, kMortarBomb, 1);
  ASSERT_NE(bomb, nullptr);
  for (int i = 0; i < 30 && !bomb->struck; ++i) Step();
  ASSERT_TRUE(bomb->struck);
  EXPECT_EQ(jet->notified, std::vector<int>{kNotifyShellGround});
  EXPECT_NEAR(bomb->Position().y, kLand, 2.01f);
  EXPECT_EQ(Pyros<PyroDelayedBlast>().size(), 1u);
  const ObjectHandle h = bomb->handle;
  for (int i = 0; i < 40 && ObjectByHandle(h); ++i) Step();
  EXPECT_EQ(ObjectByHandle(h), nullptr);
  // Halving in whole numbers gives 50, 25, 12, 6, 3. Vehicle i is first reached by ring i, so its
  // list is the full one without its first i entries: the one 50 away starts at 12.
  const std::vector<int> rings[5] = {{50, 25, 12, 6, 3}, {25, 12, 6, 3}, {12, 6, 3}, {6, 3}, {3}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i]->damage, rings[i]) << i;
}

// Compare the bomb, whose rings are spread over time and halve: here three rings of 30 arrive
// together and the shell leaves play in the same tick.
TEST_F(ShellTest, AStepTimeOfZeroAppliesEveryRingOnTheFirstTick) {
  g_worldSettings.obj_mortar.asv_steps = 3;
  g_worldSettings.obj_mortar.asv_damage_radius = 30;
  StubVehicle* v = AddVehicle({40, kLand + 1, 45});
  MortarShell* s = LaunchMortarShell(nullptr, {40, 14, 40}, {0, -20, 0}, nullptr, kMortarAsv, 1);
  ASSERT_NE(s, nullptr);
  // Frames only, because a tick after the strike would already deal the rings and spoil the check
  // that nothing was struck directly.
  for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
  ASSERT_TRUE(s->struck);
  EXPECT_EQ(v->damage, std::vector<int>{});  // nothing struck directly
  const ObjectHandle h = s->handle;
  Tick();
  EXPECT_EQ(v->damage, (std::vector<int>{30, 30, 30}));
  EXPECT_EQ(ObjectByHandle(h), nullptr);
}

TEST_F(ShellTest, WaterStrikesSplashByKindAndTheBombStillExplodes) {
  struct Case {
    std::uint8_t kind;
    std::size_t splashes, smalls, delayed;
  };
  // The superbomb alone makes no splash, the bomb alone adds its delayed blast, and none shows the
  // small blast that a shell makes on land.
  const Case cases[] = {{kMortarStd, 1, 0, 0},    {kMortarGernade, 1, 0, 0}, {kMortarBomb, 1, 0, 1},
                        {kMortarSuperbomb, 0, 0, 0}, {kMortarAsv, 1, 0, 0},     {kMortarPtBoat, 1, 0, 0}};
  for (const Case& c : cases) {
    PyroListClear();
    MortarShell* s = LaunchMortarShell(nullptr, {250, 3, 50}, {0, -20, 0}, nullptr, c.kind, 1);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
    ASSERT_TRUE(s->struck) << int(c.kind);
    // The shell is placed on the water's surface at 0, not on the bed at -5.
    EXPECT_FLOAT_EQ(s->Position().y, 0.0f) << int(c.kind);
    EXPECT_EQ(Pyros<PyroSplash>().size(), c.splashes) << int(c.kind);
    EXPECT_EQ(Pyros<PyroSmall2>().size(), c.smalls) << int(c.kind);
    EXPECT_EQ(Pyros<PyroDelayedBlast>().size(), c.delayed) << int(c.kind);
    const ObjectHandle h = s->handle;
    // The shell has to play out its rings and leave before the next case.
    for (int i = 0; i < 40 && ObjectByHandle(h); ++i) Step();
    EXPECT_EQ(ObjectByHandle(h), nullptr) << int(c.kind);
  }
  // On land the same shells explode.
  PyroListClear();
  // The same drop of 3 units as over water, now above land at 10, so only the surface differs.
  MortarShell* s = LaunchMortarShell(nullptr, {60, 13, 50}, {0, -20, 0}, nullptr, kMortarAsv, 1);
  for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
  EXPECT_EQ(Pyros<PyroSmall2>().size(), 1u);
  EXPECT_TRUE(Pyros<PyroSplash>().empty());
}

// Its five rings stay at 50 each, unlike the bomb's, which halve.
TEST_F(ShellTest, TheSuperbombStrikesUnseenButStillBlasts) {
  StubVehicle* v = AddVehicle({40, kLand + 1, 45});
  MortarShell* s = LaunchMortarShell(nullptr, {40, 14, 40}, {0, -20, 0}, nullptr, kMortarSuperbomb, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->voice, nullptr);  // no owner: no whistle
  for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
  ASSERT_TRUE(s->struck);
  // Counts the whole list, so a pyro of any class, from the launch or the strike, would fail this.
  EXPECT_EQ(g_pyroList->count, 0);
  const ObjectHandle h = s->handle;
  for (int i = 0; i < 40 && ObjectByHandle(h); ++i) Step();
  EXPECT_EQ(v->damage, (std::vector<int>{50, 50, 50, 50, 50}));
}

// Damage has two stages: the direct hit takes the missile's asv strength of 17 during a frame,
// then the blast adds 30 on the tick. Both depend on the shell's own locality, as the vehicle is
// local in both passes.
TEST_F(ShellTest, AMissileShellHitsWhatItStrikesWithTheMissilesStrengthThenBlasts) {
  g_worldSettings.obj_missile.asv_strength = 17;
  StubVehicle* v = AddVehicle({40, 20, 60});
  for (const int local : {0, 1}) {
    v->damage.clear();
    MortarShell* s = LaunchMortarShell(nullptr, {40, 20, 40}, {0, 0, 100}, nullptr, kMortarAsv, local);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
    ASSERT_TRUE(s->struck);
    Tick();
    EXPECT_EQ(v->damage, local ? (std::vector<int>{17, 30}) : std::vector<int>{}) << local;
  }
}

// Owner and bystander both stand 4 units from the impact and both are in the vehicle list, so only
// the exemption can explain the difference. Left set, it would shield the owner from later blasts
// too.
TEST_F(ShellTest, TheGernadesOwnerIsLeftOutOfItsBlastAndTheExemptionIsClearedAfter) {
  StubVehicle* owner = AddVehicle({40, kLand + 1, 44}, kObjectJeep);
  StubVehicle* other = AddVehicle({44, kLand + 1, 40});
  MortarShell* s = LaunchMortarShell(nullptr, {40, 14, 40}, {0, -20, 0}, owner, kMortarGernade, 1);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 10 && !s->struck; ++i) Frame(40);
  const ObjectHandle h = s->handle;
  for (int i = 0; i < 10 && ObjectByHandle(h); ++i) Step();
  EXPECT_TRUE(owner->damage.empty());
  EXPECT_EQ(other->damage, std::vector<int>{100});
  EXPECT_EQ(g_blastExemptObject, nullptr);
}

// The whistle of a bomb with an owner, from its launch until it leaves play.
class ShellSoundTest : public ShellTest {
 protected:
  // The fixture goes first, because it saves the settings before the whistle is stored in them and
  // so restores them without it. The reader must be in place before SoundCreate loads the file.
  void SetUp() override {
    ShellTest::SetUp();
    soundtest::g_files = {{"whistle", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(g_soundManager.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    g_worldSettings.sfx.bomb_whistle = g_soundManager.SoundCreate("whistle");
    ASSERT_NE(g_worldSettings.sfx.bomb_whistle, nullptr);
  }
  void TearDown() override {
    // Munitions still in play may hold voices, so they are ended before the sound manager is
    // freed; the fixture's own call comes too late for that.
    testsupport::PoolWorld::End();
    g_soundManager.SoundManagerFree();
    SetSoundFileReader(nullptr);
    ShellTest::TearDown();
  }
};

// The whistle needs both the bomb kind and an owner: the unowned bomb and the owned std shell each
// lack one and stay silent.
TEST_F(ShellSoundTest, AnOwnedBombWhistlesUntilItLeavesPlay) {
  Stub* jet = AddStub(kObjectJet, {40, 60, 40});
  MortarShell* owned = LaunchMortarShell(nullptr, {40, 60, 40}, {0, 0, 0}, jet, kMortarBomb, 1);
  MortarShell* dropped = LaunchMortarShell(nullptr, {60, 60, 40}, {0, 0, 0}, nullptr, kMortarBomb, 1);
  MortarShell* shell = LaunchMortarShell(nullptr, {80, 60, 40}, {0, 0, 0}, jet, kMortarStd, 1);
  ASSERT_TRUE(owned && dropped && shell);
  ASSERT_NE(owned->voice, nullptr);
  EXPECT_EQ(owned->voice->position, owned->record.parts[0].pos);  // it follows the bomb
  EXPECT_EQ(owned->voice->looping, 0);
  EXPECT_EQ(dropped->voice, nullptr);
  EXPECT_EQ(shell->voice, nullptr);
  owned->RemoveFromPlay();
  // The voice reads its position through a pointer into the bomb's record, so it must not outlast
  // the bomb's time in play.
  EXPECT_EQ(owned->voice, nullptr);
}

}  // namespace
}  // namespace munitiontest
