// The computer player's tactics: the decision trees of the raid, flag-run and attack
// modes with their vehicle choice, the attack and flag-capture orders, the answer to
// an enemy jeep taking a flag, and the pursuit. The generator is seeded where the
// tactics draw.
#include "game/players/computer/strategy/tactics.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/orders.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/computer/strategy/vehicle_choice.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/map/complex.h"
#include "tests/players/computer/strategy_world.h"

namespace cpworld {
namespace {

// Short names keep each row of the tables below to a line or two. The kinds are plain ints here,
// with 0 standing for no vehicle or no choice in the tables.
constexpr int P = kBrainEventPlan;
constexpr int kHeli = kObjectHeli, kJet = kObjectJet, kPt = kObjectPtBoat, kTank = kObjectTank,
              kJeep = kObjectJeep, kAsv = kObjectAsv;

// A seed whose first draw satisfies the test.
std::uint32_t SeedFor(const std::function<bool(int)>& test) {
  // Seeds are tried upwards from 1 with no limit, so a condition that no draw can meet would loop
  // for ever. The accepting draw is already spent on return: callers must call RandomSeed(seed)
  // again just before the tactic, so that its first draw is the tested one.
  for (std::uint32_t seed = 1;; ++seed) {
    RandomSeed(seed);
    if (test(Random())) return seed;
  }
}

class TacticsTest : public StrategyWorldTest {
 protected:
  // The carrier can be a local of a test's loop, so the participant must not keep pointing at it.
  // Fresh() comes through here too, because TearDown is virtual.
  void TearDown() override {
    me_->carrier = nullptr;
    StrategyWorldTest::TearDown();
  }
  // Known towers at the points, in their order, with the tower's point as given.
  void Know(std::initializer_list<Vec3> points) {
    // The tail pointer starts at the list head, so the nodes keep the order given and whatever
    // list was there is replaced. Call it only while no towers are known.
    AttackPoint** tail = &s_->knownTowers;
    for (const Vec3& p : points) {
      *tail = new AttackPoint{p.x, p.y, p.z, Tower({p.x, 0, p.z}, kEnemyTeam), 0, 0, nullptr};
      tail = &(*tail)->next;
    }
  }
  // Enemy turrets in a ring of the radius around the point.
  void TurretRing(const Vec3& centre, int count, float radius) {
    // The turrets are spread evenly, starting on the +x side: 12 of them stand 30 degrees apart.
    // With a count of 0 the loop never runs, so there is no division by zero.
    for (int i = 0; i < count; ++i) {
      const float a = 6.2831853f * float(i) / float(count);
      Turret(centre + Vec3{radius * std::cos(a), 0, radius * std::sin(a)}, kEnemyTeam);
    }
  }
};

TEST_F(TacticsTest, RaidTactics) {
  struct Case {
    const char* name;
    int jets;
    bool raidDone;
    bool raidDoneAfter;
    int towersKnown, order;
    std::vector<int> events;
    int chosen;
  };
  // Without a jet the raid is marked done and the towers become known at once. With jets and the
  // raid still open, an order and a plan event follow. Once it is over, the jet is still chosen,
  // but no order is given.
  const Case cases[] = {
      {"no jet left", 0, false, true, 2, kOrderNone, {}, 0},
      {"a raid from the bunker", 2, false, false, 0, kOrderRaid, {P}, kJet},
      {"the raid is over", 2, true, true, 0, kOrderNone, {}, kJet},
  };
  Tower({200, 0, 300}, kEnemyTeam);
  // Team 3 is neither side. The first case expects two known towers out of three, so every tower
  // that is not the computer player's own counts, and not just those of team 2.
  Tower({400, 0, 300}, 3);
  Tower({100, 0, 300}, kOwnTeam);
  for (const Case& c : cases) {
    // All cases share one world, so what the previous one left has to be undone by hand: the known
    // towers, the route, the order and the choice. The towers themselves stay, and so would any
    // flags set on them.
    FreeAttackPoints(&s_->knownTowers);
    for (Complex* t = ComplexFirstOfKind(kKindFlagTower); t; t = ComplexNextOfKind(t)) t->flags = 0;
    s_->raidRoute = s_->raidPoint = nullptr;
    s_->order = kOrderNone;
    s_->chosenKind = 0;
    s_->busy = 0;
    s_->raidDone = c.raidDone;
    me_->vehiclesLeft[kCountJet] = std::uint8_t(c.jets);
    StrategyRaidTactics(s_);
    EXPECT_EQ(s_->raidDone, c.raidDoneAfter) << c.name;
    EXPECT_EQ(CountAttackPoints(s_->knownTowers), c.towersKnown) << c.name;
    EXPECT_EQ(s_->busy, c.order != kOrderNone) << c.name;
    EXPECT_EQ(s_->order, c.order) << c.name;
    EXPECT_EQ(Events(), c.events) << c.name;
    EXPECT_EQ(s_->chosenKind, c.chosen) << c.name;
    if (c.order == kOrderRaid) {
      // With cells of 10 units, the tower at (200, 0, 300) gives cell (20, 30).
      EXPECT_EQ(Target(), std::make_pair(20, 30)) << "the first enemy tower's far corner";
      EXPECT_EQ(s_->desiredAltitude, 925.0f);
    }
    // The route is freed before its pointers are cleared; the reset at the top of the loop only
    // sets them to null and would lose the list.
    FreePointList(s_->raidRoute);
    s_->raidRoute = s_->raidPoint = nullptr;
  }
}

TEST_F(TacticsTest, AKindWithNoneLeftIsPassedOverForTheRaidAndTheChoice) {
  me_->vehiclesLeft[kCountJet] = 0;
  Tower({200, 0, 300}, kEnemyTeam);
  StrategyRaidTactics(s_);
  EXPECT_EQ(s_->raidDone, 1) << "no jet for the raid";
  EXPECT_EQ(CountAttackPoints(s_->knownTowers), 1);
  // The four entries not given are 0. The jet comes first but has none left, so the choice must
  // move on to the tank, of which SetUp leaves two.
  const int kinds[6] = {kJet, kTank};
  EXPECT_TRUE(ChooseVehicleAny(s_, kinds));
  EXPECT_EQ(s_->chosenKind, kTank);
}

TEST_F(TacticsTest, AttackTowersWithoutAnEnemyFlagChoosesByTheSamCoverAndTheDraw) {
  // Together the two seeds cover both sides of the draw: remainders 0 to 89 take the common
  // branch, 90 to 99 the other tenth.
  const std::uint32_t low = SeedFor([](int r) { return r % 100 < 90; });
  const std::uint32_t high = SeedFor([](int r) { return r % 100 >= 90; });
  struct Case {
    const char* name;
    bool sam;          // an enemy SAM site by the tower
    float mine;        // an active mine this far from it (0: none)
    std::uint32_t seed;
    int bombs;
    std::vector<int> left;  // heli, jet, PT boat, tank, jeep, ASV
    int chosen;
    float altitude;
  };
  const std::vector<int> all{2, 2, 2, 2, 2, 2};
  // The mine rows stand on both sides of a distance of 150: at 149 the tank gives way to the ASV,
  // at 151 it does not. An altitude of 100 is the value set before the call, so those rows expect
  // it to be left alone, while the others expect 20.
  const Case cases[] = {
      {"under SAM cover: the tank", true, 0, low, 4, all, kTank, 20.0f},
      {"under SAM cover, a mine at 149: the ASV", true, 149, low, 4, all, kAsv, 20.0f},
      {"under SAM cover, a mine at 151: the tank", true, 151, low, 4, all, kTank, 20.0f},
      {"under SAM cover, a single tank left: the ASV", true, 0, low, 4, {2, 2, 2, 1, 2, 2}, kAsv, 20.0f},
      {"in the open with bombs: the jet", false, 0, low, 4, all, kJet, 20.0f},
      {"in the open without bombs: the helicopter", false, 0, low, 0, all, kHeli, 20.0f},
      {"the other tenth: the tank", false, 0, high, 4, all, kTank, 100.0f},
      {"the other tenth with only a jeep left", false, 0, high, 4, {0, 0, 0, 0, 1, 0}, kJeep, 100.0f},
  };
  const Vec3 tower{300, 0, 300};
  Know({tower});
  Complex* sam = nullptr;
  for (const Case& c : cases) {
    // The site is built once and then changes sides: in rows without cover it belongs to the
    // computer player's own team, so it no longer counts as an enemy site.
    if (c.sam && !sam) sam = Sam(tower + Vec3{30, 0, 0}, kEnemyTeam);
    if (sam) sam->object.team = std::uint8_t(c.sam ? kEnemyTeam : kOwnTeam);
    // Mines of earlier rows leave the active list but stay owned by mines_, so a row meets its own
    // mine at most. Otherwise the one at 149 would still be there for the row at 151.
    for (auto& m : mines_) ListNodeUnlink(&m->activeLink);
    if (c.mine > 0) Mine(tower + Vec3{0, 0, c.mine});
    for (int i = 0; i < 6; ++i) me_->vehiclesLeft[i] = std::uint8_t(c.left[std::size_t(i)]);
    me_->bombs = std::uint8_t(c.bombs);
    s_->desiredAltitude = 100.0f;
    s_->chosenKind = 0;
    RandomSeed(c.seed);
    StrategyAttackTowers(s_);
    EXPECT_EQ(s_->order, kOrderAttack) << c.name;
    EXPECT_EQ(s_->busy, 1) << c.name;
    EXPECT_EQ(s_->chosenKind, c.chosen) << c.name;
    EXPECT_EQ(s_->desiredAltitude, c.altitude) << c.name;
    EXPECT_EQ(Events(), std::vector<int>{P}) << c.name;
    EXPECT_EQ(Target(), std::make_pair(30, 30)) << c.name;
  }
}

TEST_F(TacticsTest, AttackTowersOnAKnownEnemyFlagWeighsTheTurretsAroundTheFirstTower) {
  const std::uint32_t tankDraw = SeedFor([](int r) { return r % 100 < 70; });
  const std::uint32_t asvDraw = SeedFor([](int r) { return r % 100 >= 70; });
  struct Case {
    const char* name;
    int turrets;
    bool samOnFlag;
    std::uint32_t seed;
    int chosen;
  };
  // The rows straddle the limit between 12 and 13 turrets. Above it the draw decides, with
  // remainders 0 to 69 giving the tank and 70 to 99 the ASV. The last row has no turrets at all,
  // so only the SAM site 20 units from the flag can turn the choice to the tank.
  const Case cases[] = {
      {"12 turrets: the helicopter", 12, false, tankDraw, kHeli},
      {"13 turrets, 70 %: the tank", 13, false, tankDraw, kTank},
      {"13 turrets, 30 %: the ASV", 13, false, asvDraw, kAsv},
      {"a SAM site by the flag: the tank", 0, true, tankDraw, kTank},
  };
  for (const Case& c : cases) {
    // The tower's point lies above the buildings, so that every turret's line is free.
    const Vec3 tower{300, 20, 300};
    Know({tower});
    TurretRing({300, 0, 300}, c.turrets, 120.0f);
    FlagsInPlay({100, 0, 300}, {500, 0, 500});
    if (c.samOnFlag) Sam({520, 0, 500}, kEnemyTeam);
    // FlagsInPlay only puts the flags on the active list; this pointer is what makes the enemy
    // flag known to the strategy. The target then becomes the flag's cell (50, 50) instead of the
    // tower's (30, 30).
    s_->enemyFlag = &enemyFlag_;
    RandomSeed(c.seed);
    StrategyAttackTowers(s_);
    EXPECT_EQ(s_->chosenKind, c.chosen) << c.name;
    EXPECT_EQ(Target(), std::make_pair(50, 50)) << c.name << ": the enemy flag's cell";
    Fresh();
  }
}

TEST_F(TacticsTest, FlagRunOrder) {
  struct Case {
    const char* name;
    int jeeps;
    bool turretAhead;
    std::uint32_t nearHome;  // the kind of an enemy vehicle by the bunker (0: none)
    bool carried;            // the enemy flag is aboard an enemy vehicle
    int order, mode;
    std::pair<int, int> target;
    int chosen;
    bool opened;
  };
  // Each row after the first changes one condition of the last row, where the way is clear and the
  // jeep goes. Without a jeep the mode falls back to attack, and that row's target is a filler
  // which is not checked.
  const Case cases[] = {
      {"no jeep left", 0, false, 0, false, kOrderGoToFlag, kModeAttack, {0, 0}, 0, false},
      {"a turret on the way", 2, true, 0, false, kOrderGoToFlag, kModeFlagRun, {25, 25}, kHeli, false},
      {"a tank at home", 2, false, kTank, false, kOrderPursueVehicle, kModeFlagRun, {12, 10}, kTank, false},
      {"a helicopter at home", 2, false, kHeli, false, kOrderPursueVehicle, kModeFlagRun, {12, 10}, kJet, false},
      {"the flag is carried", 2, false, 0, true, kOrderPursueVehicle, kModeFlagRun, {60, 60}, kJet, false},
      {"the flag lies there", 2, false, 0, false, kOrderGoToFlag, kModeFlagRun, {50, 50}, kJeep, true},
  };
  for (const Case& c : cases) {
    // The tower stands 5 units from the flag. Its buildings start with 10 hit points, and an
    // opened tower shows as the first building brought down to 1.
    Complex* tower = Tower({505, 0, 500}, kEnemyTeam);
    FlagsInPlay({100, 0, 300}, {500, 0, 500});
    s_->enemyFlag = &enemyFlag_;
    s_->mode = kModeFlagRun;
    me_->vehiclesLeft[kCountJeep] = std::uint8_t(c.jeeps);
    if (c.turretAhead) s_->turretList = new AttackPoint{250, 0, 250, nullptr, 0, 0, nullptr};
    // This is 25 units from the bunker. The x of 125 is cut to cell 12, hence the expected target
    // (12, 10).
    if (c.nearHome) Other(2, c.nearHome, {125, 0, 100});
    // The carrier stands away from the flag's own point, so the target shows which is followed:
    // (60, 60) is the carrier's cell, (50, 50) the flag's.
    if (c.carried) enemyFlag_.carrier = Other(3, kJeep, {600, 0, 600});
    StrategyFlagRun(s_);
    EXPECT_EQ(s_->busy, 1) << c.name;
    EXPECT_EQ(s_->order, c.order) << c.name;
    EXPECT_EQ(s_->mode, c.mode) << c.name;
    EXPECT_EQ(g_cpRun.noJeepForFlagRun, c.jeeps == 0) << c.name;
    if (c.jeeps) EXPECT_EQ(Target(), c.target) << c.name;
    EXPECT_EQ(s_->chosenKind, c.chosen) << c.name;
    EXPECT_EQ(ComplexBuilding(tower, 0)->hitPoints, c.opened ? 1 : 10) << c.name;
    // The flag is a member of the fixture and outlives the vehicles that Fresh() destroys, so its
    // carrier must be cleared first or it would dangle into the next case.
    enemyFlag_.carrier = nullptr;
    Fresh();
  }
}

TEST_F(TacticsTest, FlagRunTactics) {
  struct Case {
    const char* name;
    std::uint32_t vehicle;  // 0: in the bunker
    bool rechoose;
    bool turretByFlag;
    int order;
  };
  const Case cases[] = {
      {"an aircraft heads home", kHeli, false, false, kOrderGoHome},
      {"a jeep died near an enemy: pursue", 0, true, false, kOrderPursueVehicle},
      {"no turret by the enemy flag: the flag run", kJeep, false, false, kOrderGoToFlag},
      {"a turret by the enemy flag: attack", kTank, false, true, kOrderAttack},
  };
  for (const Case& c : cases) {
    StubVehicle carrier;
    carrier.At({300, 0, 600});
    me_->carrier = &carrier;
    FlagsInPlay({100, 0, 300}, {500, 0, 500});
    s_->enemyFlag = &enemyFlag_;
    // An enemy is out in every case, so a pursuit has something to aim at and the expected order
    // depends on the row alone.
    Other(2, kTank, {600, 0, 600});
    if (c.vehicle) Own(c.vehicle, {300, 0, 300});
    if (c.turretByFlag) Turret({560, 0, 500}, kEnemyTeam);
    s_->rechooseVehicle = c.rechoose;
    StrategyFlagRunTactics(s_);
    EXPECT_EQ(s_->order, c.order) << c.name;
    // The request to choose again is used up: the one row that starts with it set must end with it
    // clear, like the rest.
    EXPECT_EQ(s_->rechooseVehicle, 0) << c.name;
    me_->carrier = nullptr;
    Fresh();
  }
}

TEST_F(TacticsTest, AttackTactics) {
  struct Case {
    const char* name;
    bool ownFlag;
    int jeeps;                  // left (0: the jeep ratio is no number, not above)
    std::uint32_t vehicle;      // 0: in the bunker
    Vec3 at;                    // its position
    std::uint32_t enemy;        // colour 2's vehicle (0: none), at (600, 0, 600)
    bool towerStands;           // an own flag tower intact
    std::uint32_t nearHome;     // an enemy vehicle by the bunker (0: none)
    std::uint32_t flagCarrier;  // an enemy vehicle carrying the own flag (0: none)
    int order;
    int chosen;
    bool givenUp;
  };
  // The own flag lies at (100, 0, 400) and the bunker at (100, 0, 100). The first point is 50 from
  // the bunker and the last 150 from the flag, while the middle one is about 583 from the bunker
  // and 361 from the flag, so far from both.
  const Vec3 nearBunker{150, 0, 100}, far{400, 0, 600}, byFlag{250, 0, 400};
  const Case cases[] = {
      {"no own flag, in the bunker: pursue with the jet", false, 2, 0, {}, kTank, false, 0, 0, kOrderPursueVehicle,
       kJet, false},
      {"too few jeeps, a tank by the bunker: change vehicles", true, 0, kTank, nearBunker, kTank, false, 0, 0,
       kOrderReturnToBunker, 0, false},
      {"no own flag, a far tank after a tank: pursue", false, 2, kTank, far, kTank, false, 0, 0,
       kOrderPursueVehicle, 0, false},
      {"no own flag, a far tank after a helicopter: home", false, 2, kTank, far, kHeli, false, 0, 0,
       kOrderReturnToBunker, 0, false},
      {"no own flag, a PT boat after a PT boat: pursue", false, 2, kPt, far, kPt, false, 0, 0,
       kOrderPursueVehicle, 0, false},
      {"no own flag and no enemy out: nothing", false, 2, kTank, far, 0, false, 0, 0, kOrderNone, 0, false},
      {"the own flag carried off, in the bunker: pursue by air", true, 2, 0, {}, kJeep, true, 0, kJeep,
       kOrderPursueVehicle, kJet, false},
      {"the own flag guarded, in the bunker: a jeep to it", true, 2, 0, {}, 0, true, 0, 0, kOrderGoToFlag, kJeep,
       false},
      {"the own flag guarded, an enemy tank by the bunker", true, 2, 0, {}, 0, true, kTank, 0, kOrderPursueVehicle,
       kTank, false},
      {"the own flag guarded, a helicopter: home", true, 2, kHeli, far, 0, true, 0, 0, kOrderGoHome, 0, false},
      {"the own flag guarded, a tank far from both: given up", true, 2, kTank, far, 0, true, 0, 0, kOrderNone, 0,
       true},
      {"the own flag guarded, a tank by it: to the flag", true, 2, kTank, byFlag, 0, true, 0, 0, kOrderGoToFlag, 0,
       false},
      {"the own flag exposed, a jet: pursue", true, 2, kJet, far, kTank, false, 0, 0, kOrderPursueVehicle, 0,
       false},
      {"the own flag exposed, a tank by it: to the flag", true, 2, kTank, byFlag, 0, false, 0, 0, kOrderGoToFlag, 0,
       false},
      {"the own flag exposed, a far tank: given up", true, 2, kTank, far, 0, false, 0, 0, kOrderNone, 0, true},
      {"the own flag exposed, in the bunker, an enemy tank out", true, 2, 0, {}, kTank, false, 0, 0,
       kOrderPursueVehicle, kJet, false},
  };
  for (const Case& c : cases) {
    StubVehicle carrier;
    carrier.At({300, 0, 600});
    me_->carrier = &carrier;
    FlagsInPlay({100, 0, 400}, {500, 0, 500});
    if (c.ownFlag) s_->ownFlag = &ownFlag_;
    me_->vehiclesLeft[kCountJeep] = std::uint8_t(c.jeeps);
    if (c.towerStands) Tower({100, 0, 400}, kOwnTeam);
    if (c.enemy) Other(2, c.enemy, {600, 0, 600});
    if (c.nearHome) Other(3, c.nearHome, {125, 0, 100});
    // The row's kind serves only as a yes or no here: the carrier is colour 2's vehicle, so a row
    // that sets it must set the enemy as well.
    if (c.flagCarrier) ownFlag_.carrier = c.enemy ? game_->participants[2].currentVehicle : nullptr;
    if (c.vehicle) Own(c.vehicle, c.at);
    StrategyAttackTactics(s_);
    EXPECT_EQ(s_->order, c.order) << c.name;
    EXPECT_EQ(s_->chosenKind, c.chosen) << c.name;
    // Given up means that the give-up is the one and only request recorded.
    EXPECT_EQ(game_->requests == std::vector<int>{kGiveUpVehicleKind}, c.givenUp) << c.name;
    ownFlag_.carrier = nullptr;
    me_->carrier = nullptr;
    Fresh();
  }
}

TEST_F(TacticsTest, FlagTakenByAnEnemyJeep) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    Vec3 at;
    std::vector<int> left;  // heli, jet, PT boat, tank, jeep, ASV
    bool givenUp;
    int order;
    std::pair<int, int> target;
  };
  // The enemy jeep at (400, 0, 100) takes the flag home to colour 2's bunker at
  // (600, 0, 200); the computer player's bunker is at (100, 0, 100).
  const std::vector<int> noAir{0, 0, 2, 2, 2, 2};
  // The target tells the two answers apart: (40, 10) is the carrier's cell, a pursuit, and (60,
  // 20) its bunker's, an intercept. The jeep rows straddle a distance of 250 from the own bunker.
  // The far tank at (500, 0, 600) is about 412 from the carrier's bunker and 640 from its own, so
  // it intercepts.
  const Case cases[] = {
      {"a jeep 249 from its bunker drives back", kJeep, {349, 0, 100}, {2, 2, 2, 2, 2, 2}, false,
       kOrderReturnToBunker, {10, 10}},
      {"a jeep 251 away, another left: given up", kJeep, {351, 0, 100}, {2, 2, 2, 2, 2, 2}, true, kOrderNone, {0, 0}},
      {"a jeep 251 away, the last one: drives back", kJeep, {351, 0, 100}, {2, 2, 2, 2, 1, 2}, false,
       kOrderReturnToBunker, {10, 10}},
      {"a helicopter pursues", kHeli, {300, 50, 300}, {0, 0, 0, 0, 0, 0}, false, kOrderPursueVehicle, {40, 10}},
      {"a tank behind the carrier, 150 off: pursues", kTank, {250, 0, 100}, noAir, false, kOrderPursueVehicle,
       {40, 10}},
      {"a tank beyond the bunker, 100 off: intercepts", kTank, {700, 0, 200}, noAir, false, kOrderPursueVehicle,
       {60, 20}},
      {"a tank beside the way, 100 off: pursues", kTank, {500, 0, 50}, noAir, false, kOrderPursueVehicle, {40, 10}},
      {"a tank far off, nearer the carrier's bunker than its own: intercepts", kTank, {500, 0, 600}, noAir, false,
       kOrderPursueVehicle, {60, 20}},
      {"a tank with air left changes to the jet", kTank, {250, 0, 100}, {2, 2, 2, 2, 2, 2}, true,
       kOrderPursueVehicle, {40, 10}},
      {"a PT boat without air: a ground intercept", kPt, {300, 0, 500}, noAir, true, kOrderPursueVehicle, {60, 20}},
  };
  for (const Case& c : cases) {
    // SetUp already puts colour 2's bunker at this point; the intercept targets in the table
    // depend on it.
    bunkers_[2].At({600, 0, 200});
    StubVehicle* thief = Other(2, kJeep, {400, 0, 100});
    Own(c.kind, c.at);
    for (int i = 0; i < 6; ++i) me_->vehiclesLeft[i] = std::uint8_t(c.left[std::size_t(i)]);
    StrategyFlagTaken(s_, thief);
    // Only the first request is compared, so others may follow the give-up, as when the vehicle is
    // changed.
    EXPECT_EQ(!game_->requests.empty() && game_->requests[0] == kGiveUpVehicleKind, c.givenUp) << c.name;
    EXPECT_EQ(s_->order, c.order) << c.name;
    EXPECT_EQ(Target(), c.target) << c.name;
    Fresh();
  }
}

TEST_F(TacticsTest, PursueTakesTheFirstOtherVehicleAtTheKindsAltitude) {
  // Colour 0 (an ally) has no vehicle, colour 2 has one: it is the target.
  Other(2, kTank, {420, 0, 230});
  // Colour 3 is out as well, so a target of (42, 23) shows that the search stops at the first
  // colour with a vehicle.
  Other(3, kTank, {50, 0, 50});
  for (int kind : {kJet, kHeli}) {
    s_->chosenKind = kind;
    StrategyPursue(s_);
    EXPECT_EQ(s_->order, kOrderPursueVehicle);
    EXPECT_EQ(s_->busy, 1);
    EXPECT_EQ(Target(), std::make_pair(42, 23));
    EXPECT_EQ(s_->desiredAltitude, kind == kJet ? 800.0f : 150.0f);
    EXPECT_EQ(Events(), std::vector<int>{P});
  }
  game_->participants[2].currentVehicle = game_->participants[3].currentVehicle = nullptr;
  // Own() also makes this tank the current vehicle of colour 1, so going home shows that the
  // computer player does not take its own vehicle for a target.
  Own(kObjectTank, {300, 0, 300});
  s_->order = kOrderNone;
  StrategyPursue(s_);
  EXPECT_EQ(s_->order, kOrderReturnToBunker) << "nobody out: home";
}

}  // namespace
}  // namespace cpworld
