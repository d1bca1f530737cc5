// The ground followers of the tank, ASV and jeep: passing nodes, the steering that
// sends nothing for a broken matrix, backing off from what the body ran into, the
// press that takes the vehicle down into its bunker, the threat scan's ranges, the
// jeep's run to a flag, and the reset of the shared states at a game start.
#include <gtest/gtest.h>

#include <limits>

#include "game/players/computer/movement/movement.h"
#include "tests/players/computer/movement/movement_world.h"

namespace cpmovetest {
namespace {

using cpworld::kEnemyTeam;
using cpworld::kOwnTeam;

class FollowTest : public MovementTest {};

// The local search runs on a cost grid of the world's size (it has no cells of its
// own to read, and no bridge stands anywhere).
struct LocalSearch {
  // The bridge table gets one null entry per cell before the grid is marked allocated, so a search
  // that looks up a cell's bridge finds a table of full size. The destructor takes both back
  // because g_costGrid is global and outlives the test.
  LocalSearch() {
    g_costGrid.bridge.assign(std::size_t(g_costGrid.width * g_costGrid.height), nullptr);
    g_costGrid.allocated = true;
  }
  ~LocalSearch() {
    g_costGrid.allocated = false;
    g_costGrid.bridge.clear();
  }
};

// Each limit is tried from both sides: a tank or ASV passes the node at 26.9 but not at 27.0, a
// jeep at 19.9 but not at 20.0, so the distance must be strictly below the limit. The last row
// puts the jeep inside its 20 with an approach list laid, and then the node stays current.
TEST_F(FollowTest, NodesPassInsideTheKindsDistance) {
  struct Row {
    std::uint32_t kind;
    float distance;
    bool corner;  // the jeep drives a corner curve
    bool passes;
  } rows[] = {
      {kObjectTank, 26.9f, false, true}, {kObjectTank, 27.0f, false, false}, {kObjectAsv, 26.9f, false, true},
      {kObjectAsv, 27.0f, false, false}, {kObjectJeep, 19.9f, false, true},  {kObjectJeep, 20.0f, false, false},
      {kObjectJeep, 19.9f, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.distance << (r.corner ? " on a curve" : ""));
    Fresh();
    Sentinel();
    const Vec3 node = Centre(30, 30);
    Ground(r.kind, node - Vec3{0, 0, r.distance});
    Grid({{30, 30}, {30, 31}, {30, 32}});
    PathNode* second = cp_->brain.gridPath->next;
    if (r.corner) Approach({{node.x, node.z + 100.0f}});
    GroundMoveDispatch(&cp_->brain);
    EXPECT_EQ(cp_->brain.gridPath == second, r.passes);
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
    EXPECT_TRUE(Sent());
  }
}

TEST_F(FollowTest, ABrokenMatrixSendsNothingAndMovesAgain) {
  for (std::uint32_t kind : {kObjectTank, kObjectJeep}) {
    SCOPED_TRACE(kind);
    Fresh();
    Sentinel();
    TestGroundVehicle* v = Ground(kind, Centre(30, 28));
    Mat34 m = *v->GetMatrix();
    // Row 0 is the right axis. A NaN there spreads through the arithmetic that uses it, and
    // ordered comparisons with NaN come out false. Both a tank and a jeep are run because their
    // followers are separate functions.
    m.SetRow(0, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
    v->SetMatrix(m);
    Grid({{30, 30}, {30, 31}});
    GroundMoveDispatch(&cp_->brain);
    EXPECT_FALSE(Sent());
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
  }
}

// The team alone does not decide: an own wall is shot just as an enemy turret is, while an own
// building, enemy trees and an enemy bridge make the tank back off without firing. The last two
// rows still have an enemy turret as the touched complex, so it is the ground kind that lets the
// tank drive on.
TEST_F(FollowTest, ATankBacksOffFromWhatItRanInto) {
  struct Row {
    const char* what;
    int kind, team;
    std::uint32_t ground;
    bool backs, fires;
  } rows[] = {
      {"enemy turret", kKindTurret, kEnemyTeam, kGroundComplex, true, true},
      {"own wall", kKindWall, kOwnTeam, kGroundComplex, true, true},
      {"own building", kKindDefault, kOwnTeam, kGroundComplex, true, false},
      {"enemy trees", kKindNature, kEnemyTeam, kGroundComplex, true, false},
      {"enemy bridge", kKindBridge, kEnemyTeam, kGroundComplex, true, false},
      {"enemy bunker", kKindBunker, kEnemyTeam, kGroundComplex, false, false},
      {"run over", kKindTurret, kEnemyTeam, kGroundRunOver, false, false},
      {"terrain", kKindTurret, kEnemyTeam, kGroundTerrain, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    Sentinel();
    TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 28));
    Touch(v, r.kind, r.team, r.ground);
    Grid({{30, 30}, {30, 31}});
    CPUFollowPathTracked(&cp_->brain);
    ASSERT_TRUE(Sent());
    if (r.backs) {
      EXPECT_EQ(In().x, 0.0f);
      EXPECT_EQ(In().throttle, -1.0f);
    } else {
      EXPECT_GT(In().throttle, 0.0f);
    }
    EXPECT_EQ(In().fireBits, r.fires ? 1u : 0u);
  }
}

TEST_F(FollowTest, ABlockedTankRepathsAfterASecond) {
  LocalSearch search;
  // The node is beyond the 27 at which it is passed, yet near enough for a detour.
  TestGroundVehicle* v = Ground(kObjectTank, {300.5f, 0.0f, 300.5f}, 45.0f);
  Touch(v, kKindTurret, kEnemyTeam);
  // Cell (32, 32) has its centre at (325, 325), 24.5 from the tank on each axis. That is about
  // 34.6 along its heading of 45 degrees, so the node is not passed.
  Grid({{32, 32}, {33, 33}});
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_EQ(g_moveRun.trackedBlocked, kBlockedShoot);
  Later(999);
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_EQ(cp_->brain.localPath, nullptr);
  EXPECT_EQ(In().fireBits, 1u);
  // The second is up: this step still backs off (without firing), and a detour is laid.
  v->tracks->lastGround.kind = kGroundTerrain;
  // 999 and 1 make the full 1000 ms. The contact was set to terrain before this step, so once the
  // block is released the old turret contact cannot start a new one.
  Later(1);
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_EQ(g_moveRun.trackedBlocked, kBlockedFree);
  EXPECT_EQ(g_moveRun.trackedBlockedSince, 0u);
  EXPECT_EQ(In().throttle, -1.0f);
  EXPECT_EQ(In().fireBits, 0u);
  EXPECT_NE(cp_->brain.localPathHead, nullptr);
  // Free again: it drives on.
  Later(125);
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_GE(In().throttle, 0.0f);
}

// The jeep's block lasts 2000 ms against the tank's 1000, and it ends the other way round: the
// tank gets a detour laid, the jeep loses the one it had. At 1999 the local list is still there,
// one millisecond later its head is null.
TEST_F(FollowTest, AJeepBacksOffForTwoSecondsAndDropsItsDetour) {
  TestGroundVehicle* v = Ground(kObjectJeep, Centre(30, 28));
  Touch(v, kKindFlagTower, kOwnTeam);
  Grid({{30, 30}, {30, 31}});
  Local({{Centre(30, 29).x, Centre(30, 29).z}, {Centre(30, 30).x, Centre(30, 30).z}});
  CPUFollowPathJeep(&cp_->brain);
  EXPECT_EQ(In().throttle, -1.0f);
  EXPECT_EQ(In().fireBits, 1u);  // a flag tower is to be shot, even an own one
  v->wheels->lastGround.kind = kGroundTerrain;
  Later(1999);
  CPUFollowPathJeep(&cp_->brain);
  EXPECT_NE(cp_->brain.localPathHead, nullptr);
  Later(1);
  CPUFollowPathJeep(&cp_->brain);
  EXPECT_EQ(cp_->brain.localPathHead, nullptr);
  EXPECT_EQ(g_moveRun.jeepBlocked, kBlockedFree);
  // Without ammunition a collision does not count.
  Fresh();
  v = Ground(kObjectJeep, Centre(30, 28));
  Touch(v, kKindTurret, kEnemyTeam);
  g_cpAmmoHook = [](Vehicle*) { return 0; };
  Grid({{30, 30}, {30, 31}});
  CPUFollowPathJeep(&cp_->brain);
  EXPECT_EQ(g_moveRun.jeepBlocked, kBlockedFree);
  EXPECT_GT(In().throttle, 0.0f);
}

// While the ASV is blocked the parity of the game time decides the shot: 20000 and 20002 fire,
// 20001 does not, and it reverses at full throttle in all three. At() sets the clock after
// Fresh(), so the fixture's own start time has no say.
TEST_F(FollowTest, AnAsvBlockedByAWallFiresOnEvenMilliseconds) {
  for (std::uint32_t ms : {20000u, 20001u, 20002u}) {
    SCOPED_TRACE(ms);
    Fresh();
    TestGroundVehicle* v = Ground(kObjectAsv, Centre(30, 28));
    Touch(v, kKindWall, kEnemyTeam);
    Grid({{30, 30}, {30, 31}});
    At(ms);
    CPUFollowPathTracked(&cp_->brain);
    EXPECT_EQ(In().throttle, -1.0f);
    EXPECT_EQ(In().fireBits, ms % 2 == 0 ? 1u : 0u);
  }
}

// Fire value 3 sets bits 0 and 1 together and needs both nearness and rest: at 1.9 the tank
// presses with speed 0.05 but not with 0.1 or -0.1, so the size of the speed counts, not its sign.
// Farther out the vehicle creeps in: at 30 the tank uses throttle 0.25 and the ASV 0.4.
TEST_F(FollowTest, ReturningToTheBunkerPressesFireOnlyAtRest) {
  struct Row {
    std::uint32_t kind;
    float distance, speed;
    std::uint32_t fire;
    float throttle;
  } rows[] = {
      {kObjectTank, 1.9f, 0.05f, 3, 0.0f}, {kObjectTank, 1.9f, 0.1f, 0, 0.0f},   {kObjectTank, 1.9f, -0.1f, 0, 0.0f},
      {kObjectTank, 30.0f, 0.0f, 0, 0.25f}, {kObjectAsv, 30.0f, 0.0f, 0, 0.4f}, {kObjectJeep, 2.9f, 0.05f, 3, 0.0f},
      {kObjectJeep, 45.0f, 0.0f, 0, 0.15f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.distance << " speed " << r.speed);
    Fresh();
    Sentinel();
    TestGroundVehicle* v = Ground(r.kind, cpworld::kBunker + Vec3{0, 0, -r.distance});
    v->speed = r.speed;
    s_->order = kOrderReturnToBunker;
    Grid({{10, 10}, {10, 11}});
    GroundMoveDispatch(&cp_->brain);
    ASSERT_TRUE(Sent());
    EXPECT_EQ(In().fireBits, r.fire);
    EXPECT_EQ(In().throttle, r.throttle);
    if (r.fire) EXPECT_EQ(In().x, 0.0f);
    EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
  }
}

// With a local point and no grid node the waypoint distance belongs to no grid node:
// the approach list is not moved on by it.
TEST_F(FollowTest, ALocalPointWithoutAGridNodeLeavesTheApproachList) {
  const Vec3 at = Centre(30, 30);
  Ground(kObjectTank, at);
  Local({{at.x, at.z - 40.0f}});  // behind: ahead < 0
  Approach({{at.x + 1.0f, at.z}, {at.x + 2.0f, at.z}});
  PathPoint* first = cp_->brain.approachPath;
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_EQ(cp_->brain.approachPath, first);
  EXPECT_EQ(Events(), std::vector<int>{kBrainEventMoveAgain});
  // With a grid node, the same point behind moves it on.
  Grid({{30, 26}, {30, 25}});
  // Grid() frees the local list, so the point behind has to be laid again after it. The first grid
  // node, cell (30, 26), has its centre 40 behind the tank, the same spot as this point.
  Local({{at.x, at.z - 40.0f}});
  CPUFollowPathTracked(&cp_->brain);
  EXPECT_EQ(cp_->brain.approachPath, first->next);
}

// A turret at 150 is found when the strategy has an enemy flag, and at 120 without one. A SAM is
// found farther out: by the tank at 190 but not at 500, by the ASV at 500 but not at 700.
TEST_F(FollowTest, TheThreatScanReachesByKind) {
  struct Row {
    const char* what;
    std::uint32_t kind;
    bool sam;
    float distance;
    bool enemyFlag;
    bool found;
  } rows[] = {
      {"tank, turret, no enemy flag", kObjectTank, false, 150.0f, false, false},
      {"tank, turret, an enemy flag", kObjectTank, false, 150.0f, true, true},
      {"tank, turret inside 130", kObjectTank, false, 120.0f, false, true},
      {"tank, SAM at 190", kObjectTank, true, 190.0f, false, true},
      {"tank, SAM at 500", kObjectTank, true, 500.0f, false, false},
      {"ASV, SAM at 500", kObjectAsv, true, 500.0f, false, true},
      {"ASV, SAM at 700", kObjectAsv, true, 700.0f, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    const Vec3 at{20.0f, 1.0f, 20.0f};
    Ground(r.kind, at);
    // The factors 0.6 and 0.8 make a 3-4-5 triangle, so the distance over the ground is the row's:
    // 500 becomes 300 along x and 400 along z. The -1 takes off the vehicle's height and puts the
    // target at y 0.
    const Vec3 there = at + Vec3{r.distance * 0.6f, -1.0f, r.distance * 0.8f};
    if (r.sam)
      Sam(there, kEnemyTeam);
    else
      Turret(there, kEnemyTeam);
    if (r.enemyFlag) s_->enemyFlag = &enemyFlag_;
    Grid({{2, 4}, {2, 5}});
    // The first call starts the scan's clock; the scan comes after target_time.
    CPUFollowPathTracked(&cp_->brain);
    // Nothing may be found yet, even in range, so that points seen after the second call must come
    // from the scan the delay let through.
    EXPECT_EQ(s_->attackPoints, nullptr);
    Later(3001);
    CPUFollowPathTracked(&cp_->brain);
    EXPECT_EQ(s_->attackPoints != nullptr, r.found);
  }
}

TEST_F(FollowTest, TheJeepRunsToAFlagCloseByInFlagRunsAndAttacks) {
  struct Row {
    const char* what;
    int mode;
    bool own;  // the own flag is the near one (else the enemy's)
    float distance;
    bool carrying, runs;
  } rows[] = {
      {"flag run, enemy flag at 40", kModeFlagRun, false, 40.0f, false, true},
      {"attack, own flag at 40", kModeAttack, true, 40.0f, false, true},
      {"flag run, enemy flag at 60", kModeFlagRun, false, 60.0f, false, false},
      {"raid, enemy flag at 40", kModeRaid, false, 40.0f, false, false},
      {"flag run, already carrying", kModeFlagRun, false, 40.0f, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Fresh();
    const Vec3 at = Centre(30, 30);
    TestGroundVehicle* v = Ground(kObjectJeep, at);
    const Vec3 near = at + Vec3{r.distance, 0, 0}, far{600, 0, 600};
    FlagsInPlay(r.own ? near : far, r.own ? far : near);
    s_->ownFlag = &ownFlag_;
    s_->enemyFlag = &enemyFlag_;
    s_->mode = r.mode;
    if (r.carrying) v->carriedFlag = &enemyFlag_;
    Grid({{30, 34}, {30, 35}});
    CPUFollowPathJeep(&cp_->brain);
    v->carriedFlag = nullptr;
    if (r.runs) {
      // The run replaces the route: the grid path is dropped, and a local list with the flag as
      // its one point takes over, with an arrival radius of 1.
      EXPECT_EQ(cp_->brain.gridPath, nullptr);
      ASSERT_NE(cp_->brain.localPath, nullptr);
      EXPECT_EQ(cp_->brain.localPath->x, near.x);
      EXPECT_EQ(cp_->brain.localPath->next, nullptr);
      EXPECT_EQ(cp_->brain.arrivalRadius, 1.0f);
    } else {
      EXPECT_NE(cp_->brain.gridPath, nullptr);
      EXPECT_EQ(cp_->brain.localPath, nullptr);
    }
  }
}

// Running out of points ends an attack, but a jeep sent to a flag posts nothing and stands there.
// Guarding a flag ends when the jeep is carrying one. The throttle is 0 in all three rows.
TEST_F(FollowTest, AtTheEndOfItsListsTheJeepEndsItsOrderUnlessItWaitsForAFlag) {
  struct Row {
    int order;
    bool carrying;
    std::vector<int> events;
  } rows[] = {
      {kOrderAttack, false, {kBrainEventOrderDone}},
      {kOrderGoToFlag, false, {}},
      {kOrderGuardFlag, true, {kBrainEventOrderDone}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.order);
    Fresh();
    const Vec3 at = Centre(30, 30);
    TestGroundVehicle* v = Ground(kObjectJeep, at);
    if (r.carrying) v->carriedFlag = &enemyFlag_;
    s_->order = r.order;
    Local({{at.x, at.z + 0.5f}});
    cp_->brain.arrivalRadius = 1.0f;
    CPUFollowPathJeep(&cp_->brain);
    v->carriedFlag = nullptr;
    EXPECT_EQ(cp_->brain.localPath, nullptr);
    EXPECT_EQ(Events(), r.events);
    EXPECT_EQ(In().throttle, 0.0f);
  }
}

// The first node is 10 ahead, inside the 27 at which the follower would pass it, so an unmoved
// gridPath shows that the pursuit took the step. The attack point lies 100 to the side and the
// enemy 100 ahead, so full throttle fits the enemy and not the point.
TEST_F(FollowTest, ATargetVehicleTakesTheDispatchAndEmptiesTheAttackPoints) {
  Ground(kObjectTank, Centre(30, 30));
  Vehicle* enemy = Other(2, kObjectTank, Centre(30, 40));
  enemy->hitPoints = 100;
  s_->targetVehicle = enemy;
  AttackAt(Centre(40, 30));
  Grid({{30, 31}, {30, 32}});
  PathNode* node = cp_->brain.gridPath;
  GroundMoveDispatch(&cp_->brain);
  EXPECT_EQ(s_->attackPoints, nullptr);
  EXPECT_EQ(cp_->brain.gridPath, node);  // the pursuit steered, not the follower
  EXPECT_EQ(In().throttle, 1.0f);        // straight at the target
}

TEST_F(FollowTest, AGameStartPutsTheSharedStatesBack) {
  LocalSearch search;
  TestGroundVehicle* v = Ground(kObjectTank, Centre(30, 29));
  Touch(v, kKindTurret, kEnemyTeam);
  Grid({{30, 31}, {30, 32}});
  CPUFollowPathTracked(&cp_->brain);
  Later(1000);
  CPUFollowPathTracked(&cp_->brain);
  // The finder comes into being once the tank has been blocked for 1000 ms. It must exist here, or
  // the null check after the reset would prove nothing.
  ASSERT_NE(g_moveRun.trackedFinder, nullptr);
  g_moveRun.asvFireToggle = 1;
  g_moveRun.evadeStart = 5;
  g_moveRun.jeepBlocked = kBlockedOther;
  ComputerPlayerRunReset();
  EXPECT_EQ(g_moveRun.trackedFinder, nullptr);
  EXPECT_EQ(g_moveRun.jeepFinder, nullptr);
  EXPECT_EQ(g_moveRun.trackedBlocked, kBlockedFree);
  EXPECT_EQ(g_moveRun.jeepBlocked, kBlockedFree);
  EXPECT_EQ(g_moveRun.trackedScan.started, 0);
  EXPECT_EQ(g_moveRun.asvFireToggle, 0);
  EXPECT_EQ(g_moveRun.evadeStart, 0u);
}

}  // namespace
}  // namespace cpmovetest
