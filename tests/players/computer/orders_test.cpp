// The computer player's order operations and the completion of an order in each mode.
#include "game/players/computer/strategy/orders.h"

#include <gtest/gtest.h>

#include "game/players/computer/strategy/flags.h"
#include "game/players/computer/strategy/tactics.h"
#include "tests/players/computer/strategy_world.h"

namespace cpworld {
namespace {

constexpr int P = kBrainEventPlan, M = kBrainEventMoveAgain;

// A test puts the strategy into a state, calls an order function and reads the outcome from the
// order, the busy mark, the target cell, the game's requests and the brain's events. Events() also
// empties the queue, so a list holds what was posted since the last call, in posting order.
class OrdersTest : public StrategyWorldTest {
 protected:
  void SetUp() override {
    StrategyWorldTest::SetUp();
    carrier_.At({300, 0, 600});
  }
  // The carrier belongs to this fixture, so the participant lets go of it before the base class
  // takes the world down.
  void TearDown() override {
    me_->carrier = nullptr;
    StrategyWorldTest::TearDown();
  }
  // Undoes what the order functions leave behind between cases. Mode, vehicle, flags, vehicle
  // counts and known towers are not touched, so a case that depends on them has to set them
  // itself.
  void Reset() {
    Events();
    game_->requests.clear();
    s_->busy = 0;
    s_->order = kOrderNone;
    cp_->brain.targetCellX = cp_->brain.targetCellZ = 0;
    BrainFreePaths(&cp_->brain);
  }
  StubVehicle carrier_;
};

TEST_F(OrdersTest, GoHomeFliesToTheCarrierOrGivesTheVehicleUp) {
  Own(kObjectHeli, {400, 50, 400});
  me_->carrier = &carrier_;
  StrategyGoHome(s_);
  EXPECT_EQ(s_->order, kOrderGoHome);
  EXPECT_EQ(s_->busy, 1);
  // The carrier at (300, 600) stands in cell (30, 60), at 10 units to a cell. The flight is
  // planned without a move event, unlike a return to the bunker.
  EXPECT_EQ(Target(), std::make_pair(30, 60));
  EXPECT_EQ(Events(), std::vector<int>{P});
  EXPECT_TRUE(game_->requests.empty());
  me_->carrier = nullptr;
  Reset();
  StrategyGoHome(s_);
  // Without a carrier there is no target to plan for, so the game is asked to give the vehicle up
  // and no event is posted.
  EXPECT_EQ(game_->requests, std::vector<int>{kGiveUpVehicleKind});
  EXPECT_TRUE(Events().empty());
}

TEST_F(OrdersTest, ReturnToBunkerGivesUpAFarVehicleOnlyWithOthersOfItsKindLeft) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    float distance;  // from the bunker, along x
    int left;        // of its kind
    bool enemyFlag;
    bool givenUp;
  };
  // The limit lies between 299 and 301 units, but distance is not enough: the last tank, the jeep
  // and the ASV without a known enemy flag are all kept at 301.
  const Case cases[] = {
      {"a tank 299 away", kObjectTank, 299, 2, true, false},
      {"a tank 301 away with a second left", kObjectTank, 301, 2, true, true},
      {"a tank 301 away, the last one", kObjectTank, 301, 1, true, false},
      {"a jeep 301 away with a second left", kObjectJeep, 301, 2, true, false},
      {"an ASV 301 away, no enemy flag known", kObjectAsv, 301, 2, false, false},
  };
  FlagsInPlay({0, 0, 0}, {500, 0, 500});
  for (const Case& c : cases) {
    Reset();
    Own(c.kind, kBunker + Vec3{c.distance, 0, 0});
    me_->vehiclesLeft[c.kind - kObjectHeli] = std::uint8_t(c.left);
    s_->enemyFlag = c.enemyFlag ? &enemyFlag_ : nullptr;
    StrategyReturnToBunker(s_);
    EXPECT_EQ(!game_->requests.empty(), c.givenUp) << c.name;
    // The other steps still run: the bunker's cell, planned, then driven.
    EXPECT_EQ(s_->order, kOrderReturnToBunker) << c.name;
    EXPECT_EQ(s_->busy, 1) << c.name;
    EXPECT_EQ(Target(), std::make_pair(10, 10)) << c.name;
    EXPECT_EQ(Events(), (std::vector<int>{P, M})) << c.name;
  }
}

TEST_F(OrdersTest, ReturnToBunkerDrivesTheRouteBackOnlyWhenItCameFromTheBunker) {
  struct Case {
    const char* name;
    int firstX;  // the route's first cell (z 10)
    bool repathBehind;
    std::uint32_t kind;
    bool reversed;
    float radius;
  };
  const Case cases[] = {
      {"from the bunker's cell", 10, false, kObjectTank, true, 4.0f},
      {"a jeep from the bunker's cell", 10, false, kObjectJeep, true, 10.0f},
      {"a bridge behind fell", 10, true, kObjectTank, false, 0.0f},
      {"from elsewhere", 11, false, kObjectTank, false, 0.0f},
  };
  for (const Case& c : cases) {
    Reset();
    Own(c.kind, {150, 0, 100});
    // Three linked cells 3 apart, for example 10, 13 and 16, with the brain at the middle one.
    // They come from the heap because the brain takes them over and Reset frees them through
    // BrainFreePaths.
    auto* second = new PathNode{std::uint8_t(c.firstX + 3), 10, nullptr, nullptr};
    auto* first = new PathNode{std::uint8_t(c.firstX), 10, second, nullptr};
    second->prev = first;
    second->next = new PathNode{std::uint8_t(c.firstX + 6), 10, nullptr, second};
    cp_->brain.gridPathHead = first;
    cp_->brain.gridPath = second;
    cp_->brain.arrivalRadius = 0.0f;
    s_->repathBehind = c.repathBehind;
    StrategyReturnToBunker(s_);
    EXPECT_EQ(s_->order, kOrderReturnToBunker) << c.name;
    // Driving back reuses the known cells, so nothing is planned and a lone M is posted. The new
    // route starts at the current node, 13, and not at the old end, 16. Otherwise the way to the
    // bunker's cell (10, 10) is planned afresh and then driven.
    if (c.reversed) {
      ASSERT_NE(cp_->brain.gridPathHead, nullptr) << c.name;
      EXPECT_EQ(cp_->brain.gridPathHead->x, c.firstX + 3) << c.name << ": from the current node back";
      EXPECT_EQ(cp_->brain.arrivalRadius, c.radius) << c.name;
      EXPECT_EQ(Events(), std::vector<int>{M}) << c.name;
    } else {
      EXPECT_EQ(Target(), std::make_pair(10, 10)) << c.name;
      EXPECT_EQ(Events(), (std::vector<int>{P, M})) << c.name;
    }
  }
}

TEST_F(OrdersTest, EnterBunkerLaysAPathOnlyBetween3And50) {
  // Both limits are exclusive: 3.0 and 50.0 lay no path, 3.5 and 49.5 do. The strategy is busy
  // either way.
  for (float d : {3.0f, 3.5f, 49.5f, 50.0f}) {
    Reset();
    Own(kObjectTank, kBunker + Vec3{0, 0, d});
    StrategyEnterBunker(s_);
    const bool lays = d > 3.0f && d < 50.0f;
    EXPECT_EQ(s_->busy, 1) << d;
    EXPECT_EQ(Events(), lays ? std::vector<int>{M} : std::vector<int>{}) << d;
    ASSERT_EQ(cp_->brain.localPath != nullptr, lays) << d;
    if (!lays) continue;
    EXPECT_EQ(cp_->brain.localPath->x, kBunker.x);
    EXPECT_EQ(cp_->brain.localPath->z, kBunker.z);
    EXPECT_EQ(cp_->brain.localPath->next, nullptr);
    EXPECT_EQ(cp_->brain.arrivalRadius, 0.0f);
  }
}

TEST_F(OrdersTest, GoToFlagDrivesAtANearFlagPlansToAFarOneAndGoesHomeWithOne) {
  // The tower stands 5 units from the flag. Planning a route to the flag takes its building down
  // to 1 hit point; the short drive and the way home leave it at 10.
  Complex* tower = Tower({2000, 0, 2000}, kEnemyTeam);  // around the flag below
  enemyFlag_.SetPosition({2005, 0, 2000});
  struct Case {
    const char* name;
    Vec3 at;        // the vehicle (a jeep); y < 0: none
    bool carrying;
    std::vector<int> events;
    int order;
    bool opened;
  };
  const Case cases[] = {
      {"149 from the flag", {2005 - 149, 0, 2000}, false, {M}, kOrderNone, false},
      {"far from it", {100, 0, 100}, false, {P}, kOrderGoToFlag, true},
      {"in the bunker", {0, -1, 0}, false, {P}, kOrderGoToFlag, true},
      {"carrying a flag", {1990, 0, 2000}, true, {P, M}, kOrderReturnToBunker, false},
  };
  for (const Case& c : cases) {
    Reset();
    // An earlier case may have left the building at 1, so its points are restored first.
    ComplexBuilding(tower, 0)->hitPoints = 10;
    SetVehicle(c.at.y < 0 ? nullptr : Own(kObjectJeep, c.at));
    if (s_->vehicle) s_->vehicle->carriedFlag = c.carrying ? &ownFlag_ : nullptr;
    // The event serves as a marker: with a flag on board the list must read P, M without it, which
    // shows that the queue was emptied first. In the other cases the next line drops it.
    BrainPostEvent(&cp_->brain, kBrainEventMove);  // emptied when it heads home
    if (!c.carrying) Events();
    StrategyGoToFlag(s_, &enemyFlag_);
    EXPECT_EQ(s_->busy, 1) << c.name;
    EXPECT_EQ(s_->order, c.order) << c.name;
    EXPECT_EQ(Events(), c.events) << c.name;
    EXPECT_EQ(ComplexBuilding(tower, 0)->hitPoints, c.opened ? 1 : 10) << c.name;
    if (c.order == kOrderGoToFlag) EXPECT_EQ(Target(), std::make_pair(200 & 0xFF, 200 & 0xFF)) << c.name;
    // Near the flag a local path to its exact position replaces the planned route, and the order
    // stays kOrderNone.
    if (c.events == std::vector<int>{M}) {
      EXPECT_EQ(cp_->brain.localPath->x, 2005.0f);
      EXPECT_EQ(cp_->brain.arrivalRadius, 1.0f);
    }
  }
  // No flag: the queue is emptied and the vehicle heads home.
  Reset();
  Own(kObjectTank, {300, 0, 300});
  BrainPostEvent(&cp_->brain, kBrainEventMove);
  StrategyGoToFlag(s_, nullptr);
  EXPECT_EQ(s_->order, kOrderReturnToBunker);
  EXPECT_EQ(Events(), (std::vector<int>{P, M}));
}

TEST_F(OrdersTest, JeepAbortTurnsBackAJeepWhoseFlagAnotherVehicleCarries) {
  struct Case {
    const char* name;
    bool enemyCarried, ownCarried;
    int others;  // helicopters, jets, tanks and ASVs left
    int order;
    int returns;  // how many returns to the bunker it orders
  };
  // Each carried flag orders its own return, so both together give two. None is ordered when no
  // other vehicle is left or when the jeep already heads home.
  const Case cases[] = {
      {"the enemy flag carried", true, false, 1, kOrderGoToFlag, 1},
      {"both flags carried", true, true, 1, kOrderGoToFlag, 2},
      {"no flag carried", false, false, 1, kOrderGoToFlag, 0},
      {"nothing else left", true, true, 0, kOrderGoToFlag, 0},
      {"already going home", true, true, 1, kOrderGoHome, 0},
  };
  FlagsInPlay({0, 0, 0}, {500, 0, 500});
  StubVehicle* other = Other(2, kObjectJeep, {500, 0, 500});
  for (const Case& c : cases) {
    Reset();
    Own(kObjectJeep, {300, 0, 300});
    s_->chosenKind = kObjectJeep;
    s_->enemyFlag = &enemyFlag_;
    s_->ownFlag = &ownFlag_;
    enemyFlag_.carrier = c.enemyCarried ? other : nullptr;
    ownFlag_.carrier = c.ownCarried ? other : nullptr;
    // The third and fifth counts stay at 2 even in the row with nothing else left, where no return
    // follows, so these two do not count as other vehicles.
    Left({c.others, c.others, 2, c.others, 2, c.others});
    s_->order = c.order;
    StrategyJeepAbort(s_);
    int returns = 0;
    // A return to the bunker posts one P and one M, so counting the M events counts the returns.
    for (int e : Events()) returns += e == M;
    EXPECT_EQ(returns, c.returns) << c.name;
  }
  enemyFlag_.carrier = ownFlag_.carrier = nullptr;
}

TEST_F(OrdersTest, GoToDefendedRegionHeadsForTheCentreOfAGroupOfFiveOwnTurrets) {
  // A wall group over cells (20, 30) .. (26, 34); home when only four turrets guard it.
  for (int turrets : {4, 5}) {
    // Reset would leave the four turrets of the first pass standing, and the second pass would
    // then have nine.
    Fresh();
    g_costGrid.wallRects = {WallGroupRect{26, 34, 20, 30}};
    Own(kObjectTank, {300, 0, 300});
    // The turrets fall in cells x 21 to 25, z 32, inside the group. The target is the middle of
    // the rectangle: (20 + 26) / 2 = 23 and (30 + 34) / 2 = 32.
    for (int i = 0; i < turrets; ++i) Turret({float(210 + 10 * i), 0, 320}, kOwnTeam);
    StrategyGoToDefendedRegion(s_);
    EXPECT_EQ(s_->busy, 1) << turrets;
    if (turrets == 5) {
      EXPECT_EQ(s_->order, kOrderDefendedRegion);
      EXPECT_EQ(Target(), std::make_pair(23, 32));
      EXPECT_EQ(Events(), std::vector<int>{P});
    } else {
      EXPECT_EQ(s_->order, kOrderReturnToBunker);
    }
  }
  // The cost grid is global, so the rectangle would otherwise stay for later tests.
  g_costGrid.wallRects.clear();
}

// The completion of each order in each mode.
TEST_F(OrdersTest, CompletionByModeAndOrder) {
  struct Case {
    int mode, order;
    std::uint32_t kind;      // the vehicle's
    bool towers;             // a tower is known
    bool enemyFlag;
    int orderAfter;
    std::vector<int> events;
  };
  const std::uint32_t tank = kObjectTank, heli = kObjectHeli, jet = kObjectJet;
  // In all three modes a finished return posts a lone M and a finished flight home a lone P. The
  // P, P of the helicopter in flag-run mode means that one plan came before the one for going
  // home, while the tank in the same situation posts a single P and stays on attack.
  const Case cases[] = {
      {kModeRaid, kOrderGoHome, jet, false, false, kOrderGoHome, {P}},
      {kModeRaid, kOrderReturnToBunker, tank, false, false, kOrderReturnToBunker, {M}},
      {kModeRaid, kOrderAttack, tank, false, false, kOrderAttack, {}},
      {kModeFlagRun, kOrderGoHome, heli, false, false, kOrderGoHome, {P}},
      {kModeFlagRun, kOrderReturnToBunker, tank, false, false, kOrderReturnToBunker, {M}},
      {kModeFlagRun, kOrderAttack, tank, true, true, kOrderReturnToBunker, {P, M}},
      {kModeFlagRun, kOrderAttack, tank, true, false, kOrderAttack, {P}},
      {kModeFlagRun, kOrderAttack, heli, true, false, kOrderGoHome, {P, P}},
      {kModeFlagRun, kOrderAttack, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeFlagRun, kOrderGoToFlag, tank, false, true, kOrderGoToFlag, {P}},
      {kModeFlagRun, kOrderGuardFlag, tank, false, false, kOrderGuardFlag, {}},
      {kModeFlagRun, kOrderRetreatStrength, heli, false, false, kOrderGoHome, {P}},
      {kModeFlagRun, kOrderRetreatAmmo, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeFlagRun, kOrderRetreatFuel, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeFlagRun, kOrderPursueVehicle, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeAttack, kOrderGoHome, jet, false, false, kOrderGoHome, {P}},
      {kModeAttack, kOrderReturnToBunker, tank, false, false, kOrderReturnToBunker, {M}},
      // The attack tactics again: a tank by its bunker goes in to change to an aircraft.
      {kModeAttack, kOrderAttack, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeAttack, kOrderAttack, jet, false, false, kOrderPursueVehicle, {P}},
      {kModeAttack, kOrderRetreatStrength, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeAttack, kOrderRetreatAmmo, heli, false, false, kOrderGoHome, {P}},
      {kModeAttack, kOrderRetreatFuel, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeAttack, kOrderGoToFlag, tank, false, false, kOrderGoToFlag, {P}},
      {kModeAttack, kOrderGuardFlag, tank, false, false, kOrderReturnToBunker, {P, M}},
      {kModeAttack, kOrderPursueVehicle, tank, false, false, kOrderPursueVehicle, {P}},
      {kModeAttack, kOrderDefendedRegion, tank, false, false, kOrderReturnToBunker, {P, M}},
  };
  me_->carrier = &carrier_;
  Complex* tower = Tower({500, 0, 300}, kEnemyTeam);
  FlagsInPlay({300, 0, 300}, {500, 0, 500});
  Other(2, kObjectTank, {600, 0, 600});
  for (const Case& c : cases) {
    const std::string name = "mode " + std::to_string(c.mode) + " order " + std::to_string(c.order) +
                             " kind " + std::to_string(c.kind);
    Reset();
    // 20 units lies within the 3 to 50 at which entering the bunker lays a path, and far below the
    // distance at which a vehicle is given up.
    Own(c.kind, kBunker + Vec3{0, 0, 20});
    // Known towers and the marks on the tower survive Reset, so both are cleared before the towers
    // are learned again.
    FreeAttackPoints(&s_->knownTowers);
    tower->flags = 0;
    if (c.towers) StrategyKnowAllTowers(s_);
    s_->enemyFlag = c.enemyFlag ? &enemyFlag_ : nullptr;
    // The own flag only where the order goes for it (the attack tactics would guard it).
    s_->ownFlag = c.order == kOrderGoToFlag ? &ownFlag_ : nullptr;
    s_->dropFlag = 0;
    s_->mode = c.mode;
    s_->order = c.order;
    switch (c.mode) {
      case kModeRaid: StrategyRaidOrderDone(s_); break;
      case kModeFlagRun: StrategyFlagRunOrderDone(s_); break;
      default: StrategyAttackOrderDone(s_); break;
    }
    EXPECT_EQ(s_->order, c.orderAfter) << name;
    EXPECT_EQ(Events(), c.events) << name;
    // One combination sets this mark, the defended region reached in attack mode. In the other
    // rows it must keep the 0 set above.
    EXPECT_EQ(s_->dropFlag, c.order == kOrderDefendedRegion && c.mode == kModeAttack) << name;
  }
}

TEST_F(OrdersTest, TheRaidRouteAdvancesAndAtItsEndTheJetHeadsHomeUnderTheSamCover) {
  me_->carrier = &carrier_;
  Tower({200, 0, 300}, kEnemyTeam);
  Tower({400, 0, 300}, 3);
  Own(kObjectJet, {300, 400, 300});
  // The route is built from the towers, so they have to exist first. Its points are box corners 4
  // units beyond the towers' positions: 200 + 4 = 204 and 400 + 4 = 404.
  StrategyBuildRaidRoute(s_);
  ASSERT_NE(s_->raidPoint, nullptr);
  EXPECT_EQ(s_->raidPoint->x, 204.0f) << "the tower box's maximum x";
  EXPECT_EQ(s_->raidPoint->z, 304.0f) << "and maximum z";
  s_->mode = kModeRaid;
  s_->order = kOrderRaid;
  // The first completion just moves raidPoint on to the second tower.
  StrategyRaidOrderDone(s_);
  ASSERT_NE(s_->raidPoint, nullptr);
  EXPECT_EQ(s_->raidPoint->x, 404.0f);
  EXPECT_TRUE(Events().empty()) << "the raid tactics fly on to the next point";
  // With no point left, this completion sets the altitude to 925 and orders the flight home, whose
  // plan is the P below.
  StrategyRaidOrderDone(s_);
  EXPECT_EQ(s_->raidPoint, nullptr);
  EXPECT_EQ(s_->desiredAltitude, 925.0f);
  EXPECT_EQ(s_->order, kOrderGoHome);
  EXPECT_EQ(Events(), std::vector<int>{P});
}

}  // namespace
}  // namespace cpworld
