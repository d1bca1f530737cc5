// The computer player's engage scan, retreat checks, evade request and attack points
// on its strategy record.
#include "game/players/computer/strategy/targets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/math/random.h"
#include "game/core/data/db_schema.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/checks/home_routes.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/vehicle_choice.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

using testsupport::StubVehicle;

// The ammunition every vehicle reports in these tests; TestAmmo ignores its argument, and SetUp
// puts the value back to 100.
int g_ammo = 100;
int TestAmmo(Vehicle*) { return g_ammo; }

// A vehicle whose hit points and fuel answer as set.
class Gauged : public StubVehicle {
 public:
  using StubVehicle::StubVehicle;
  std::int16_t HitPoints() override { return hp; }
  float Fuel() override { return fuelLeft; }
  // The defaults lie above the tank's retreat limits (1 hit point, 0.2 fuel), so a test lowers
  // just the gauge it is about.
  std::int16_t hp = 20;
  float fuelLeft = 1.0f;
};

// The computer player in colour 1 (team 1) of a game on a flat map of 64 x 64 cells of
// 10 units, its bunker at (100, 0, 100), enemies in colours 2 and 3 (team 2).
class TargetsTest : public ::testing::Test {
 protected:
  // The order matters: the map is built before the world that uses it, the game exists before the
  // player is tied to participant 1, and s_ is set before SetVehicle writes through it.
  void SetUp() override {
    // Tests move the game clock and change the pursuit settings in this global, so TearDown writes
    // the saved copy back.
    saved_ = g_worldSettings;
    builder_ = std::make_unique<MapBuilder>(64, 64, 10.0f);
    map_ = builder_->Build();
    world_ = std::make_unique<FakeWorld>(map_);
    ComplexKindsRegister();
    game_ = std::make_unique<GameSession>();
    g_currentGame = game_.get();
    for (int c = 0; c < 4; ++c) {
      game_->participants[c].bunker = &bunkers_[c];
      game_->participants[c].team = std::uint8_t(c < 2 ? 1 : 2);
      // The bunkers start at x = 600, away from the action; the computer's own is then moved to
      // (100, 0, 100), which the near-bunker rules measure from.
      bunkers_[c].At({600, 0, float(c) * 100.0f});
    }
    bunkers_[1].At({100, 0, 100});
    cp_ = new ComputerPlayer(3);
    cp_->participant = &game_->participants[1];
    g_computerPlayer = cp_;
    // Points into the ComputerPlayer object, so it is valid only until TearDown deletes cp_.
    s_ = &cp_->strategy;
    own_.At({300, 2, 300});
    SetVehicle(&own_);
    g_ammo = 100;
    g_cpAmmoHook = TestAmmo;
    // Stops the target scan clock, so that a test's first scan call starts it afresh instead of
    // carrying on from an earlier test.
    ComputerPlayerRunReset();
    g_worldSettings.gameTimeMs = 10000;
    // A fixed seed makes the random pursuit draws repeat from run to run.
    RandomSeed(5);
  }
  // Clears the global pointers as well as deleting the player, because game_ is freed with the
  // fixture and g_currentGame would otherwise point at a dead object.
  void TearDown() override {
    g_cpAmmoHook = nullptr;
    delete cp_;
    g_computerPlayer = nullptr;
    g_currentGame = nullptr;
    ComplexKindsReset();
    g_worldSettings = saved_;
  }
  // The strategy, the brain and the participant each keep their own pointer to the vehicle, and
  // all three must agree. A test that passes a local vehicle has to set own_ again before the
  // local goes out of scope.
  void SetVehicle(Vehicle* v) {
    s_->vehicle = v;
    cp_->brain.vehicle = v;
    game_->participants[1].currentVehicle = v;
  }
  // The events queued since the last call.
  std::vector<int> Events() {
    // Taking an event removes it, so the loop drains the queue until kBrainEventNone; calling this
    // and ignoring the result is how a test discards old events.
    std::vector<int> out;
    for (int e; (e = BrainTakeEvent(&cp_->brain)) != kBrainEventNone;) out.push_back(e);
    return out;
  }
  // Replaces the vehicle of that colour. The earlier one stays alive in enemies_, so a target
  // pointer that still refers to it does not dangle.
  StubVehicle* Enemy(int colour, std::uint32_t kind, const Vec3& at) {
    enemies_.push_back(std::make_unique<StubVehicle>(kind));
    enemies_.back()->At(at);
    game_->participants[colour].currentVehicle = enemies_.back().get();
    return enemies_.back().get();
  }

  WorldSettings saved_;
  std::unique_ptr<MapBuilder> builder_;
  MapData* map_ = nullptr;
  std::unique_ptr<FakeWorld> world_;
  std::unique_ptr<GameSession> game_;
  StubVehicle bunkers_[4];
  Gauged own_{kObjectTank};
  ComputerPlayer* cp_ = nullptr;
  StrategyState* s_ = nullptr;
  std::vector<std::unique_ptr<StubVehicle>> enemies_;
};

// Limits are inclusive: a tank retreats at 12 shells and stays at 13. The jeep's limit of -7 lets
// it go on with 0 bullets. The two rows for going home have all three gauges below the limits, yet
// the order stays, since the vehicle is already on its way.
TEST_F(TargetsTest, RetreatChecksPerKind) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    int hp, ammo;
    float fuel;
    int orderBefore;
    int order;  // after the three checks; 0: no retreat (order unchanged)
  };
  const Case cases[] = {
      {"tank with 2 hit points stays", kObjectTank, 2, 100, 1.0f, kOrderGuardFlag, 0},
      {"tank with 1 hit point", kObjectTank, 1, 100, 1.0f, kOrderGuardFlag, kOrderRetreatStrength},
      {"tank with 13 shells stays", kObjectTank, 20, 13, 1.0f, kOrderGuardFlag, 0},
      {"tank with 12 shells", kObjectTank, 20, 12, 1.0f, kOrderGuardFlag, kOrderRetreatAmmo},
      {"jeep without bullets never retreats for them", kObjectJeep, 20, 0, 1.0f, kOrderGoToFlag, 0},
      {"ASV with 9 rockets", kObjectAsv, 20, 9, 1.0f, kOrderGuardFlag, kOrderRetreatAmmo},
      {"jet with 2 missiles stays", kObjectJet, 20, 2, 1.0f, kOrderGuardFlag, 0},
      {"PT boat at 0.21 fuel stays", kObjectPtBoat, 20, 100, 0.21f, kOrderGuardFlag, 0},
      {"PT boat at 0.19 fuel", kObjectPtBoat, 20, 100, 0.19f, kOrderGuardFlag, kOrderRetreatFuel},
      {"not while going home", kObjectTank, 1, 0, 0.0f, kOrderGoHome, 0},
      {"not while returning to the bunker", kObjectTank, 1, 0, 0.0f, kOrderReturnToBunker, 0},
  };
  for (const Case& c : cases) {
    Gauged v(c.kind);
    v.hp = std::int16_t(c.hp);
    v.fuelLeft = c.fuel;
    g_ammo = c.ammo;
    SetVehicle(&v);
    s_->order = c.orderBefore;
    // Empties the queue so that the comparison below sees this row's events alone.
    Events();
    StrategyCheckStrength(s_);
    StrategyCheckAmmo(s_);
    StrategyCheckFuel(s_);
    EXPECT_EQ(s_->order, c.order ? c.order : c.orderBefore) << c.name;
    // A retreat queues exactly one order-done event, and staying queues none.
    EXPECT_EQ(Events(), c.order ? std::vector<int>{kBrainEventOrderDone} : std::vector<int>{}) << c.name;
  }
  SetVehicle(&own_);
}

// The node's third field links to the next one, so a null there marks the last node. With 1 hit
// point the attack is broken off on the first node but carried through on the last.
TEST_F(TargetsTest, AnAttackOnItsLastPathNodeGoesOnAtOneHitPoint) {
  own_.hp = 1;
  s_->order = kOrderAttack;
  PathNode last{3, 3, nullptr, nullptr}, first{2, 2, &last, nullptr};
  cp_->brain.gridPath = &first;
  StrategyCheckStrength(s_);
  EXPECT_EQ(s_->order, kOrderRetreatStrength) << "not yet on the last node";
  // The first check replaced the order, so the attack has to be set again for the second half.
  s_->order = kOrderAttack;
  cp_->brain.gridPath = &last;
  StrategyCheckStrength(s_);
  EXPECT_EQ(s_->order, kOrderAttack);
  // The nodes are locals, so the brain must not still point at them when TearDown deletes the
  // player.
  cp_->brain.gridPath = nullptr;
  Events();
}

TEST_F(TargetsTest, TargetScanClock) {
  StubVehicle* enemy = Enemy(2, kObjectJeep, {350, 2, 300});
  // The first call starts the scan clock; the scan runs once 3000 ms have passed.
  struct Step {
    std::uint32_t time;
    bool clearBefore;
    bool found;
  };
  // The scan at 13000 restarts the interval. Clearing the target at 14000 therefore brings no new
  // one until 16000, which is 13000 + 3000; 15999 is still one millisecond short.
  const Step steps[] = {{10000, false, false}, {12999, false, false}, {13000, false, true},
                        {14000, true, false},  {15999, true, false},  {16000, true, true}};
  for (const Step& st : steps) {
    g_worldSettings.gameTimeMs = st.time;
    if (st.clearBefore) s_->targetVehicle = nullptr;
    StrategyTargetScan(s_);
    EXPECT_EQ(s_->targetVehicle, st.found ? enemy : nullptr) << st.time;
  }
  // A new game starts the clock again.
  ComputerPlayerRunReset();
  s_->targetVehicle = nullptr;
  // The clock now starts at 500 although the old game stood at 16000, and 3500 is the first time
  // at which a scan is due.
  g_worldSettings.gameTimeMs = 500;
  StrategyTargetScan(s_);
  g_worldSettings.gameTimeMs = 3500;
  StrategyTargetScan(s_);
  EXPECT_EQ(s_->targetVehicle, enemy);
}

TEST_F(TargetsTest, TargetScanRules) {
  // Advances the clock by exactly one interval, so each call really scans.
  auto scan = [&] {
    g_worldSettings.gameTimeMs += 3000;
    StrategyTargetScan(s_);
  };
  StrategyTargetScan(s_);  // starts the clock
  Enemy(0, kObjectJeep, {320, 2, 300});  // own team
  // 300 away, beyond the tank's reach of 200. The scan passes colour 0 as a team mate and refuses
  // this jeep, then takes the tank of colour 3 at 150.
  StubVehicle* far = Enemy(2, kObjectJeep, {300, 2, 600});
  StubVehicle* near = Enemy(3, kObjectTank, {300, 2, 450});
  scan();
  EXPECT_EQ(s_->targetVehicle, near) << "the first engageable in participant order";
  EXPECT_EQ(s_->targetIsSurface, 1);
  // A target stays until it is cleared.
  near->At({300, 2, 900});
  scan();
  EXPECT_EQ(s_->targetVehicle, near);
  // With the target cleared the range counts again: the jeep is 300 away and the tank now 600, so
  // nothing is taken.
  s_->targetVehicle = nullptr;
  scan();
  EXPECT_EQ(s_->targetVehicle, nullptr) << "both out of the shell range now";
  (void)far;
  // Out of ammunition: the target is dropped.
  near->At({300, 2, 450});
  scan();
  ASSERT_EQ(s_->targetVehicle, near);
  g_ammo = 0;
  scan();
  EXPECT_EQ(s_->targetVehicle, nullptr);
  // Within 10 of its bunker it keeps what it has.
  g_ammo = 5;
  // 5 off in x and in z is about 7.1 from the bunker, inside the 10. The enemy is about 64 away
  // and ammunition is 5, so neither range nor an empty magazine explains the missing target.
  own_.At({105, 2, 105});
  near->At({150, 2, 150});
  scan();
  EXPECT_EQ(s_->targetVehicle, nullptr);
}

TEST_F(TargetsTest, GroundPursuitLockAndDeadline) {
  // The scan draws against this percentage when it takes a ground target, so 100 makes the lock
  // certain. The deadline is then the current time plus 15 to 59 whole seconds, as the three
  // checks below pin down.
  g_worldSettings.cp_ctrl.pursue_prop = 100;  // every draw locks
  StrategyTargetScan(s_);
  Enemy(2, kObjectJeep, {350, 2, 300});
  g_worldSettings.gameTimeMs += 3000;
  StrategyTargetScan(s_);
  ASSERT_NE(s_->targetVehicle, nullptr);
  EXPECT_EQ(s_->pursuitLocked, 1);
  const std::uint32_t now = g_worldSettings.gameTimeMs;
  EXPECT_GE(s_->pursuitUntil, now + 15000u);
  EXPECT_LT(s_->pursuitUntil, now + 60000u);
  EXPECT_EQ((s_->pursuitUntil - now) % 1000u, 0u);
  // Never locked against an aircraft.
  s_->targetVehicle = nullptr;
  s_->pursuitLocked = 0;
  // Colour 2 comes before colour 3 in the scan, so its jeep has to go or it would be taken instead
  // of the helicopter.
  game_->participants[2].currentVehicle = nullptr;
  Enemy(3, kObjectHeli, {350, 20, 300});
  g_worldSettings.gameTimeMs += 3000;
  StrategyTargetScan(s_);
  ASSERT_NE(s_->targetVehicle, nullptr);
  EXPECT_EQ(s_->pursuitLocked, 0);
  // A zero maximum draws nothing: the minimum holds.
  g_worldSettings.cp_ctrl.pursue_max = 0;
  // Called directly, without a scan, to test the deadline alone: the pursuit ends 15000 ms after
  // the current time.
  StrategyPursuitDeadline(s_);
  EXPECT_EQ(s_->pursuitUntil, g_worldSettings.gameTimeMs + 15000u);
}

// The kind is read from the vehicle passed in, not from the player's current one, which stays own_
// throughout. Evading needs a tank or ASV here, a target to evade and a crossed mark that the
// vehicle survives.
TEST_F(TargetsTest, NoteDamageSetsEvade) {
  StubVehicle* enemy = Enemy(2, kObjectJeep, {350, 2, 300});
  struct Case {
    const char* name;
    std::uint32_t kind;
    bool target;
    int before, damage;
    bool evade;
  };
  const Case cases[] = {
      {"tank 17 -> 15 crosses 16", kObjectTank, true, 17, 2, true},
      {"a destroying hit", kObjectTank, true, 17, 17, false},
      {"ASV 9 -> 7 crosses 8", kObjectAsv, true, 9, 2, true},
      {"tank 15 -> 13", kObjectTank, true, 15, 2, false},
      {"no target", kObjectTank, false, 17, 2, false},
      {"a jeep never", kObjectJeep, true, 17, 2, false},
  };
  for (const Case& c : cases) {
    // Cleared for each row, or a flag set by the row before would pass for this one.
    s_->evade = 0;
    s_->targetVehicle = c.target ? enemy : nullptr;
    StubVehicle v(c.kind);
    StrategyNoteDamage(&v, c.before, c.damage);
    EXPECT_EQ(s_->evade, c.evade ? 1 : 0) << c.name;
  }
}

}  // namespace

namespace {

// Reach is inclusive: the tank's 200 less 5 notes a turret at 195 and not at 196. For the ASV the
// turret's height of 3.98 equals the vehicle's 2 plus the launcher's 1.98, so the distance is
// purely the 1000 along z.
TEST_F(TargetsTest, NoteTurretPushesOneTurretAttackPoint) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    Vec3 turret;
    bool noted;
  };
  // From (300, 2, 300): the tank's shell range less 5, the ASV's missile range from its
  // launcher 1.98 up, the PT boat's rocket range plus 30.
  const Case cases[] = {
      {"tank, 195 away", kObjectTank, {300, 2, 495}, true},
      {"tank, 196 away", kObjectTank, {300, 2, 496}, false},
      {"ASV, 1000 from its launcher", kObjectAsv, {300, 3.98f, 1300}, true},
      {"ASV, 1001", kObjectAsv, {300, 3.98f, 1301}, false},
      {"PT boat, 530", kObjectPtBoat, {300, 2, 830}, true},
      {"PT boat, 531", kObjectPtBoat, {300, 2, 831}, false},
      {"helicopter", kObjectHeli, {300, 2, 310}, false},
  };
  for (const Case& c : cases) {
    // A turret point at the head blocks the next one, so the list must be empty before each row.
    // The call also sets the pointer to null, which the rows expecting nothing rely on.
    FreeAttackPoints(&s_->attackPoints);
    Gauged v(c.kind);
    v.At({300, 2, 300});
    SetVehicle(&v);
    StubVehicle turret(3);
    turret.At(c.turret);
    StrategyNoteTurret(&turret);
    ASSERT_EQ(s_->attackPoints != nullptr, c.noted) << c.name;
    if (!c.noted) continue;
    // Flag 1 tells a point noted from a firing turret from a scanned one, which carries 0.
    EXPECT_EQ(s_->attackPoints->flag, 1) << c.name;
    EXPECT_EQ(s_->attackPoints->z, c.turret.z) << c.name;
  }
  SetVehicle(&own_);
  FreeAttackPoints(&s_->attackPoints);

  // A second turret firing while the first one heads the list adds nothing; a scanned
  // point at the head does not stop it.
  StubVehicle first(3), second(3);
  // Both turrets are 100 away and within reach, so it is the point at the head that keeps the
  // second one out.
  first.At({300, 2, 400});
  second.At({400, 2, 300});
  StrategyNoteTurret(&first);
  StrategyNoteTurret(&second);
  ASSERT_EQ(CountAttackPoints(s_->attackPoints), 1);
  EXPECT_EQ(s_->attackPoints->z, 400.0f);
  // Makes the head look like a scanned point, after which the same call succeeds.
  s_->attackPoints->flag = 0;
  StrategyNoteTurret(&second);
  ASSERT_EQ(CountAttackPoints(s_->attackPoints), 2);
  EXPECT_EQ(s_->attackPoints->x, 400.0f) << "pushed in front";
  FreeAttackPoints(&s_->attackPoints);
}

TEST_F(TargetsTest, ChooseVehicleStoresTheKindAndBuildsTheGrid) {
  // The allocation returns a false value on success. ASSERT stops the test here because choosing a
  // ground vehicle or boat builds the grid; CostGridFree at the end releases it.
  ASSERT_FALSE(CostGridAllocate(map_, PathWorld{}));
  std::uint8_t* left = game_->participants[1].vehiclesLeft;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> left;
    int kinds[6];
    bool routeFailed;
    bool chosen;
    int kind;
  };
  const Case cases[] = {
      {"two tanks and a jeep", {0, 0, 0, 2, 1, 0}, {16, 17, 0, 0, 0, 0}, false, true, 16},
      {"one of each: the first with one left", {0, 0, 0, 1, 1, 0}, {16, 17, 0, 0, 0, 0}, false, true, 16},
      {"only tank and ASV while the ground route failed", {0, 0, 0, 3, 3, 3}, {16, 18, 0, 0, 0, 0}, true, false, 0},
      {"a helicopter: no grid", {2, 0, 0, 0, 0, 0}, {13, 0, 0, 0, 0, 0}, false, true, 13},
      {"nothing left", {0, 0, 0, 0, 0, 0}, {13, 14, 15, 16, 17, 18}, false, false, 0},
  };
  // For one tank and one jeep PreferredKind finds nothing with more than one left, but
  // ChooseVehicle still settles on 16. A failed ground route excludes tank and ASV, and with no
  // other kind wanted the result is false and the kind 0.
  for (const Case& c : cases) {
    std::copy(c.left.begin(), c.left.end(), left);
    cp_->brain.groundRouteFailed = c.routeFailed ? 1 : 0;
    s_->chosenKind = 0;
    // Reset so that the check can tell whether a grid was built: aircraft (13 and 14) and a failed
    // choice leave 0, the other choices store their own kind.
    g_costGrid.gridClass = 0;
    EXPECT_EQ(ChooseVehicle(s_, c.kinds), c.chosen) << c.name;
    EXPECT_EQ(s_->chosenKind, c.kind) << c.name;
    EXPECT_EQ(g_costGrid.gridClass, c.kind == 13 || c.kind == 14 ? 0 : c.kind) << c.name;
  }
  CostGridFree();
}

TEST_F(TargetsTest, DockingPathFromTheStrategysVehicle) {
  // An unturned carrier at (300, 0, 300); the boat behind it (nearest candidate C3)
  // heads straight for the entry point (300 + 23, 300 - 90).
  StubVehicle carrier(2), boat(kObjectPtBoat);
  carrier.At({300, 0, 300});
  // The docking path is laid around this participant's carrier. It is a local, so the pointer is
  // cleared again at the end.
  game_->participants[1].carrier = &carrier;
  boat.At({300, 0, 0});
  SetVehicle(&boat);
  BuildDockingPath(&cp_->brain);
  ASSERT_NE(cp_->brain.localPath, nullptr);
  EXPECT_EQ(cp_->brain.localPath, cp_->brain.localPathHead);
  EXPECT_FLOAT_EQ(cp_->brain.localPath->x, 323.0f);
  EXPECT_FLOAT_EQ(cp_->brain.localPath->z, 210.0f);
  EXPECT_EQ(cp_->brain.localPath->next, nullptr);
  // Ahead of it (C0): three points, the old list freed.
  boat.At({300, 0, 700});
  BuildDockingPath(&cp_->brain);
  int n = 0;
  // Counts from the head, not from the current point. The result of 3 shows that the single point
  // of the first path was replaced and not extended.
  for (PathPoint* p = cp_->brain.localPathHead; p; p = p->next) ++n;
  EXPECT_EQ(n, 3);
  game_->participants[1].carrier = nullptr;
  SetVehicle(&own_);
}

TEST_F(TargetsTest, AttackPointsOfObjectsAndTheirEnd) {
  FakeManager mines;
  // Mines: one attackable in range, one attackable out of range, one not attackable.
  StubVehicle near(10), far(10), dormant(10);
  near.At({300, 2, 350});
  far.At({300, 2, 500});
  dormant.At({320, 2, 300});
  for (StubVehicle* m : {&near, &far, &dormant}) mines.objects.push_back(m);
  // The dormant mine is only 20 away, so its missing flag is what leaves it out; far has the flag
  // but is 200 away against a limit of 100.
  near.mayBeAttacked = far.mayBeAttacked = 1;
  StrategyScanObjects(s_, &mines, 100.0f);
  ASSERT_EQ(CountAttackPoints(s_->attackPoints), 1);
  EXPECT_EQ(s_->attackPoints->z, 350.0f);
  // A point made from a plain object has no complex, so finishing it only clears the attack's
  // start time.
  EXPECT_EQ(s_->attackPoints->complex, nullptr);
  s_->attackStart = 1234;
  StrategyAttackPointDone(s_, s_->attackPoints);
  EXPECT_EQ(s_->attackStart, 0u);
  FreeAttackPoints(&s_->attackPoints);

  // A complex's point marks the complex recently attacked.
  Complex c{};
  AttackPoint point;
  point.complex = &c;
  s_->attackStart = 99;
  StrategyAttackPointDone(s_, &point);
  // The flags started at zero, so this bit was set by finishing the point.
  EXPECT_EQ(c.flags & kComplexRecentlyAttacked, kComplexRecentlyAttacked);
  EXPECT_EQ(s_->attackStart, 0u);
}

TEST_F(TargetsTest, ScanComplexesStopsEarly) {
  // With points left, near the bunker, or out of ammunition nothing is added; without
  // a vehicle the list is emptied.
  AttackPoint* kept = new AttackPoint;
  // Allocated with new because the list owns its points. The first scan must leave this very
  // pointer in place; the second empties the list, so it is not used after that.
  s_->attackPoints = kept;
  StrategyScanComplexes(s_, kKindTurret, 500.0f, true);
  EXPECT_EQ(s_->attackPoints, kept);
  SetVehicle(nullptr);
  StrategyScanComplexes(s_, kKindTurret, 500.0f, true);
  EXPECT_EQ(s_->attackPoints, nullptr);
  SetVehicle(&own_);
}

}  // namespace

namespace {

int TeamOne() { return 1; }

TEST_F(TargetsTest, TurretsAheadAndTheBunkerNearby) {
  g_pathComputerTeamHook = TeamOne;
  std::vector<std::unique_ptr<FakeComplex>> turrets;
  // Attaching is enough for the scan to find the turret, so it is not added to world_. The
  // returned pointer stays valid while the vector grows, since each FakeComplex is held on the
  // heap.
  auto turret = [&](const Vec3& p, int team) {
    turrets.push_back(std::make_unique<FakeComplex>("detwsA1", p, std::vector<ModelPart>{MakePart(1)},
                                                    ModelBox{p - Vec3{2, 0, 2}, p + Vec3{2, 3, 2}}, 0, 1, nullptr));
    Complex& c = turrets.back()->complex;
    c.object.team = std::uint8_t(team);
    EXPECT_EQ(ComplexKindForName("detwsA1")->KindAttach(&c), kResultOk);
    return &c;
  };
  // From (300, 2, 300), approximate distances in x and z: 100 + (11 x 40 >> 5) = 113.
  Complex* near = turret({400, 0, 340}, 2);
  turret({450, 0, 340}, 2);  // 163
  turret({330, 0, 300}, 1);  // its own
  // The distance is the longer side plus 11/32 of the shorter, shifted down to a whole number. A
  // limit of 113 still takes the first turret and 112 does not; the second lies at 163, and the
  // one 30 away belongs to the computer's team.
  StrategyScanTurretsAhead(s_, 113.0f);
  ASSERT_EQ(CountAttackPoints(s_->turretList), 1);
  EXPECT_EQ(s_->turretList->complex, near);
  StrategyScanTurretsAhead(s_, 112.0f);
  EXPECT_EQ(CountAttackPoints(s_->turretList), 1);
  // A second scan appends again: the list is not searched for what it holds.
  StrategyScanTurretsAhead(s_, 113.0f);
  EXPECT_EQ(CountAttackPoints(s_->turretList), 2);
  FreeAttackPoints(&s_->turretList);
  g_pathComputerTeamHook = nullptr;

  // The bunker stands at (100, 0, 100): 9.9 away in x and z (whatever the height).
  own_.At({107, 50, 107});
  EXPECT_TRUE(StrategyVehicleNearBunker(s_, 10.0f));
  EXPECT_FALSE(StrategyVehicleNearBunker(s_, 9.8f));
  own_.At({300, 2, 300});
}

}  // namespace
