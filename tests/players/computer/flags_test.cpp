// The computer player's flags and flag towers: the choice of flags, the captured
// teams, the discovery and pruning of towers, the turret marks, a fallen bridge on the
// path, the opening of a tower, and the aircraft's attack route around SAM sites.
#include "game/players/computer/strategy/flags.h"

#include <gtest/gtest.h>

#include "game/core/console/console_output.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/strategy.h"
#include "game/world/map/complex.h"
#include "tests/players/computer/strategy_world.h"
#include "tests/support/program/console_capture.h"

namespace cpworld {
namespace {

class FlagsTest : public StrategyWorldTest {};

TEST_F(FlagsTest, ChoosesBothFlagsAndForgetsAnEnemyFlagOutOfPlay) {
  FlagsInPlay({300, 0, 300}, {500, 0, 500});
  s_->turretList = new AttackPoint;
  StrategyChooseFlags(s_);
  EXPECT_EQ(s_->ownFlag, &ownFlag_);
  EXPECT_EQ(s_->enemyFlag, &enemyFlag_);
  EXPECT_NE(s_->turretList, nullptr) << "both were set: nothing else happens";
  // The enemy flag goes back into hiding: forgotten, with the turrets near the way.
  ListNodeUnlink(&enemyFlag_.activeLink);
  s_->ownFlag = nullptr;
  StrategyChooseFlags(s_);
  EXPECT_EQ(s_->ownFlag, &ownFlag_);
  EXPECT_EQ(s_->enemyFlag, nullptr);
  EXPECT_EQ(s_->turretList, nullptr);
  // Another team's flag in play is the next enemy flag.
  Flag third(3, 3);
  g_flags.active.AddTail(&third.activeLink);
  StrategyChooseFlags(s_);
  EXPECT_EQ(s_->enemyFlag, &third);
  ListNodeUnlink(&third.activeLink);
  s_->enemyFlag = nullptr;
}

TEST_F(FlagsTest, ACapturedFlagsTeamIsNotedByTheFlagsOwnTeam) {
  Complex* enemyTower = Tower({400, 0, 400}, kEnemyTeam);
  Complex* otherTower = Tower({400, 0, 200}, 3);
  Own(kObjectJeep, kBunker);
  StrategyKnowAllTowers(s_);
  ASSERT_EQ(CountAttackPoints(s_->knownTowers), 2);
  // The jeep that brings the enemy flag home sets the flag's carrier colour to its own
  // colour (1, of the computer player's team): the team noted is still the flag's.
  enemyFlag_.carrierColour = me_->colour = 1;
  StrategyNoteCapturedFlag(&enemyFlag_);
  EXPECT_EQ(s_->capturedTeams[0], kEnemyTeam);
  EXPECT_EQ(s_->capturedTeams[1], kNoCapturedTeam);
  ASSERT_EQ(CountAttackPoints(s_->knownTowers), 1) << "the captured team's tower is forgotten";
  EXPECT_EQ(s_->knownTowers->complex, otherTower);
  // Its towers are never learned again.
  enemyTower->flags &= std::uint8_t(~kComplexPicked);
  StrategyKnowAllTowers(s_);
  EXPECT_EQ(CountAttackPoints(s_->knownTowers), 1);

  // Its own flag back home: flag-run mode, no team noted.
  s_->ownFlag = &ownFlag_;
  s_->mode = kModeAttack;
  StrategyNoteCapturedFlag(&ownFlag_);
  EXPECT_EQ(s_->ownFlag, nullptr);
  EXPECT_EQ(s_->mode, kModeFlagRun);
  EXPECT_EQ(s_->capturedTeams[1], kNoCapturedTeam);

  // A full list stays as it is, with the debug line.
  for (std::uint8_t& t : s_->capturedTeams) t = 9;
  g_debugClassMask = kComputerDebugClass;
  testsupport::CaptureConsole();
  StrategyNoteCapturedFlag(&enemyFlag_);
  testsupport::StopCapturingConsole();
  g_debugClassMask = 0;
  EXPECT_TRUE(testsupport::ConsoleSaid("Error: Flag list full"));
  for (std::uint8_t t : s_->capturedTeams) EXPECT_EQ(t, 9);
}

TEST_F(FlagsTest, DiscoversEnemyTowersNearTheVehicleEveryThinkTime) {
  struct Case {
    const char* name;
    Vec3 at;
    int team;
    bool learned;
  };
  const Vec3 v{50, 0, 50};
  const Case cases[] = {
      {"1499 away", {50 + 1499, 0, 50}, kEnemyTeam, true},
      {"1500 away", {50, 0, 50 + 1500}, kEnemyTeam, false},
      {"the computer player's own team", {60, 0, 60}, kOwnTeam, false},
      {"no team", {70, 0, 70}, kNoTeam, false},
      {"a captured team", {80, 0, 80}, 3, false},
  };
  std::vector<Complex*> towers;
  for (const Case& c : cases) towers.push_back(Tower(c.at, c.team));
  s_->capturedTeams[0] = 3;
  // The clock starts at the first call; without a vehicle nothing is learned.
  StrategyDiscoverTowers(s_);
  g_worldSettings.gameTimeMs += 500;
  StrategyDiscoverTowers(s_);
  EXPECT_EQ(s_->knownTowers, nullptr);
  Own(kObjectTank, v);
  g_worldSettings.gameTimeMs += 499;
  StrategyDiscoverTowers(s_);
  EXPECT_EQ(s_->knownTowers, nullptr) << "499 ms after the last look";
  g_worldSettings.gameTimeMs += 1;
  StrategyDiscoverTowers(s_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    bool known = false;
    for (const AttackPoint* n = s_->knownTowers; n; n = n->next) known = known || n->complex == towers[i];
    EXPECT_EQ(known, cases[i].learned) << cases[i].name;
    EXPECT_EQ((towers[i]->flags & kComplexPicked) != 0, cases[i].learned) << cases[i].name;
  }
  ASSERT_NE(s_->knownTowers, nullptr);
  EXPECT_EQ(s_->knownTowers->x, 1549.0f);
  g_worldSettings.gameTimeMs += 500;
  StrategyDiscoverTowers(s_);
  EXPECT_EQ(CountAttackPoints(s_->knownTowers), 1) << "a picked tower is not learned twice";
}

TEST_F(FlagsTest, PrunesTowersByTheirFifthOrFirstBuilding) {
  struct Case {
    const char* name;
    int buildings;
    int destroyed;  // the building set to state 3
    bool kept;
  };
  const Case cases[] = {
      {"five buildings, the fifth destroyed", 5, 4, false},
      {"five buildings, the first destroyed", 5, 0, true},
      {"three buildings, the first destroyed", 3, 0, false},
      {"three buildings, the third destroyed", 3, 2, true},
  };
  std::vector<Complex*> towers;
  for (const Case& c : cases) {
    towers.push_back(Tower({float(200 + 20 * towers.size()), 0, 300}, kEnemyTeam, c.buildings));
    ComplexBuilding(towers.back(), c.destroyed)->state = 3;
  }
  StrategyKnowAllTowers(s_);
  StrategyPruneTowers(s_);
  EXPECT_EQ(CountAttackPoints(s_->knownTowers), 4) << "the clock starts at the first call";
  g_worldSettings.gameTimeMs += 500;
  StrategyPruneTowers(s_);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    bool known = false;
    for (const AttackPoint* n = s_->knownTowers; n; n = n->next) known = known || n->complex == towers[i];
    EXPECT_EQ(known, cases[i].kept) << cases[i].name;
  }
}

TEST_F(FlagsTest, MarksEveryFifthEnemyTurretInListOrder) {
  std::vector<Complex*> enemy;
  for (int i = 0; i < 12; ++i) {
    Turret({float(100 + 20 * i), 0, 200}, kOwnTeam);  // own turrets do not count
    enemy.push_back(Turret({float(100 + 20 * i), 0, 400}, kEnemyTeam));
  }
  StrategyMarkTurrets(s_);
  for (int i = 0; i < 12; ++i) EXPECT_EQ((enemy[i]->flags & kComplexPicked) != 0, i % 5 == 0) << i;
  for (Complex* c = ComplexFirstOfKind(kKindTurret); c; c = ComplexNextOfKind(c))
    if (c->object.team == kOwnTeam) EXPECT_EQ(c->flags & kComplexPicked, 0);
}

TEST_F(FlagsTest, OpensTheFlagTowersNearTheObject) {
  Complex* five = Tower({300, 0, 300}, kEnemyTeam, 5);
  Complex* two = Tower({330, 0, 300}, kEnemyTeam, 2);
  Complex* far = Tower({300, 0, 351}, kEnemyTeam, 5);
  ComplexBuilding(five, 1)->hitPoints = 0;
  enemyFlag_.SetPosition({310, 0, 300});
  StrategyOpenFlagTower(&enemyFlag_);
  const int expected[][5] = {{1, 0, 1, 1, 10}, {1, 1, 0, 0, 0}, {10, 10, 10, 10, 10}};
  Complex* towers[] = {five, two, far};
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < ComplexBuildingCount(towers[t]); ++k)
      EXPECT_EQ(ComplexBuilding(towers[t], k)->hitPoints, expected[t][k]) << "tower " << t << " building " << k;
}

// --- A fallen bridge on the path ------------------------------------------------------

class CellChangedTest : public FlagsTest {
 protected:
  // A grid path through cells (5, 5) .. (5, 12), the vehicle at its fourth node.
  void LayPath() {
    PathNode* prev = nullptr;
    for (int z = 5; z <= 12; ++z) {
      auto* n = new PathNode{5, std::uint8_t(z), nullptr, prev};
      if (prev)
        prev->next = n;
      else
        cp_->brain.gridPathHead = n;
      if (z == 8) cp_->brain.gridPath = n;
      prev = n;
    }
  }
};

TEST_F(CellChangedTest, ABridgeAheadReplansOneBehindForbidsTheReverse) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    int cellZ;        // the fallen cell's z (x 5)
    int targetX, targetZ;
    bool replan, repathBehind;
  };
  const Case cases[] = {
      {"ahead", kObjectTank, 10, 5, 12, true, false},
      {"at the current node", kObjectJeep, 8, 5, 12, true, false},
      {"behind", kObjectAsv, 6, 5, 12, false, true},
      {"behind, heading for its bunker", kObjectTank, 6, 10, 10, false, false},
      {"not on the path", kObjectTank, 20, 5, 12, false, false},
      {"a helicopter", kObjectHeli, 10, 5, 12, false, false},
  };
  for (const Case& c : cases) {
    LayPath();
    Own(c.kind, {55, 0, 85});
    cp_->brain.targetCellX = c.targetX;
    cp_->brain.targetCellZ = c.targetZ;
    s_->busy = 1;
    s_->repathBehind = 0;
    StrategyCellChanged(Vec3{55, 0, float(c.cellZ) * kCell + 3});
    EXPECT_EQ(cp_->brain.gridPathHead == nullptr, c.replan) << c.name;
    EXPECT_EQ(s_->busy == 0, c.replan) << c.name;
    EXPECT_EQ(Events(), c.replan ? std::vector<int>{kBrainEventPlan} : std::vector<int>{}) << c.name;
    EXPECT_EQ(Target(), std::make_pair(c.targetX, c.targetZ)) << c.name << ": the target stays";
    EXPECT_EQ(s_->repathBehind != 0, c.repathBehind) << c.name;
    BrainFreePaths(&cp_->brain);
  }
}

// --- The attack route ------------------------------------------------------------------

// The home far to the north-east, at (1000, 0, 1000) (its carrier).
class ApproachTest : public FlagsTest {
 protected:
  void SetUp() override {
    FlagsTest::SetUp();
    carrier_.At({1000, 0, 1000});
    me_->carrier = &carrier_;
  }
  void TearDown() override {
    me_->carrier = nullptr;
    FlagsTest::TearDown();
  }
  static std::vector<std::pair<float, float>> Points(const PathPoint* p) {
    std::vector<std::pair<float, float>> out;
    for (; p && out.size() < 10000; p = p->next) out.emplace_back(p->x, p->z);
    return out;
  }
  std::pair<float, float> Centre(int x, int z) { return {x * kCell + 5, z * kCell + 5}; }
  StubVehicle carrier_;
};

TEST_F(ApproachTest, CandidatesStayOnTheGrid) {
  // The nearest candidate to the home of (60, 60) is (67, 67): clamped to the last
  // cell of the grid, (63, 63), not one past it.
  PathPoint* route = PlanAttackApproach(s_, kObjectJet, 0, 0, 60, 60);
  EXPECT_EQ(Points(route), (std::vector<std::pair<float, float>>{Centre(63, 63), Centre(60, 60)}));
  FreePointList(route);
}

// A hill at (34, 34) blocks the line in from the nearest candidate of target (30, 30),
// (37, 37); the next two, (30, 40) and (40, 30), lie equally far from the home.
class HillApproachTest : public ApproachTest {
  void Shape(MapBuilder& b) override { b.SetLevel(34, 34, 200); }
};

TEST_F(HillApproachTest, TheFirstClearCandidateOfEqualDistancesIsTheEarlierOne) {
  for (int kind : {kObjectHeli, kObjectJet}) {
    PathPoint* route = PlanAttackApproach(s_, kind, 0, 0, 30, 30);
    EXPECT_EQ(Points(route), (std::vector<std::pair<float, float>>{Centre(30, 40), Centre(30, 30)})) << kind;
    FreePointList(route);
  }
}

// A wall all round the target (30, 30), four cells out: no line in is clear.
class WalledApproachTest : public ApproachTest {
  void Shape(MapBuilder& b) override {
    for (int z = 26; z <= 34; ++z)
      for (int x = 26; x <= 34; ++x)
        if (std::max(std::abs(x - 30), std::abs(z - 30)) == 4) b.SetLevel(x, z, 200);
  }
};

TEST_F(WalledApproachTest, WithoutAClearLineTheCandidateIsDrawn) {
  // The candidates by distance from the home (equal distances in their order).
  const std::pair<int, int> sorted[8] = {{37, 37}, {30, 40}, {40, 30}, {37, 23},
                                         {23, 37}, {23, 23}, {30, 20}, {20, 30}};
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    RandomSeed(seed);
    const int index = Random() % 8;
    RandomSeed(seed);
    PathPoint* route = PlanAttackApproach(s_, kObjectJet, 0, 0, 30, 30);
    const auto [x, z] = sorted[index];
    EXPECT_EQ(Points(route), (std::vector<std::pair<float, float>>{Centre(x, z), Centre(30, 30)})) << seed;
    FreePointList(route);
  }
}

TEST_F(ApproachTest, BuildApproachPathStepsAroundSamCoverOrKeepsTheDefaultRoute) {
  auto defaultRoute = [] { return new PathPoint{600, 100, new PathPoint{600, 300, nullptr}}; };
  me_->carrier = nullptr;  // home is the bunker at (100, 0, 100)
  // No SAM site: the default route itself.
  PathPoint* d = defaultRoute();
  EXPECT_EQ(BuildApproachPath(s_, d), d);
  // A SAM site of the computer player's own team is no threat.
  Sam({400, 0, 140}, kOwnTeam);
  EXPECT_EQ(BuildApproachPath(s_, d), d);
  // An enemy one beside the way: points that step away from it, then the default route.
  Sam({400, 0, 140}, kEnemyTeam);
  PathPoint* route = BuildApproachPath(s_, d);
  const auto points = Points(route);
  ASSERT_GT(points.size(), 2u);
  EXPECT_EQ(points[points.size() - 2], std::make_pair(600.0f, 100.0f));
  EXPECT_EQ(points.back(), std::make_pair(600.0f, 300.0f));
  EXPECT_LT(points[0].first, 121.0f) << "the first covered point stepped back from the site";
  EXPECT_LT(points[0].second, 100.0f);
  FreePointList(route);
}

TEST_F(ApproachTest, BuildApproachPathFallsBackWhenItsStepBudgetRunsOut) {
  // With no stop short of the goal the walk runs its whole length: 2 steps of 20 over
  // 39 units leave no budget (2 x int(1.95)), over 40 units they do (2 x 2).
  me_->carrier = nullptr;
  g_worldSettings.obj_sam.range = -1000.0f;
  g_debugClassMask = kComputerDebugClass;
  for (float length : {39.0f, 40.0f}) {
    PathPoint* d = new PathPoint{100 + length, 100, new PathPoint{700, 100, nullptr}};
    testsupport::CaptureConsole();
    EXPECT_EQ(BuildApproachPath(s_, d), d) << length;
    testsupport::StopCapturingConsole();
    EXPECT_EQ(testsupport::ConsoleSaid("BuildApproachPath error: using default path"), length < 40.0f) << length;
    FreePointList(d);
  }
  g_debugClassMask = 0;
}

TEST_F(ApproachTest, WithAVehicleTheWalkRunsFromItToItsHome) {
  // The jet at (1000, 0, 200), its carrier at (1000, 0, 1000), an enemy SAM site beside
  // that way: the points lie between the two.
  Own(kObjectJet, {1000, 0, 200});
  Sam({1040, 0, 500}, kEnemyTeam);
  PathPoint* d = new PathPoint{300, 300, new PathPoint{300, 400, nullptr}};
  PathPoint* route = BuildApproachPath(s_, d);
  const auto points = Points(route);
  ASSERT_GT(points.size(), 2u);
  EXPECT_LT(points[0].first, 1000.0f);
  EXPECT_GT(points[0].second, 200.0f);
  EXPECT_LT(points[0].second, 1000.0f);
  FreePointList(route);
}

}  // namespace
}  // namespace cpworld
