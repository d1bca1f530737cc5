// The computer player's strategy state: the mode choice by attack condition and jeep
// ratio, the stuck check, the clocks of the update (and of a second game), the re-arm
// of the targets, what clearing the orders keeps, and the whole tick taking a tank out
// of the bunker.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "game/players/computer/strategy/strategy_state.h"
#include "game/world/bases/flag.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/munitions/mines.h"
#include "interface/complex_head.h"
#include "tests/players/computer/computer_fixture.h"
#include "tests/support/program/console_capture.h"

namespace cptest {
namespace {

using vehicletest::TestGroundVehicle;

// The complex kinds are registered after the base set-up and reset before its tear-down, so they
// exist for the whole test body, which attaches complexes to them by hand.
class StrategyTest : public ComputerTest {
 protected:
  void SetUp() override {
    ComputerTest::SetUp();
    ComplexKindsRegister();
  }
  void TearDown() override {
    ComplexKindsReset();
    ComputerTest::TearDown();
  }

 public:
  // An enemy vehicle in play at the point.
  Vehicle* Enemy(std::uint32_t kind, Vec3 at) {
    // Public, because the case functions call it through a StrategyTest pointer, which protected
    // access would refuse inside a test's derived class. Activate returns the vehicle itself when
    // it enters play.
    auto* v = Make(kind, enemy_);
    v->SetPosition(at);
    EXPECT_EQ(v->Activate(), v);
    return v;
  }
};

// The rows start with busy at 1, so its value tells two ways into attack mode apart: a switch by
// the attack condition clears it, a choice for want of jeeps leaves it at 1. The conditions are
// tested from a jeep ratio of one half upwards: 2 of 4 passes, 1 of 4 does not.
TEST_F(StrategyTest, TheModeFollowsTheAttackConditionTheJeepRatioAndTheKnownTargets) {
  struct World {
    StrategyTest* t;
    Flag* ownFlag;
    Complex* ownTower;
  };
  struct Case {
    const char* name;
    int condition;
    int jeepsLeft, jeepsPerSide;
    std::function<void(World&, StrategyState&)> setup;
    int mode;
    std::uint8_t busyAfter;  // the attack conditions clear busy when they switch
  } cases[] = {
      {"nothing known: raid", 1, 4, 4, nullptr, kModeRaid, 1},
      {"a known tower: flag run", 1, 4, 4,
       [](World&, StrategyState& s) { s.knownTowers = new AttackPoint; }, kModeFlagRun, 1},
      {"a known enemy flag: flag run", 1, 4, 4,
       [](World& w, StrategyState& s) { s.enemyFlag = w.ownFlag; }, kModeFlagRun, 1},
      {"condition 1 never attacks", 1, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeRaid, 1},
      {"3: an enemy drives a jeep while the own flag is known", 3, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeAttack, 0},
      {"3: an enemy tank is no jeep", 3, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectTank, {0, 0, 0});
       },
       kModeRaid, 1},
      {"3 at half the jeeps still tests", 3, 2, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeAttack, 0},
      {"3 below half the jeeps is skipped", 3, 1, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeRaid, 1},
      {"2: the own flag in an enemy's vehicle", 2, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.ownFlag->carrier = w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeAttack, 0},
      {"2: the own flag in its own jeep", 2, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         // Who carries the flag decides: the same kind of jeep, driven by its own side, is no
         // reason to attack.
         w.ownFlag->carrier = w.t->Drive(kObjectJeep, {0, 0, 0});
       },
       kModeRaid, 1},
      {"4: no own turret guards the own flag", 4, 4, 4,
       [](World& w, StrategyState& s) { s.ownFlag = w.ownFlag; }, kModeAttack, 0},
      {"4 needs the own flag", 4, 4, 4, nullptr, kModeRaid, 1},
      {"5: an enemy 499 from an own flag tower", 5, 4, 4,
       [](World& w, StrategyState&) { w.t->Enemy(kObjectTank, {100.0f + 499.0f, 0, 100.0f}); }, kModeAttack, 0},
      {"5: an enemy 501 from it", 5, 4, 4,
       [](World& w, StrategyState&) { w.t->Enemy(kObjectTank, {100.0f + 501.0f, 0, 100.0f}); }, kModeRaid, 1},
      {"6: an enemy within mode_attack_far of its vehicle", 6, 4, 4,
       [](World& w, StrategyState& s) {
         s.vehicle = w.t->Drive(kObjectTank, {0, 0, 0});
         // The vehicle is at the origin, so 999 here and 1001 in the next row put the enemy just
         // inside and just outside the limit.
         w.t->Enemy(kObjectTank, {0, 0, 999.0f});
       },
       kModeAttack, 0},
      {"6: beyond it", 6, 4, 4,
       [](World& w, StrategyState& s) {
         s.vehicle = w.t->Drive(kObjectTank, {0, 0, 0});
         w.t->Enemy(kObjectTank, {0, 0, 1001.0f});
       },
       kModeRaid, 1},
      {"6 needs a vehicle of its own", 6, 4, 4,
       [](World& w, StrategyState&) { w.t->Enemy(kObjectTank, {0, 0, 10.0f}); }, kModeRaid, 1},
      {"7 is no condition", 7, 4, 4,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeRaid, 1},
      {"no jeep left: attack, whatever the condition", 1, 0, 4, nullptr, kModeAttack, 1},
      // 0 / 0 is not a number: the conditions are skipped (busy stays), no jeep gives 3.
      {"a map without jeeps", 3, 0, 0,
       [](World& w, StrategyState& s) {
         s.ownFlag = w.ownFlag;
         w.t->Enemy(kObjectJeep, {0, 0, 0});
       },
       kModeAttack, 1},
      {"a flag run without a jeep switched to attack for good", 1, 4, 4,
       [](World&, StrategyState&) { g_cpRun.noJeepForFlagRun = 1; }, kModeAttack, 0},
  };
  Flag flag(me_->team, 0);
  flag.SetPosition({50.0f, 0.0f, 50.0f});
  Complex tower;
  std::memset(&tower, 0, sizeof tower);
  tower.object.position.x = 100;
  tower.object.position.z = 100;
  tower.object.team = me_->team;
  // The tower stays attached for all the rows. In the row for condition 1 an enemy jeep stands 141
  // units from it and the raid is still chosen, so that nearness matters under condition 5 but not
  // under 1.
  ComplexKindById(kKindFlagTower)->KindAttach(&tower);
  World w{this, &flag, &tower};
  for (const Case& c : cases) {
    StrategyState& s = cp_->strategy;
    // Frees the point that an earlier row's setup made with new.
    FreeAttackPoints(&s.knownTowers);
    s.enemyFlag = s.ownFlag = nullptr;
    s.vehicle = nullptr;
    s.mode = kModeNone;
    s.busy = 1;
    flag.carrier = nullptr;
    // The mark noJeepForFlagRun is enough to force attack mode, so the global goes back to its
    // defaults for each row.
    g_cpRun = CpRunState{};
    me_->vehiclesLeft[kCountJeep] = std::uint8_t(c.jeepsLeft);
    header_[kJeepByte] = std::uint8_t(c.jeepsPerSide);
    cp_->attackCondition = c.condition;
    // Vehicles of earlier rows have to leave play, or an enemy left behind could meet the
    // condition of a later one.
    for (Vehicle* v : own_) v->RemoveFromPlay();
    ActiveObjectListReset();
    // Setup runs after the whole reset, because it fills the very fields that are cleared above.
    if (c.setup) c.setup(w, s);
    StrategyReevaluate(&s);
    EXPECT_EQ(s.mode, c.mode) << c.name;
    EXPECT_EQ(s.busy, c.busyAfter) << c.name;
  }
  // The flag is a local that the strategy outlives, so the pointers to it are dropped before it
  // goes.
  cp_->strategy.ownFlag = cp_->strategy.enemyFlag = nullptr;
  cp_->strategy.vehicle = nullptr;
}

// The minute is inclusive: at 60000 ms the distance is judged, while at 59999 nothing happens,
// even with just 29 units moved.
TEST_F(StrategyTest, AVehicleThatMovedLessThan30UnitsInAMinuteIsGivenUp) {
  struct Case {
    float moved;
    std::uint32_t after;
    bool givenUp;
  } cases[] = {{29.0f, 60000, true}, {31.0f, 60000, false}, {29.0f, 59999, false}, {0.0f, 90000, true}};
  g_debugClassMask = kComputerDebugClass;
  TestGroundVehicle* tank = Drive(kObjectTank, {100.0f, 0.0f, 100.0f});
  StrategyState& s = cp_->strategy;
  s.vehicle = tank;
  for (const Case& c : cases) {
    testsupport::ClearConsoleLines();
    game_->requests.clear();
    const std::uint32_t start = 20000;
    s.stuckCheckTime = start;
    s.stuckCheckPos = {100.0f, 0.0f, 100.0f};
    tank->SetPosition({100.0f + c.moved, 0.0f, 100.0f});
    g_worldSettings.gameTimeMs = start + c.after;
    StrategyStuckCheck(&s);
    EXPECT_EQ(game_->requests, c.givenUp ? std::vector<int>{kGiveUpVehicleKind} : std::vector<int>{})
        << c.moved << " " << c.after;
    EXPECT_EQ(testsupport::ConsoleSaid("Vehicle suicided"), c.givenUp) << c.moved << " " << c.after;
    // A due check restarts the clock whatever its verdict. The position follows a vehicle that is
    // kept, while one given up at x 129 still has 100 as its mark.
    const bool checked = c.after >= 60000;
    EXPECT_EQ(s.stuckCheckTime, checked ? start + c.after : start) << c.moved << " " << c.after;
    // A vehicle that moved starts the next minute where it is now.
    EXPECT_EQ(s.stuckCheckPos.x, checked && !c.givenUp ? 100.0f + c.moved : 100.0f) << c.moved;
  }
  // In the bunker the clock follows the game.
  s.vehicle = nullptr;
  g_worldSettings.gameTimeMs = 123456;
  StrategyStuckCheck(&s);
  // Time in the bunker does not count towards the minute, so a vehicle that comes out later gets a
  // full one.
  EXPECT_EQ(s.stuckCheckTime, 123456u);
}

TEST_F(StrategyTest, TheUpdateReevaluatesEvery5sOutsideAttackModeAndEachGameStartsItsClocksAgain) {
  StrategyState& s = cp_->strategy;
  // Busy: only the timed re-evaluation runs. Nothing is known: it chooses the raid.
  auto run = [&](std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> changed;
    for (std::uint32_t t = from; t <= to; t += 125) {
      g_worldSettings.gameTimeMs = t;
      s.busy = 1;
      s.mode = kModeFlagRun;
      StrategyUpdate(&s);
      if (s.mode != kModeFlagRun) changed.push_back(t);
    }
    return changed;
  };
  EXPECT_EQ(run(200000, 211000), (std::vector<std::uint32_t>{205000, 210000}));
  // A second game, whose clock starts at 0 again: its first timed re-evaluation comes
  // 5 s after its first update.
  RecordingGame* first = game_;
  // The new game is in place before the old one is deleted. Joining gives the computer player a
  // new participant, and me_ has to follow it, since the old one belonged to the first game.
  game_ = new RecordingGame;
  game_->GameSessionStart("Test", 2, 'z', kGameKindSingle, 1, 0, 0);
  delete first;
  cp_->JoinGame();
  ASSERT_NE(cp_->participant, nullptr);
  me_ = cp_->participant;
  EXPECT_EQ(run(125, 10250), (std::vector<std::uint32_t>{5125, 10125}));
  // In attack mode the timed re-evaluation is skipped; the one before a new order runs.
  g_worldSettings.gameTimeMs = 20000;
  s.mode = kModeAttack;
  // The last timed re-evaluation was at 10125, so at 20000 the next is long due. That the mode
  // stays shows it was skipped and not merely early.
  s.busy = 1;
  StrategyUpdate(&s);
  EXPECT_EQ(s.mode, kModeAttack);
  // Once idle, the update re-evaluates even in attack mode, and with nothing known it falls back
  // to the raid.
  s.busy = 0;
  me_->bunker = nullptr;  // the tactics give no order here
  StrategyUpdate(&s);
  EXPECT_EQ(s.mode, kModeRaid);
}

TEST_F(StrategyTest, EveryFortySecondsTheTargetsMayBeAttackedAgain) {
  Complex turret, wall;
  for (Complex* c : {&turret, &wall}) {
    std::memset(c, 0, sizeof *c);
    // 0x10 is the recently-attacked mark and 0x20 the picked mark. Both are set so that the checks
    // can tell which one was cleared.
    c->flags = 0x10 | 0x20;
  }
  ComplexKindById(kKindTurret)->KindAttach(&turret);
  ComplexKindById(kKindWall)->KindAttach(&wall);
  Place mine({0, 0, 0});
  // The mine is a local linked into a global list, so it has to be unlinked again before it goes
  // out of scope.
  g_mines.active.AddTail(&mine.managerLink);
  StrategyState& s = cp_->strategy;
  g_worldSettings.gameTimeMs = 50000;
  StrategyRearmTargets(&s);  // the first use starts the clock
  g_worldSettings.gameTimeMs = 90000;
  StrategyRearmTargets(&s);
  EXPECT_EQ(turret.flags, 0x30) << "40000 ms is not more than 40 s";
  EXPECT_EQ(mine.mayBeAttacked, 0);
  g_worldSettings.gameTimeMs = 90001;
  StrategyRearmTargets(&s);
  EXPECT_EQ(turret.flags, 0x20) << "the recently-attacked mark goes, the picked mark stays";
  EXPECT_EQ(wall.flags, 0x30) << "walls are no targets";
  EXPECT_EQ(mine.mayBeAttacked, 1);
  ListNodeUnlink(&mine.managerLink);
}

TEST_F(StrategyTest, ClearingTheOrdersKeepsTheModeTheChoiceAndWhatIsKnown) {
  StrategyState& s = cp_->strategy;
  EXPECT_EQ(s.mode, kModeNone);
  EXPECT_EQ(s.desiredAltitude, 100.0f);
  for (std::uint8_t t : s.capturedTeams) EXPECT_EQ(t, kNoCapturedTeam);
  EXPECT_EQ(s.owner, cp_);
  EXPECT_EQ(s.brain, &cp_->brain);
  Flag flag(0, 0);
  // The fields get values other than their cleared ones, so the checks below can tell what the
  // clearing touched and what it kept.
  s.busy = s.dockingStarted = s.dropFlag = s.pursuitLocked = s.evade = s.repathBehind = 1;
  s.targetVehicle = Drive(kObjectTank, {0, 0, 0});
  s.attackPoints = new AttackPoint{1, 2, 3, nullptr, 0, 0, new AttackPoint};
  s.knownTowers = new AttackPoint;
  s.flightClock = s.attackStart = 7;
  s.stuckCheckPos = {1, 2, 3};
  s.mode = kModeFlagRun;
  s.order = kOrderGoToFlag;
  s.chosenKind = kObjectJeep;
  s.enemyFlag = s.ownFlag = &flag;
  g_worldSettings.gameTimeMs = 4242;
  StrategyClearOrders(&s);
  EXPECT_EQ(s.busy + s.dockingStarted + s.dropFlag + s.pursuitLocked + s.evade + s.repathBehind, 0);
  EXPECT_EQ(s.targetVehicle, nullptr);
  EXPECT_EQ(s.attackPoints, nullptr);
  EXPECT_EQ(s.flightClock + s.attackStart, 0u);
  // The stuck clock is set to the present and not to 0, so the next minute counts from the
  // clearing and not from the start of the game.
  EXPECT_EQ(s.stuckCheckTime, 4242u);
  EXPECT_EQ(s.stuckCheckPos.x + s.stuckCheckPos.y + s.stuckCheckPos.z, 0.0f);
  EXPECT_EQ(s.mode, kModeFlagRun);
  EXPECT_EQ(s.order, kOrderGoToFlag);
  EXPECT_EQ(s.chosenKind, int(kObjectJeep));
  EXPECT_EQ(s.enemyFlag, &flag);
  EXPECT_NE(s.knownTowers, nullptr);
  // This one forgets the enemy flag, which clearing the orders had kept, and leaves the own flag
  // known.
  StrategyClearField(&s);
  EXPECT_EQ(s.enemyFlag, nullptr);
  EXPECT_EQ(s.ownFlag, &flag);
  // The flag is a local, so the strategy lets go of it here.
  s.ownFlag = nullptr;
}

TEST_F(StrategyTest, WithTheStrategyOnTheComputerPlayerTakesATankOutOfItsBunker) {
  // No aircraft and no jeeps: attack mode, and the tank goes after the enemy's vehicle
  // standing at its bunker.
  me_->vehiclesLeft[kCountHeli] = me_->vehiclesLeft[kCountJet] = me_->vehiclesLeft[kCountJeep] = 0;
  enemy_->currentVehicle = Make(kObjectJeep, enemy_);
  static_cast<TestGroundVehicle*>(enemy_->currentVehicle)->SetPosition(CellCentre(5, 5));
  TestGroundVehicle tank(me_, kObjectTank);
  me_->vehicles[kObjectTank - kObjectHeli] = &tank;
  // The loop ends as soon as the tank is out. The limit of 60 ticks turns a tank that stays in
  // into a failed check below instead of an endless loop.
  for (int tick = 0; tick < 60 && !me_->currentVehicle; ++tick) Tick();
  ASSERT_EQ(me_->currentVehicle, &tank);
  // A single entry: the tank is asked for once and not again on later ticks.
  EXPECT_EQ(game_->requests, std::vector<int>{kObjectTank});
  EXPECT_EQ(cp_->strategy.mode, kModeAttack) << "no jeep to take a flag";
  EXPECT_EQ(cp_->strategy.chosenKind, int(kObjectTank));
  // Its route leads from its bunker to the enemy's.
  ASSERT_NE(cp_->brain.gridPathHead, nullptr);
  const auto cells = pathtest::Cells(cp_->brain.gridPathHead);
  // Cell (1, 1) is the bunker's, and (5, 5) is where the enemy's jeep was placed above.
  EXPECT_EQ(cells.front(), std::make_pair(1, 1));
  EXPECT_EQ(cells.back(), std::make_pair(5, 5));
  // The tank is a local, so the participant must not hold it as its current vehicle once the test
  // ends.
  me_->currentVehicle = nullptr;
  enemy_->currentVehicle = nullptr;
}

}  // namespace
}  // namespace cptest
